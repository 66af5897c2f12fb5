#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace kinmora::test {

// A readable name for one case of a table: its own words made into an identifier ("01/01/2000
// as of 12/30/2008" becomes "01_01_2000_as_of_12_30_2008"), so ctest lists what each case is.
inline std::string caseName(std::string_view words, size_t index)
{
    std::string name;
    for (char c : words) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (plain)
            name += c;
        else if (!name.empty() && name.back() != '_')
            name += '_';
    }
    while (!name.empty() && name.back() == '_')
        name.pop_back();
    // Two cases with the same words, or none, still get names of their own.
    return (name.empty() ? std::string("case") : name) + "_" + std::to_string(index);
}

} // namespace kinmora::test
