/*
 * Checks that encoding and decoding an instance message are inverse, and that damaged input
 * decodes to nothing instead of a partial message.
 */
#include "core/instance_message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavro {
namespace {

TEST(InstanceMessage, ComesBackAsItWasSent) {
    // The hard cases are an empty argument, a zero byte inside one (its length is given, or the
    // string would end at "a"), an empty folder and no arguments at all.
    const std::vector<InstanceMessage> messages = {
        {{"/usr/bin/tavro"}, "/home/ana"},
        {{"/usr/bin/tavro", "tavro://auth/callback?code=a%20b#x=1"}, "/home/ana/Téléchargements"},
        {{"tavro", "", std::string("a\0b", 3)}, ""},
        {{}, "/"},
    };
    for (const InstanceMessage& message : messages) {
        EXPECT_EQ(decode_instance_message(encode_instance_message(message)), message);
    }
}

TEST(InstanceMessage, ATornOrOversizedMessageIsNoMessage) {
    const std::string whole = encode_instance_message({{"/usr/bin/tavro", "tavro://auth"}, "/"});
    // Cuts the message to nothing, to three bytes and to one byte short of whole.
    for (std::size_t size : {std::size_t{0}, std::size_t{3}, whole.size() - 1}) {
        EXPECT_EQ(decode_instance_message(whole.substr(0, size)), std::nullopt) << size;
    }
    EXPECT_EQ(decode_instance_message(std::string(instance_message_limit + 1, '\0')), std::nullopt);
}

}  // namespace
}  // namespace tavro
