#pragma once

#include <string>

// Why lines cannot be appended to the file (it is created when missing): the
// system's text, or nothing when they can. A run checks its record file so
// before it starts, rather than lose the record after it.
std::string recordFileProblem(const std::string& path);
