#pragma once

#include <optional>
#include <ostream>

// The two arguments pump-console answers without opening anything: --help and
// --version print their text on `out`; the result is then the exit code. Any
// other command line gives nothing back, and the program starts as usual.
std::optional<int> answerCommandLine(int argc, const char* const* argv, std::ostream& out);
