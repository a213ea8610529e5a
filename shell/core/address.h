#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavro {

// An absolute address split into its generic parts (RFC 3986): nothing is decoded, so what a
// filter compares is what the web view or the browser would act on.
struct Address {
    std::string scheme;  // lowercased
    bool has_authority = false;
    std::string host;              // lowercased for http and https, whose hosts are DNS names
    std::optional<unsigned> port;  // only an explicit, non-default port
    std::string path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;
};

// The scheme of an absolute address, lowercased; empty when there is none.
std::string scheme_of(std::string_view address);

// Parses an absolute address; nullopt when it is not one (no scheme, a bad port, blanks or
// control characters inside).
std::optional<Address> parse_address(std::string_view address);

}  // namespace tavro
