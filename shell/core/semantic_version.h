#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavro {

// A semantic version (semver.org 2.0.0), parsed strictly: no "v" prefix, no leading zeros, no
// blanks. Build metadata is kept but plays no part in the order.
struct SemanticVersion {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> prerelease;
    std::string build;

    std::string text() const;
};

std::optional<SemanticVersion> parse_semantic_version(std::string_view text);

// Precedence as semver.org defines it: 1.0.0-alpha < 1.0.0-alpha.1 < 1.0.0-beta < 1.0.0.
std::strong_ordering operator<=>(const SemanticVersion& a, const SemanticVersion& b);
inline bool operator==(const SemanticVersion& a, const SemanticVersion& b) {
    return (a <=> b) == std::strong_ordering::equal;
}

}  // namespace tavro
