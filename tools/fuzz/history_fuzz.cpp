// Any bytes as a history: the reader's verdict on every line and the jobs it
// lists must be those of the plain reference reading, however the bytes come.
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string_view>

#include "history_reader.h"
#include "job_words.h"
#include "reference_reading.h"

namespace {

// Aborting makes the fuzzer keep the input as a crash, reporting which comparison failed and the
// index it failed at.
[[noreturn]] void differ(const char* what, std::size_t at)
{
    std::fprintf(stderr, "the reader and the reference differ: %s (at %zu)\n", what, at);
    std::abort();
}

// Doses match when both are absent or every field agrees; a NaN volume never equals itself, so two
// NaN volumes count as equal here.
bool sameDose(const std::optional<DispensedDose>& a, const std::optional<DispensedDose>& b)
{
    return a == b || (a && b && a->milliseconds == b->milliseconds && a->lowerBound == b->lowerBound
                      && (a->microlitres == b->microlitres || (a->microlitres != a->microlitres && b->microlitres != b->microlitres)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // The bytes come in two reads, cut where the first byte says.
    const std::size_t cut = size ? std::size_t(data[0]) * size / 256 : 0;
    HistoryReader reader;
    reader.feed(bytes.substr(0, cut));
    reader.feed(bytes.substr(cut));
    reader.finish();
    // The reference reads the bytes in one go, so anything the two-part feed changes shows up
    // below.
    const ReferenceReading reference = referenceReading(bytes);

    if (reader.lineCount() != reference.lines)
        differ("line count", 0);
    if (reader.badLines().size() != reference.bad.size())
        differ("number of bad lines", 0);
    // Bad lines must match in order, each by its line number and its fault.
    for (std::size_t i = 0; i < reference.bad.size(); ++i)
        if (reader.badLines()[i].number != reference.bad[i].first || reader.badLines()[i].fault != reference.bad[i].second)
            differ("bad line", i);
    const auto& jobs = reader.jobs();
    if (jobs.size() != reference.jobs.size())
        differ("number of jobs", 0);
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const JobSummary& job = jobs[i];
        const ReferenceJob& ref = reference.jobs[i];
        if (job.job != ref.id || job.hasStart != ref.hasStart || job.startMs != ref.startMs || job.outcome != ref.outcome
            || job.lastMs() != ref.lastMs || job.damaged != ref.damaged || job.events.size() != ref.events
            || !sameDose(job.dispensed[0], ref.dispensed[0]) || !sameDose(job.dispensed[1], ref.dispensed[1]))
            differ("job", i);
        // The listing's words come from these facts alone.
        const std::string word = jobWords(jobFacts(job), ref.lastMs).outcome;
        // Example: a reference outcome of "line failed" must give "device not connected", "ended"
        // must give "completed", and a damaged job "damaged" whatever its outcome.
        const std::string expected = ref.damaged ? "damaged" : !ref.outcome ? "running"
            : *ref.outcome == "not connected" || *ref.outcome == "line failed" ? "device not connected"
            : *ref.outcome == "ended" ? "completed" : *ref.outcome;
        if (word != expected)
            differ("outcome word", i);
    }
    return 0;
}
