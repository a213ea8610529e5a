#pragma once

#include <string_view>

namespace tavro {

// The MIME type an asset is served with, from its file extension; application/octet-stream
// otherwise.
std::string_view mime_type_for(std::string_view path);

}  // namespace tavro
