#pragma once

#include <string>

struct JobSummary;

// The program a job ran, as the listings show it: the file's name, "*" when
// its fields were changed after loading, "(no file)" when none was loaded, "?"
// when the job's start line is missing.
std::string programText(const JobSummary& job);
