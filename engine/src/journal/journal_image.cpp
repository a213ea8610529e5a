/*
 * Recognises an image by its leading bytes and reads its width and height from the header.
 * sniffImage picks the format by signature; PNG, GIF and WebP keep the size at fixed places, while
 * a JPEG needs a walk over its segments to find it. The byte readers check no bounds, so the
 * length is tested before they are called.
 */
#include "journal/journal_image.h"

#include <cstdint>

namespace tavro::journal {
namespace {

std::uint32_t be32(std::string_view b, std::size_t at) {
    return (std::uint32_t(static_cast<unsigned char>(b[at])) << 24) |
           (std::uint32_t(static_cast<unsigned char>(b[at + 1])) << 16) |
           (std::uint32_t(static_cast<unsigned char>(b[at + 2])) << 8) |
           std::uint32_t(static_cast<unsigned char>(b[at + 3]));
}
unsigned be16(std::string_view b, std::size_t at) {
    return (unsigned(static_cast<unsigned char>(b[at])) << 8) | static_cast<unsigned char>(b[at + 1]);
}
unsigned le16(std::string_view b, std::size_t at) {
    return unsigned(static_cast<unsigned char>(b[at])) | (unsigned(static_cast<unsigned char>(b[at + 1])) << 8);
}
std::uint32_t le24(std::string_view b, std::size_t at) {
    return std::uint32_t(static_cast<unsigned char>(b[at])) |
           (std::uint32_t(static_cast<unsigned char>(b[at + 1])) << 8) |
           (std::uint32_t(static_cast<unsigned char>(b[at + 2])) << 16);
}

std::optional<ImageInfo> jpeg(std::string_view b) {
    std::size_t i = 2;
    // The height is read at i + 5 and the width at i + 7, two bytes each, so both must lie inside
    // the data.
    while (i + 9 < b.size()) {
        if (static_cast<unsigned char>(b[i]) != 0xFF) return std::nullopt;
        const auto marker = static_cast<unsigned char>(b[i + 1]);
        // Extra 0xFF bytes may pad a marker, so move one byte and look again.
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        const unsigned length = be16(b, i + 2);
        // C4, C8 and CC fall inside the range of the frame headers but carry no dimensions.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) return ImageInfo{"image/jpeg", int(be16(b, i + 7)), int(be16(b, i + 5))};
        if (length < 2) return std::nullopt;
        // The length counts its own two bytes but not the marker's: a length of 16 moves i by 18.
        i += 2 + length;
    }
    return std::nullopt;
}

}  // namespace

std::optional<ImageInfo> sniffImage(std::string_view b) {
    std::optional<ImageInfo> out;
    if (b.size() >= 24 && b.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8) && b.substr(12, 4) == "IHDR")
        out = ImageInfo{"image/png", int(be32(b, 16)), int(be32(b, 20))};
    else if (b.size() >= 4 && static_cast<unsigned char>(b[0]) == 0xFF && static_cast<unsigned char>(b[1]) == 0xD8)
        out = jpeg(b);
    else if (b.size() >= 10 && (b.substr(0, 6) == "GIF87a" || b.substr(0, 6) == "GIF89a"))
        out = ImageInfo{"image/gif", int(le16(b, 6)), int(le16(b, 8))};
    else if (b.size() >= 30 && b.substr(0, 4) == "RIFF" && b.substr(8, 4) == "WEBP") {
        const auto chunk = b.substr(12, 4);
        // The extended form stores each side minus one in 24 bits.
        if (chunk == "VP8X")
            out = ImageInfo{"image/webp", int(le24(b, 24) + 1), int(le24(b, 27) + 1)};
        else if (chunk == "VP8 " && b.size() >= 30)
            out = ImageInfo{"image/webp", int(le16(b, 26) & 0x3FFF), int(le16(b, 28) & 0x3FFF)};
        else if (chunk == "VP8L" && b.size() >= 25) {
            // Lossless form: width minus one is in the low 14 bits, height minus one in the next
            // 14, so a stored 99 means 100.
            const std::uint32_t bits = std::uint32_t(static_cast<unsigned char>(b[21])) |
                                       (std::uint32_t(static_cast<unsigned char>(b[22])) << 8) |
                                       (std::uint32_t(static_cast<unsigned char>(b[23])) << 16) |
                                       (std::uint32_t(static_cast<unsigned char>(b[24])) << 24);
            out = ImageInfo{"image/webp", int((bits & 0x3FFF) + 1), int(((bits >> 14) & 0x3FFF) + 1)};
        }
    }
    // A PNG side above 2147483647 turns negative in the cast and is refused here, as zero is.
    if (out && (out->width <= 0 || out->height <= 0)) return std::nullopt;
    return out;
}

}  // namespace tavro::journal
