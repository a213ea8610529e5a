#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/asset_table.h"

namespace tavro {

struct Header {
    std::string name;
    std::string value;

    bool operator==(const Header&) const = default;
};

// What the `tavro` scheme answers to one request: a status, headers in the order sent, the body.
struct AssetResponse {
    int status = 200;
    std::vector<Header> headers;
    std::string body;
};

// Answers a request for `target` (a path, possibly followed by a query) from `table`. HTML answers
// carry `content_security_policy`. The method and request headers never matter.
AssetResponse serve_asset(std::string_view target, AssetTable table,
                          std::string_view content_security_policy);

}  // namespace tavro
