/*
 * Reduces a typed address to one canonical spelling, so that equal addresses compare equal as
 * strings, or to an empty string when a rule fails. Trimming and lower-casing come first, so the
 * length, '@' and character checks see the final text.
 */
#include "ids/email_address.h"

#include <algorithm>
#include <cctype>

namespace tavro::ids {

std::string normaliseEmail(std::string_view raw) {
    std::string e(raw);
    while (!e.empty() && (e.back() == ' ' || e.back() == '\t')) e.pop_back();
    std::size_t start = 0;
    while (start < e.size() && (e[start] == ' ' || e[start] == '\t')) ++start;
    e = e.substr(start);
    std::transform(e.begin(), e.end(), e.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const auto at = e.find('@');
    if (e.size() > 254 || at == std::string::npos || at == 0 ||
        e.find('@', at + 1) != std::string::npos)
        return {};
    const std::string domain = e.substr(at + 1);
    // Three bytes is the shortest dotted domain with text on both sides, as in "a.b"; "x@b" and
    // "x@a..b" are refused.
    if (domain.size() < 3 || domain.find('.') == std::string::npos || domain.front() == '.' ||
        domain.back() == '.' || domain.find("..") != std::string::npos)
        return {};
    for (unsigned char c : e)
        if (c <= 0x20 || c == 0x7f || c == '<' || c == '>' || c == '"' || c == '\\' || c == ',' ||
            c == ';')
            return {};
    return e;
}

}  // namespace tavro::ids
