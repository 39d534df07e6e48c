#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "sequence.h"

// A run takes at most this many dose, wait and operator steps.
inline constexpr std::size_t MAX_UNROLLED_STEPS = 10000;

// The dose, wait and operator steps a run of these steps takes (repeats
// themselves do not count), counted without unrolling them: any number above
// MAX_UNROLLED_STEPS is given as MAX_UNROLLED_STEPS + 1.
std::size_t unrolledStepCount(const std::vector<SequenceStep>& steps);

// Fills the sequence's unrolled steps from its steps, in the order a run takes
// them, and holds each channel's running volume against its syringe: an
// operator step starts every channel's sum again, and a sum strictly above
// what the syringe holds refuses the sequence. The fault is the first found:
// more than MAX_UNROLLED_STEPS steps (found before anything is unrolled), or
// the first step that overfills a syringe.
std::optional<std::string> unrollSequence(Sequence& sequence);

// What a syringe size of the list holds, in microlitres ("2.5ml" is 2500).
double syringeMicrolitres(const std::string& syringeSize);
