#pragma once

#include <optional>
#include <string>
#include <vector>

// One line of the benchmark's table: a figure taken once per repetition,
// shown as min / median / max with its goal and a verdict on the median.
struct BenchRow {
    std::string figure;
    std::string unit;                 // "x", "ms", "%", "/s", "MB", "s"
    std::vector<double> values;       // one per repetition that could take it
    std::optional<double> goalAtMost; // none: a reference, no verdict
    std::string samples;              // what each value summarises, e.g. "p99 of 20"
};

double median(std::vector<double> values);
// Nearest rank: the smallest value with at least 99 % of the values at or below it.
double percentile99(std::vector<double> values);

std::string formatTable(const std::vector<BenchRow>& rows);
