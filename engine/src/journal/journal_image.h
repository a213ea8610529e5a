#pragma once
// The four image types a capture may be, read from its bytes (never from its name or the type
// a client claims), with the dimensions its header gives.
#include <optional>
#include <string>
#include <string_view>

namespace tavro::journal {

struct ImageInfo {
    std::string mediaType;
    int width = 0;
    int height = 0;
};

// Nothing when the bytes are none of PNG, JPEG, GIF, WebP, or their header gives no size.
std::optional<ImageInfo> sniffImage(std::string_view bytes);

}  // namespace tavro::journal
