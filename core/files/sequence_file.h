#pragma once

#include <string>
#include <string_view>

#include "sequence.h"

class ProgramFileStore;

// A sequence file: UTF-8 JSON, one object, conventionally NAME.sequence.json.
// It is checked whole before anything is sent: the JSON, every member and
// value in file order, RUN's checks of each dose step, the nesting of
// repeats, the number of steps a run takes, and each syringe's capacity over
// the unrolled steps. The result is the sequence, unrolled, or the first fault.
SequenceRead readSequenceFile(std::string_view bytes);

// Reads the file at `path` from the store and checks it; a file that cannot
// be read gives the system's reason as the fault.
SequenceRead readSequencePath(ProgramFileStore& store, const std::string& path);

// Whether a file's bytes are meant as a sequence: its first character other
// than a byte order mark and JSON white space opens an object ("{"). A
// program file's first value is a syringe size, which never begins so.
bool isSequenceText(std::string_view bytes);

// Whether a file is meant as a sequence: its name ends in ".json" (so that
// one that cannot be read is still refused as a sequence), or its bytes are.
bool isSequenceFile(std::string_view path, std::string_view bytes);

inline constexpr const char* SEQUENCE_REFUSAL_TITLE = "Could not run the sequence";

// The three lines a refused sequence shows: the title, the path, the fault.
std::string sequenceRefusal(const std::string& path, const std::string& fault);
