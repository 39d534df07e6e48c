#pragma once

#include "sequence.h"
#include "sequence_json.h"

// The checks of a sequence file's JSON, in file order: the version, the
// members, the channels (before the steps, whatever their order in the file,
// since a dose step uses them), then each step's members and values, RUN's
// refusal for each dose step, and how deep repeats nest. Gives the channels
// and the steps as the file writes them, each dose step with its plans and
// volumes; the unrolled steps are left empty. The fault, otherwise, is the
// first found.
SequenceRead checkSequenceJson(const SequenceJson& file);

// A repeat inside this many others is refused.
inline constexpr int MAX_REPEAT_NESTING = 8;
