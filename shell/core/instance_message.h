#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavro {

// What a second launch hands to the running client: its argument list and working folder.
struct InstanceMessage {
    std::vector<std::string> arguments;
    std::string working_folder;

    bool operator==(const InstanceMessage&) const = default;
};

// Largest message a running client reads from a second launch.
inline constexpr std::size_t instance_message_limit = 1 << 20;

// Each text as its length (4 bytes, little-endian) and its bytes: the working folder, then the
// arguments in order.
std::string encode_instance_message(const InstanceMessage& message);
std::optional<InstanceMessage> decode_instance_message(std::string_view bytes);

}  // namespace tavro
