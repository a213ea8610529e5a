/*
 * Answers lookups on a request kept as raw strings: headers and parameters are searched anew at
 * each call, with nothing cached. The query string and a form body go through the same scanner,
 * which decodes names and values as it reads them.
 */
#include "http/message.h"

#include <cctype>

namespace tavro::http {

namespace {

// The unsigned char cast matters: std::tolower is undefined for negative values, which a plain
// char above 127 can have.
bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A % without two hex digits after it is kept as it is, so decoding never fails: "100%" is
// unchanged, while "%2B" gives 2 * 16 + 11 = 43, a plus sign.
std::string decode(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out += ' ';
        } else if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 &&
                   hexValue(s[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// In "a=1&b&c=x", b has no "=" and gives an empty string, unlike an absent name, which gives
// nullopt.
std::optional<std::string> findParam(std::string_view rest, std::string_view name) {
    while (!rest.empty()) {
        const auto amp = rest.find('&');
        const auto pair = rest.substr(0, amp);
        rest = amp == std::string_view::npos ? std::string_view{} : rest.substr(amp + 1);
        const auto eq = pair.find('=');
        // The name is decoded before comparing, so an escaped spelling matches too.
        if (decode(pair.substr(0, eq)) != name) continue;
        return eq == std::string_view::npos ? std::string{} : decode(pair.substr(eq + 1));
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> Message::header(std::string_view name) const {
    for (const auto& [k, v] : headers)
        if (sameName(k, name)) return v;
    return std::nullopt;
}

// The view points into target, so it must not outlive this message or a change to target.
std::string_view Message::path() const {
    const std::string_view t = target;
    return t.substr(0, t.find('?'));
}

std::optional<std::string> Message::query(std::string_view name) const {
    const auto q = target.find('?');
    if (q != std::string::npos)
        if (auto v = findParam(std::string_view(target).substr(q + 1), name)) return v;
    // Fields of a URL-encoded form (a page's POST) are read like the query's.
    const auto type = headerOr("Content-Type");
    if (type.substr(0, type.find(';')) == "application/x-www-form-urlencoded")
        return findParam(body, name);
    return std::nullopt;
}

}  // namespace tavro::http
