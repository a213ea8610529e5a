/*
 * Runs the verifier against the external minisign tool: keys and signatures are made in a
 * temporary folder, parsed by the code under test, then checked against a file on disk. The first
 * test spoils one input at a time (key, key id, trusted comment, file content) and names the error
 * expected for each. The second feeds broken text to the parsers, which report failure by
 * returning a string instead of the parsed value.
 */
#include "core/minisign.h"

#include <gtest/gtest.h>

#include "minisign_tool.h"

namespace tavro {
namespace {

using testing::MinisignKey;
using testing::TemporaryFolder;
using testing::write_text_file;

// std::get throws if the parser returned its error string, so a bad key ends the test here instead
// of reaching verify_file.
minisign::PublicKey key_of(const MinisignKey& key) {
    return std::get<minisign::PublicKey>(
        minisign::parse_public_key_base64(key.profile_public_key()));
}

minisign::Signature signature_of(const std::string& text) {
    return std::get<minisign::Signature>(minisign::parse_signature(text));
}

TEST(Minisign, VerifiesWhatTheToolSignedAndNothingElse) {
    TemporaryFolder dir;
    MinisignKey key(dir.path(), "release"), other(dir.path(), "other");
    ASSERT_TRUE(key.ok() && other.ok()) << "the minisign tool is needed";
    const auto file = dir.path() / "release.bin";
    // The text that changes later sits after 200000 filler bytes, so a verifier that read only the
    // start of the file would miss it.
    write_text_file(file, std::string(200000, 'T') + "the new version");

    for (bool legacy : {false, true}) {
        SCOPED_TRACE(legacy ? "legacy Ed" : "prehashed ED");
        const std::string text = key.sign(file, "version:0.1.21", legacy);
        ASSERT_FALSE(text.empty());
        auto sig = signature_of(text);
        EXPECT_EQ(sig.prehashed, !legacy);
        EXPECT_EQ(sig.trusted_comment, "version:0.1.21");
        EXPECT_TRUE(minisign::verify_file(file, sig, key_of(key)).ok());

        auto other_key = minisign::verify_file(file, sig, key_of(other));
        ASSERT_FALSE(other_key.ok());
        EXPECT_EQ(other_key.error(), "the file is signed with another key");

        // Another key that claims this key's id still fails on the signature itself.
        auto impostor = key_of(other);
        // With the id copied, the "another key" check passes and only the cryptographic check is
        // left to refuse.
        impostor.key_id = key_of(key).key_id;
        EXPECT_EQ(minisign::verify_file(file, sig, impostor).error(),
                  "the signature does not match the file");

        auto comment = sig;
        // The file and its own signature still agree here, so only the check on the trusted
        // comment can fail.
        comment.trusted_comment = "version:9.9.9";
        EXPECT_EQ(minisign::verify_file(file, comment, key_of(key)).error(),
                  "the signature's trusted comment does not match");
    }

    auto sig = signature_of(key.sign(file, "version:0.1.21"));
    // Same length as before with only the last letter changed, and written after signing, so sig
    // belongs to the old content.
    write_text_file(file, std::string(200000, 'T') + "the new versioN");
    EXPECT_EQ(minisign::verify_file(file, sig, key_of(key)).error(),
              "the signature does not match the file");
}

TEST(Minisign, RefusesMalformedKeysAndSignatures) {
    EXPECT_TRUE(std::holds_alternative<std::string>(minisign::parse_public_key_base64("")));
    EXPECT_TRUE(
        std::holds_alternative<std::string>(minisign::parse_public_key_base64("not base64!")));
    EXPECT_TRUE(std::holds_alternative<std::string>(minisign::parse_public_key_line(
        "RWQkB76VoIIy8c8aXwbEamlkXg3ERSeECDIGGRp59SziAZMdoP6QG2S")));
    // In order: empty text, a lone comment line, four lines whose base64 is too short, and a first
    // line that starts with "comment: " instead of "untrusted comment: ".
    for (const char* bad :
         {"", "untrusted comment: x\n", "untrusted comment: x\nRUQ=\ntrusted comment: t\nAAAA\n",
          "comment: "
          "x\nRUQkB76VoIIy8VyzpwS9e2ec7poqlJLMPm6p+fSZZixw7G7nCaS6v7HjkbciHnbeYQatClKmMcPkO+"
          "goWS0swr8N+vEsDe5+Kwk=\ntrusted comment: t\nN1V8m7/kLvBrGaE1Y09Bsn1lF8Z7PvH0XaQA92gQuwn"
          "FRGutHw71jP3DwE+34X1+JG4uga0ifYffxa+1NpnhBg==\n"}) {
        EXPECT_TRUE(std::holds_alternative<std::string>(minisign::parse_signature(bad))) << bad;
    }
}

}  // namespace
}  // namespace tavro
