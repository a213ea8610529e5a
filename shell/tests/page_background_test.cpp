#include "core/page_background.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

namespace tavro {
namespace {

// The shell paints before the page can: its colour must be the theme's, or the first frame
// flashes from one to the other.
TEST(PageBackground, IsTheThemesGroundColour) {
    std::ifstream in(TAVRO_THEME_CSS);
    const std::string theme{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::smatch ink;
    ASSERT_TRUE(std::regex_search(theme, ink, std::regex("--ink:\\s*(#[0-9a-fA-F]{6})\\s*;")))
        << TAVRO_THEME_CSS;
    char shell[8];
    std::snprintf(shell, sizeof shell, "#%02x%02x%02x", page_background.red, page_background.green,
                  page_background.blue);
    std::string theirs = ink.str(1);
    for (char& c : theirs) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(std::string(shell), theirs);
}

}  // namespace
}  // namespace tavro
