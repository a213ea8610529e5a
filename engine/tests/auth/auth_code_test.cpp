#include <gtest/gtest.h>

#include <set>

#include "auth/one_time_code.h"
#include "auth/password.h"
#include "auth/pkce.h"
#include "auth/redirect_allow_list.h"

using namespace tavro::auth;

TEST(OneTimeCode, ExpiresAndCountsItsAttempts) {
    const OneTimeCodePolicy policy;  // 10 minutes, 5 attempts
    const std::string key = "k";
    const std::string right = oneTimeCodeHash(key, "email", "a@b.fr", "123456");
    const std::string wrong = oneTimeCodeHash(key, "email", "a@b.fr", "654321");
    const std::int64_t sent = 1'000'000;
    const struct {
        const char* name;
        int attempts;
        std::int64_t at;
        std::string hash;
        CodeVerdict verdict;
    } cases[] = {
        {"right, fresh", 0, sent + 1, right, CodeVerdict::accepted},
        {"right after four misses", 4, sent + 1, right, CodeVerdict::accepted},
        {"right after five misses", 5, sent + 1, right, CodeVerdict::exhausted},
        {"wrong, first", 0, sent + 1, wrong, CodeVerdict::wrong},
        {"wrong, fifth", 4, sent + 1, wrong, CodeVerdict::exhausted},
        {"right, last millisecond", 0, sent + policy.lifetimeMs - 1, right, CodeVerdict::accepted},
        {"right, expired", 0, sent + policy.lifetimeMs, right, CodeVerdict::expired},
    };
    for (const auto& c : cases) {
        const StoredCode stored{right, sent + policy.lifetimeMs, c.attempts};
        EXPECT_EQ(judgeOneTimeCode(stored, c.hash, c.at, policy), c.verdict) << c.name;
    }
}

TEST(OneTimeCode, IsSixDigitsAndHashedPerAddressAndPurpose) {
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        const std::string code = newOneTimeCode();
        EXPECT_TRUE(oneTimeCodeWellFormed(code)) << code;
        seen.insert(code);
    }
    EXPECT_GT(seen.size(), 40u);
    for (const char* bad : {"12345", "1234567", "12a456", " 12345", ""})
        EXPECT_FALSE(oneTimeCodeWellFormed(bad)) << bad;
    const auto h = oneTimeCodeHash("k", "email", "a@b.fr", "123456");
    EXPECT_NE(h, oneTimeCodeHash("k", "reauthentication", "a@b.fr", "123456"));
    EXPECT_NE(h, oneTimeCodeHash("k", "email", "c@b.fr", "123456"));
    EXPECT_NE(h, oneTimeCodeHash("other key", "email", "a@b.fr", "123456"));
    EXPECT_EQ(h.find("123456"), std::string::npos);
}

TEST(Pkce, MatchesTheRfc7636ExampleAndRefusesOthers) {
    const std::string verifier = "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk";
    const std::string challenge = "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM";
    EXPECT_EQ(pkceS256Challenge(verifier), challenge);
    EXPECT_TRUE(pkceMatches(verifier, challenge));
    EXPECT_FALSE(pkceMatches(verifier.substr(0, 42) + "x", challenge));
    EXPECT_FALSE(pkceMatches(challenge, challenge)) << "plain is not accepted";
    EXPECT_FALSE(pkceVerifierValid("short"));
    EXPECT_FALSE(pkceVerifierValid(std::string(129, 'a')));
    EXPECT_FALSE(pkceVerifierValid(std::string(43, 'a') + " "));
    EXPECT_TRUE(pkceVerifierValid(std::string(112, 'f')));  // the client library's length
}

TEST(RedirectAllowList, AllowsTheDesktopCallbackAndThePreviewOnly) {
    const RedirectAllowList list({"https://localhost:8443", "https://127.0.0.1:8443"});
    const struct {
        const char* address;
        bool allowed;
    } cases[] = {
        {"tavro://auth/callback", true},
        {"https://localhost:8443", true},
        {"https://localhost:8443/", true},
        {"https://127.0.0.1:8443/?page=compte", true},
        {"tavro://auth/callback/../x", false},
        {"tavro://auth/other", false},
        {"https://localhost:8443.evil.example/", false},
        {"https://localhost:8443@evil.example/", false},
        {"https://localhost:84430/", false},
        {"http://localhost:8443/", false},
        {"https://localhost:8443\\@evil.example", false},
        {"https://localhost:8443/#code", false},
        {"https://evil.example/", false},
        {"javascript:alert(1)", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(list.allows(c.address), c.allowed) << c.address;
    EXPECT_EQ(list.defaultAddress(), "https://localhost:8443/");
}

TEST(Password, FollowsTheProductRulesAndHashesWithArgon2id) {
    const struct {
        const char* password;
        std::size_t reasons;
    } cases[] = {
        {"Tavro-essai-2026!", 0}, {"Court-1!", 1},          {"toutenminuscule1!", 1},
        {"SansChiffre-!!!", 1},   {"SansSymbole2026ab", 1}, {"court", 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(passwordWeaknesses(c.password).size(), c.reasons) << c.password;
    EXPECT_EQ(passwordWeaknesses(std::string(70, 'a') + "A1!").size(), 1u)
        << "73 bytes is too long";
    EXPECT_EQ(passwordWeaknesses("Éléphant-1A").size(), 1u)
        << "11 code points in 13 bytes is too short";

    const std::string hash = hashPassword("Tavro-essai-2026!");
    EXPECT_TRUE(hash.starts_with("$argon2id$"));
    EXPECT_TRUE(passwordMatches(hash, "Tavro-essai-2026!"));
    EXPECT_FALSE(passwordMatches(hash, "Tavro-essai-2026?"));
    EXPECT_FALSE(passwordMatches("", "x"));
}
