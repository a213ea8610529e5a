#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>

namespace tavro {

// Decompresses a brotli stream whose decompressed size is known; nothing when the stream is damaged
// or does not give exactly that many bytes.
std::optional<std::string> brotli_decode(std::span<const unsigned char> compressed,
                                         std::size_t size);

}  // namespace tavro
