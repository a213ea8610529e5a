/*
 * Splits an absolute address into its parts without decoding them. parse_address rejects blanks
 * and control characters, takes the scheme, then cuts the fragment, the query and the authority
 * off a shrinking view, and what remains is the path. Scheme, default port and web host are
 * normalised so that callers can compare fields directly.
 */
#include "core/address.h"

#include <algorithm>
#include <cctype>

namespace tavro {
namespace {

// std::tolower needs a value in the unsigned char range, hence the cast before the call.
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

std::string lowercase(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), lower);
    return out;
}

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::optional<unsigned> default_port(std::string_view scheme) {
    if (scheme == "http") return 80;
    if (scheme == "https") return 443;
    return std::nullopt;
}

// Splits "host[:port]" (userinfo already removed); an empty port counts as none.
bool split_host_port(std::string_view hostport, std::string& host, std::optional<unsigned>& port) {
    std::string_view port_text;
    // A bracketed host contains colons of its own, so the closing bracket marks its end:
    // "[::1]:8443" gives host "[::1]" and port 8443.
    if (!hostport.empty() && hostport.front() == '[') {
        auto close = hostport.find(']');
        if (close == std::string_view::npos) return false;
        host = hostport.substr(0, close + 1);
        auto rest = hostport.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return false;
            port_text = rest.substr(1);
        }
    } else {
        auto colon = hostport.rfind(':');
        host = hostport.substr(0, colon);
        if (colon != std::string_view::npos) port_text = hostport.substr(colon + 1);
    }
    if (port_text.empty()) return true;
    unsigned long value = 0;
    for (char c : port_text) {
        if (!is_digit(c)) return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
        // Checked after each digit, so a long run of digits cannot overflow value; 65536 is
        // already refused.
        if (value > 65535) return false;
    }
    port = static_cast<unsigned>(value);
    return true;
}

}  // namespace

std::string scheme_of(std::string_view address) {
    auto colon = address.find(':');
    if (colon == std::string_view::npos || colon == 0 || !is_alpha(address[0])) return {};
    for (char c : address.substr(0, colon)) {
        if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') return {};
    }
    return lowercase(address.substr(0, colon));
}

std::optional<Address> parse_address(std::string_view address) {
    // Read as unsigned so that bytes from 0x80 up are not taken for negative control values.
    for (unsigned char c : address) {
        if (c <= 0x20 || c == 0x7f) return std::nullopt;
    }
    Address out;
    out.scheme = scheme_of(address);
    if (out.scheme.empty()) return std::nullopt;
    // Lowercasing keeps the length, so the scheme's size plus one skips exactly the scheme and its
    // colon.
    std::string_view rest = address.substr(out.scheme.size() + 1);

    // The fragment goes first because a '?' after '#' belongs to it: "a#b?c" has no query.
    if (auto hash = rest.find('#'); hash != std::string_view::npos) {
        out.fragment = std::string(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
    }
    if (auto mark = rest.find('?'); mark != std::string_view::npos) {
        out.query = std::string(rest.substr(mark + 1));
        rest = rest.substr(0, mark);
    }
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        auto slash = rest.find('/');
        std::string_view authority = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
        if (auto at = authority.rfind('@'); at != std::string_view::npos)
            authority.remove_prefix(at + 1);
        out.has_authority = true;
        if (!split_host_port(authority, out.host, out.port)) return std::nullopt;
        if (out.port && out.port == default_port(out.scheme)) out.port.reset();
        if (default_port(out.scheme)) out.host = lowercase(out.host);
    }
    out.path = std::string(rest);
    return out;
}

}  // namespace tavro
