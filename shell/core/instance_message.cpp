/*
 * Packs a launch's working folder and arguments into one byte string and unpacks it again. No
 * argument count is stored: the decoder takes texts until the bytes run out, so the folder must
 * come first and any leftover fragment rejects the whole message.
 */
#include "core/instance_message.h"

#include <cstdint>

namespace tavro {
namespace {

void put_text(std::string& out, std::string_view text) {
    const auto size = static_cast<std::uint32_t>(text.size());
    // Lowest byte first whatever the machine's byte order: a length of 258 is written as 02 01 00
    // 00.
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((size >> shift) & 0xff);
    out += text;
}

std::optional<std::string> take_text(std::string_view& in) {
    if (in.size() < 4) return std::nullopt;
    std::uint32_t size = 0;
    for (int i = 0; i < 4; ++i) size |= std::uint32_t(static_cast<unsigned char>(in[i])) << (8 * i);
    in.remove_prefix(4);
    // Checked before copying, so a length larger than the remaining bytes is refused.
    if (in.size() < size) return std::nullopt;
    std::string text(in.substr(0, size));
    in.remove_prefix(size);
    return text;
}

}  // namespace

std::string encode_instance_message(const InstanceMessage& message) {
    std::string out;
    put_text(out, message.working_folder);
    for (const std::string& argument : message.arguments) put_text(out, argument);
    return out;
}

std::optional<InstanceMessage> decode_instance_message(std::string_view bytes) {
    if (bytes.size() > instance_message_limit) return std::nullopt;
    InstanceMessage message;
    std::optional<std::string> folder = take_text(bytes);
    if (!folder) return std::nullopt;
    message.working_folder = std::move(*folder);
    // No arguments is valid, and an empty argument survives as four zero bytes.
    while (!bytes.empty()) {
        std::optional<std::string> argument = take_text(bytes);
        if (!argument) return std::nullopt;
        message.arguments.push_back(std::move(*argument));
    }
    return message;
}

}  // namespace tavro
