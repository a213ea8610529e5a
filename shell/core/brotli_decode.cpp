#include "core/brotli_decode.h"

#include <brotli/decode.h>

namespace tavro {

std::optional<std::string> brotli_decode(std::span<const unsigned char> compressed,
                                         std::size_t size) {
    std::string out(size, '\0');
    std::size_t written = size;
    // A stream longer than `size` is an error too: the decoder runs out of room before its end.
    const BrotliDecoderResult result = BrotliDecoderDecompress(
        compressed.size(), compressed.data(), &written, reinterpret_cast<uint8_t*>(out.data()));
    if (result != BROTLI_DECODER_RESULT_SUCCESS || written != size) return std::nullopt;
    return out;
}

}  // namespace tavro
