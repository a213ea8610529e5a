#pragma once

namespace tavro {

// The interface's ground colour (`--ink` in its theme). The window and the web view are painted
// with it from the start, so nothing white shows before the page's first frame.
struct RgbColour {
    unsigned char red;
    unsigned char green;
    unsigned char blue;
};
inline constexpr RgbColour page_background{0x12, 0x0d, 0x0a};

}  // namespace tavro
