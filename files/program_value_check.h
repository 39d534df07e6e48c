#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The first of a program file's sixteen values, in file order, that its field
// cannot hold, as the line the load refusal shows, e.g.
//   Value 4, the flow unit of Syringe Pump A: "banana" is not one of ul/hr, ul/min, ml/hr, ml/min.
// None when every value is valid. A list value must select an item by the
// list's own rule (the target unit among the units of the file's own target
// mode; only the syringe size may be empty); a diameter, flow rate or target
// value must be empty or one number, a Duration count a whole one; the
// selection 0 or 1.
std::optional<std::string> firstValueFault(const std::vector<std::string_view>& values);
