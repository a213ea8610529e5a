/*
 * Counts tokens in one pass over the bytes, with a flag that remembers whether the previous byte
 * belonged to a word.
 */
#include "ai/token_count.h"

namespace tavro::ai {

std::int64_t countTokens(std::string_view text) {
    std::int64_t count = 0;
    bool inWord = false;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // Bytes of multi-byte characters (accented letters) count as letters.
        const bool letter =
            c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (letter) {
            if (!inWord) ++count;
            inWord = true;
        } else {
            inWord = false;
            // Spaces and control bytes end a word but add nothing: "Hi, you 2!" gives 5.
            if (c > ' ' && c != 0x7F) ++count;
        }
    }
    return count;
}

}  // namespace tavro::ai
