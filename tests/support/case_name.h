#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

// A case's name as a GoogleTest name: letters and digits, every other run of
// characters one underscore.
inline std::string caseTestName(const char* name)
{
    std::string out;
    for (const char* c = name; *c; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c)))
            out += *c;
        else if (!out.empty() && out.back() != '_')
            out += '_';
    }
    if (!out.empty() && out.back() == '_')
        out.pop_back();
    return out;
}

// The name generator for INSTANTIATE_TEST_SUITE_P over cases that have a `name`.
struct CaseName {
    template <class Case> std::string operator()(const testing::TestParamInfo<Case>& info) const
    {
        return caseTestName(info.param.name);
    }
};
