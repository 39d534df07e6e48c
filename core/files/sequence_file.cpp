/*
 * Reads a sequence file in three stages, each stopping at its first fault: the JSON text, the
 * checks of its members and values, then the unrolling against the step limit and each syringe's
 * capacity. It also tells a sequence's bytes from a program file's and builds the three-line
 * refusal.
 */
#include "sequence_file.h"

#include "program_file_store.h"
#include "sequence_check.h"
#include "sequence_json.h"
#include "sequence_unroll.h"

SequenceRead readSequenceFile(std::string_view bytes)
{
    SequenceJsonRead json = readSequenceJson(bytes);
    if (!json.value)
        return {std::nullopt, std::move(json.fault)};
    SequenceRead read = checkSequenceJson(*json.value);
    if (!read.sequence)
        return read;
    // Unrolling fills read.sequence->unrolled in place, so the read returned below carries the
    // unrolled steps; a fault discards the whole checked sequence.
    if (auto fault = unrollSequence(*read.sequence))
        return {std::nullopt, std::move(*fault)};
    return read;
}

SequenceRead readSequencePath(ProgramFileStore& store, const std::string& path)
{
    const ProgramFileStore::ReadResult file = store.readFile(path);
    if (!file.bytes)
        return {std::nullopt, file.error};
    return readSequenceFile(*file.bytes);
}

bool isSequenceText(std::string_view bytes)
{
    constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
    if (bytes.starts_with(BYTE_ORDER_MARK))
        bytes.remove_prefix(BYTE_ORDER_MARK.size());
    const auto first = bytes.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && bytes[first] == '{';
}

bool isSequenceFile(std::string_view path, std::string_view bytes)
{
    return path.ends_with(".json") || isSequenceText(bytes);
}

std::string sequenceRefusal(const std::string& path, const std::string& fault)
{
    return std::string(SEQUENCE_REFUSAL_TITLE) + "\n" + path + "\n" + fault;
}
