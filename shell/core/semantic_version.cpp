/*
 * Parses, prints and orders semantic versions. Parsing cuts the text from the right, first the
 * build, then the prerelease, then the three core numbers, and one bad piece refuses the whole.
 * The comparison relies on what parsing guarantees: identifiers are not empty, and numeric
 * prerelease ones have no leading zeros.
 */
#include "core/semantic_version.h"

#include <algorithm>
#include <charconv>

namespace tavro {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_identifier_char(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}
bool all_digits(std::string_view s) { return std::all_of(s.begin(), s.end(), is_digit); }

// Accepts "0" and "10" but not "" or "01". from_chars reports a value too big for 64 bits, such as
// 18446744073709551616, and that is refused too rather than wrapped.
std::optional<std::uint64_t> numeric(std::string_view s) {
    if (s.empty() || !all_digits(s) || (s.size() > 1 && s[0] == '0')) return std::nullopt;
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (error != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

// Keeps empty parts: "1..2" gives "1", "" and "2", and an empty text gives one empty part. The
// callers count on this to refuse "1.0.0-" or "1..2".
std::vector<std::string_view> split(std::string_view s, char separator) {
    std::vector<std::string_view> parts;
    while (true) {
        auto at = s.find(separator);
        parts.push_back(s.substr(0, at));
        if (at == std::string_view::npos) return parts;
        s.remove_prefix(at + 1);
    }
}

// `numeric_strict` refuses leading zeros in all-digit identifiers. It is set for the prerelease,
// where "01" is refused, and not for the build, where "01" is kept.
bool valid_identifiers(const std::vector<std::string_view>& ids, bool numeric_strict) {
    for (auto id : ids) {
        if (id.empty() || !std::all_of(id.begin(), id.end(), is_identifier_char)) return false;
        if (numeric_strict && all_digits(id) && id.size() > 1 && id[0] == '0') return false;
    }
    return true;
}

std::strong_ordering compare_identifier(const std::string& a, const std::string& b) {
    bool a_num = all_digits(a), b_num = all_digits(b);
    if (a_num && b_num) {
        // Without leading zeros the longer number is the greater, and equal lengths compare as
        // text. So "9" comes before "10" (1 digit against 2), and no length of digits can
        // overflow.
        if (a.size() != b.size()) return a.size() <=> b.size();
        return a.compare(b) <=> 0;
    }
    // A numeric identifier ranks below one with letters: "99" < "a".
    if (a_num != b_num) return a_num ? std::strong_ordering::less : std::strong_ordering::greater;
    return a.compare(b) <=> 0;
}

}  // namespace

std::optional<SemanticVersion> parse_semantic_version(std::string_view text) {
    SemanticVersion v;
    // The build goes first because it may hold a '-': in "1.2.3+b-5" a search for the dash first
    // would take "5" for a prerelease.
    if (auto plus = text.find('+'); plus != std::string_view::npos) {
        auto build = text.substr(plus + 1);
        if (!valid_identifiers(split(build, '.'), false)) return std::nullopt;
        v.build = std::string(build);
        text = text.substr(0, plus);
    }
    if (auto dash = text.find('-'); dash != std::string_view::npos) {
        auto ids = split(text.substr(dash + 1), '.');
        if (!valid_identifiers(ids, true)) return std::nullopt;
        for (auto id : ids) v.prerelease.emplace_back(id);
        text = text.substr(0, dash);
    }
    auto core = split(text, '.');
    if (core.size() != 3) return std::nullopt;
    auto major = numeric(core[0]), minor = numeric(core[1]), patch = numeric(core[2]);
    if (!major || !minor || !patch) return std::nullopt;
    v.major = *major;
    v.minor = *minor;
    v.patch = *patch;
    return v;
}

std::string SemanticVersion::text() const {
    std::string out =
        std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    for (std::size_t i = 0; i < prerelease.size(); ++i) out += (i == 0 ? "-" : ".") + prerelease[i];
    if (!build.empty()) out += "+" + build;
    return out;
}

std::strong_ordering operator<=>(const SemanticVersion& a, const SemanticVersion& b) {
    if (auto c = a.major <=> b.major; c != 0) return c;
    if (auto c = a.minor <=> b.minor; c != 0) return c;
    if (auto c = a.patch <=> b.patch; c != 0) return c;
    if (a.prerelease.empty() || b.prerelease.empty()) {
        // At least one list is empty here, so equal sizes mean that both are. Otherwise the
        // version without a prerelease is the greater.
        return b.prerelease.size() == a.prerelease.size() ? std::strong_ordering::equal
               : a.prerelease.empty()                     ? std::strong_ordering::greater
                                                          : std::strong_ordering::less;
    }
    for (std::size_t i = 0; i < std::min(a.prerelease.size(), b.prerelease.size()); ++i) {
        if (auto c = compare_identifier(a.prerelease[i], b.prerelease[i]); c != 0) return c;
    }
    // All shared identifiers are equal, so the longer list wins: "rc" against "rc.1" compares 1
    // with 2 and gives less.
    return a.prerelease.size() <=> b.prerelease.size();
}

}  // namespace tavro
