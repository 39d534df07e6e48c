// pump-run --dry-run on sequence files, as a program: a file that opens an
// object is a sequence, printed step by step or refused with three lines.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "child_program.h"
#include "scratch_folder.h"

namespace {

// The exit status with everything the child wrote to standard output and to standard error, so
// each test can compare all three at once.
struct Ran {
    int status;
    std::string output;
    std::string errors;
};

// Runs pump-run with the given arguments and no added environment, waits for its exit status, and
// only then reads back the two files its streams went to. Every call uses the same out.txt and
// err.txt in the scratch folder.
Ran pumpRun(const ScratchFolder& scratch, std::vector<std::string> args)
{
    args.insert(args.begin(), PUMP_RUN_PATH);
    const std::string out = scratch.file("out.txt"), err = scratch.file("err.txt");
    const int status = exitStatusOf(startProgram(args, {}, out, err));
    return {status, readAll(out), readAll(err)};
}

std::string written(const ScratchFolder& scratch, const std::string& name, const std::string& bytes)
{
    const std::string path = scratch.file(name);
    // Binary mode writes the bytes exactly as given, so a test controls every byte of the file
    // pump-run reads.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// The example of pump-sequence(5), as its reader copies it.
std::string manPageExample()
{
    std::istringstream page(readAll(MAN_PAGE_SOURCE));
    std::string line, example;
    bool inExample = false, inText = false;
    // The example is the text between the first .nf after the .SH EXAMPLE heading and the next
    // .fi, with each line given back its newline; a page without that heading yields an empty
    // string.
    while (std::getline(page, line)) {
        if (line == ".SH EXAMPLE")
            inExample = true;
        else if (inExample && line == ".nf")
            inText = true;
        else if (inText && line == ".fi")
            break;
        else if (inText)
            example += line + "\n";
    }
    return example;
}

TEST(PumpRunSequence, TheManPagesExampleRunsDryStepByStep)
{
    ScratchFolder scratch;
    const std::string example = manPageExample();
    // Fails at once on an empty or wrong extraction instead of comparing the dry run of something
    // that is not a sequence.
    ASSERT_NE(example.find("\"sequence\": 1"), std::string::npos) << example;
    const Ran ran = pumpRun(scratch, {"--dry-run", "--port", "/dev/no-such-port", written(scratch, "wash.sequence.json", example)});
    EXPECT_EQ(ran.status, 0) << ran.errors;
    EXPECT_EQ(ran.errors, "");
    // Each pass of the repeat prints the same doses, so only the running totals change: A goes
    // 2.00003, 4.00006, 6.00009 ml after its first 2.00003 ml dose, and B adds 9.99987 ul each
    // pass.
    const std::string passA = "dose  A: 60 ml/hr for 2 Minute, count 17634, prescaler 1, 120 s, 2.00003 ml (running ";
    const std::string passB = "  B: 500 ul/hr to 10 ul, count 22873, prescaler 64, 72 s, 9.99987 ul (running ";
    EXPECT_EQ(ran.output,
              "1  dose  A: 1 ml/min to 2 ml, count 17634, prescaler 1, 120 s, 2.00003 ml (running 2.00003 ml of 10ml)\n"
              "2  wait 30 s\n"
              "3  operator \"Put a full syringe on channel A.\"\n"
              "4.1 (pass 1 of 3)  " + passA + "2.00003 ml of 10ml)" + passB + "9.99987 ul of 5ml)\n"
              "4.2 (pass 1 of 3)  wait 5 s\n"
              "4.1 (pass 2 of 3)  " + passA + "4.00006 ml of 10ml)" + passB + "19.9997 ul of 5ml)\n"
              "4.2 (pass 2 of 3)  wait 5 s\n"
              "4.1 (pass 3 of 3)  " + passA + "6.00009 ml of 10ml)" + passB + "29.9996 ul of 5ml)\n"
              "4.2 (pass 3 of 3)  wait 5 s\n"
              "Total: 00 : 08 : 45 of doses and waits, 1 operator steps.\n");
}

TEST(PumpRunSequence, ARefusedSequenceSaysWhyOnThreeLines)
{
    ScratchFolder scratch;
    // Leading whitespace before the brace still makes it a sequence; the empty operator text sits
    // in the repeat's first inner step, hence the step name 1.1.
    const std::string path = written(scratch, "bad.sequence.json",
        " \n{\"sequence\": 1, \"steps\": [{\"repeat\": \"2\", \"steps\": [{\"operator\": \"\"}]}]}");
    const Ran ran = pumpRun(scratch, {"--dry-run", path});
    EXPECT_EQ(ran.status, 2);
    EXPECT_EQ(ran.errors, "Could not run the sequence\n" + path + "\nStep 1.1: the operator text is empty.\n");
    EXPECT_EQ(ran.output, "");
}

// Named as a sequence, a file that cannot be read is refused as a sequence.
TEST(PumpRunSequence, AMissingSequenceFileIsRefusedAsASequence)
{
    ScratchFolder scratch;
    // The file is never written, yet its name makes pump-run report it as a sequence.
    const std::string path = scratch.file("missing.sequence.json");
    const Ran ran = pumpRun(scratch, {"--dry-run", path});
    EXPECT_EQ(ran.status, 2);
    EXPECT_EQ(ran.errors, "Could not run the sequence\n" + path + "\nNo such file or directory\n");
}

TEST(PumpRunSequence, ChannelsOfTheCommandLineDoNotApply)
{
    ScratchFolder scratch;
    const std::string path = written(scratch, "wait.sequence.json", R"({"sequence": 1, "steps": [{"wait": "1"}]})");
    // Refused with status 2 even in a dry run.
    const Ran ran = pumpRun(scratch, {"--dry-run", "--channels", "A", path});
    EXPECT_EQ(ran.status, 2);
    EXPECT_EQ(ran.errors,
              "pump-run: --channels applies to a program file; each dose of a sequence names its channels\n");
}

} // namespace
