#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "channel_fields.h"

// Why the text cannot be the field's value by the program-file rule, as the
// end of the refusal: `is not one of I1, I2, I3.` for a list value that selects
// no item by the list's own rule (the target unit among the units of
// `targetMode`; an empty syringe size only where `emptySyringeSize` allows
// it), `is not a number.` for a diameter, flow rate or target value that is
// neither empty nor one number, `is not a whole number.` for a Duration count
// with a fraction, `is not 0 or 1.` for the selection. None when it can.
std::optional<std::string> fieldValueFault(const ChannelField& field, std::string_view text,
                                           std::string_view targetMode, bool emptySyringeSize = true);

// The target mode a valid mode value selects ("t" is "T_Volume").
std::string_view chosenTargetMode(std::string_view text);

// The first of a program file's sixteen values, in file order, that its field
// cannot hold, as the line the load refusal shows, e.g.
//   Value 4, the flow unit of Syringe Pump A: "banana" is not one of ul/hr, ul/min, ml/hr, ml/min.
// None when every value is valid.
std::optional<std::string> firstValueFault(const std::vector<std::string_view>& values);
