/*
 * Summarises each figure's per-repetition values as min, median and max, judges the median against
 * the row's goal, and lays the rows out as fixed-width text columns.
 */
#include "bench_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

double median(std::vector<double> values)
{
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    // Odd counts take the middle value, even counts the mean of the two middle ones: {1, 3, 5, 9}
    // gives 4.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double percentile99(std::vector<double> values)
{
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    // With 20 values the rank is ceil(19.8) = 20, the maximum; with 150 values it is 149, the
    // second largest.
    const auto rank = static_cast<std::size_t>(std::ceil(0.99 * double(values.size())));
    return values[std::max<std::size_t>(rank, 1) - 1];
}

namespace {

std::string number(double v, const std::string& unit)
{
    if (std::isnan(v))
        return "-";
    char text[32];
    // Ratios get three decimals; other units get fewer as the value grows: 123.4 gives "123",
    // 12.34 gives "12.3", 1.234 gives "1.23".
    const int decimals = unit == "x" ? 3 : (std::fabs(v) >= 100 ? 0 : std::fabs(v) >= 10 ? 1 : 2);
    std::snprintf(text, sizeof text, "%.*f %s", decimals, v, unit.c_str());
    return text;
}

} // namespace

std::string formatTable(const std::vector<BenchRow>& rows)
{
    std::string out;
    char line[320];
    std::snprintf(line, sizeof line, "%-58s %11s %11s %11s %12s  %-9s %s\n", "Figure", "min", "median", "max", "goal",
                  "verdict", "each value");
    out += line;
    out += std::string(130, '-') + "\n";
    for (const BenchRow& r : rows) {
        double lo = NAN, hi = NAN;
        if (!r.values.empty()) {
            lo = *std::min_element(r.values.begin(), r.values.end());
            hi = *std::max_element(r.values.begin(), r.values.end());
        }
        const double mid = median(r.values);
        std::string goal = "-", verdict = "reference";
        if (r.goalAtMost) {
            goal = "<= " + number(*r.goalAtMost, r.unit);
            // An empty row has a NaN median and reads "no value" rather than a failed goal.
            verdict = std::isnan(mid) ? "no value" : mid <= *r.goalAtMost ? "met" : "NOT met";
        }
        std::snprintf(line, sizeof line, "%-58s %11s %11s %11s %12s  %-9s %s\n", r.figure.c_str(), number(lo, r.unit).c_str(),
                      number(mid, r.unit).c_str(), number(hi, r.unit).c_str(), goal.c_str(), verdict.c_str(),
                      r.samples.c_str());
        out += line;
    }
    return out;
}
