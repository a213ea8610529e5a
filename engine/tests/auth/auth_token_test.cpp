/*
 * Issues access tokens, forges variants with libjwt and checks which ones verification accepts. A
 * good token is made from fixed claims, secret and time; its payload is read back without
 * verification and altered to build bad ones. Times are in seconds and passed in explicitly, so
 * expiry needs no waiting.
 */
#include <gtest/gtest.h>
#include <jwt.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "auth/access_token.h"
#include "auth/base64url.h"

using tavro::auth::AccessClaims;
using tavro::auth::AccessTokens;
using tavro::auth::TokenProblem;

namespace {

const std::string secret(48, 's');
const std::string issuer = "https://localhost:8443/auth/v1";
constexpr std::int64_t now = 1'800'000'000;

// Sign-in and issue share one instant and the lifetime is 3600 s, so a default token expires at
// 1,800,003,600.
std::string issued(std::int64_t at = now) {
    AccessTokens tokens(secret, issuer, 3600);
    AccessClaims c;
    c.userId = "0b9f6c1e-3d6a-4f0e-9a63-2c4f1d7e8a10";
    c.sessionId = "5d1b2c3a-0000-4000-8000-000000000001";
    c.email = "camille@exemple.fr";
    c.signInMethod = "password";
    c.signedInAt = at;
    return tokens.issue(c, at);
}

// Signs arbitrary claims with arbitrary key and algorithm, as a forger would.
std::string forged(const nlohmann::json& claims, const std::string& key,
                   jwt_alg_t alg = JWT_ALG_HS256) {
    jwt_t* j = nullptr;
    jwt_new(&j);
    // libjwt takes the none algorithm only with a null key and zero length, so both are cleared
    // for it.
    jwt_set_alg(j, alg,
                alg == JWT_ALG_NONE ? nullptr : reinterpret_cast<const unsigned char*>(key.data()),
                alg == JWT_ALG_NONE ? 0 : static_cast<int>(key.size()));
    jwt_add_grants_json(j, claims.dump().c_str());
    char* s = jwt_encode_str(j);
    // A failed encoding returns null, from which a std::string must not be built. The buffer
    // belongs to the caller and is released with free, the token object with jwt_free.
    std::string out = s ? s : "";
    std::free(s);
    jwt_free(j);
    return out;
}

// Takes the part between the two dots: in aa.bbb.cc they sit at 2 and 6, so substr(3, 3) gives
// bbb. The signature is not checked, and the payload must be decodable because the optional is
// dereferenced directly.
nlohmann::json claimsOf(const std::string& token) {
    const auto first = token.find('.');
    const auto second = token.find('.', first + 1);
    return nlohmann::json::parse(
        *tavro::auth::base64urlDecode(token.substr(first + 1, second - first - 1)));
}

}  // namespace

TEST(AccessToken, CarriesTheClaimsTheClientAndTheServiceRead) {
    const std::string token = issued();
    const auto c = claimsOf(token);
    EXPECT_EQ(c["aud"], "authenticated");
    EXPECT_EQ(c["role"], "authenticated");
    EXPECT_EQ(c["iss"], issuer);
    EXPECT_EQ(c["exp"].get<std::int64_t>() - c["iat"].get<std::int64_t>(), 3600);
    EXPECT_EQ(c["amr"][0]["method"], "password");
    EXPECT_EQ(c["aal"], "aal1");
    // Nothing the user can grow: the bearer of every request stays small.
    for (const char* absent : {"user_metadata", "app_metadata"})
        EXPECT_FALSE(c.contains(absent)) << absent;
    EXPECT_LT(token.size(), 600u);

    // A second instance with the same secret and issuer verifies the token, so nothing kept by the
    // issuing instance is needed.
    const auto check = AccessTokens(secret, issuer, 3600).verify(token, now + 10);
    ASSERT_TRUE(check.claims);
    EXPECT_EQ(check.claims->userId, "0b9f6c1e-3d6a-4f0e-9a63-2c4f1d7e8a10");
    EXPECT_EQ(check.claims->sessionId, "5d1b2c3a-0000-4000-8000-000000000001");
}

TEST(AccessToken, RefusesTamperedExpiredForeignAndUnsignedTokens) {
    const AccessTokens tokens(secret, issuer, 3600);
    const std::string good = issued();
    auto claims = claimsOf(good);

    std::string flippedSignature = good;
    // The replacement must differ from the old character, so A becomes B and anything else becomes
    // A.
    flippedSignature.back() = flippedSignature.back() == 'A' ? 'B' : 'A';

    auto otherUser = claims;
    otherUser["sub"] = "11111111-1111-4111-8111-111111111111";
    const auto dot1 = good.find('.');
    const auto dot2 = good.find('.', dot1 + 1);
    // Header and signature stay the original ones, and substr(dot2) brings its own dot, so the
    // signature no longer fits the text it covers.
    const std::string swappedPayload = good.substr(0, dot1 + 1) +
                                       tavro::auth::base64urlEncode(otherUser.dump()) +
                                       good.substr(dot2);

    // These two are signed with the right secret below, so they pass the signature check and fail
    // on the claim itself.
    auto wrongAudience = claims;
    wrongAudience["aud"] = "service_role";
    auto wrongIssuer = claims;
    wrongIssuer["iss"] = "https://ailleurs.example/auth/v1";

    // Expiry is exclusive: exp is now + 3600, and the token is refused at that very second.
    const struct {
        const char* name;
        std::string token;
        std::int64_t at;
        TokenProblem problem;
    } cases[] = {
        {"signature changed", flippedSignature, now, TokenProblem::badSignature},
        {"payload swapped", swappedPayload, now, TokenProblem::badSignature},
        {"expired", good, now + 3600, TokenProblem::expired},
        {"other secret", forged(claims, std::string(48, 'x')), now, TokenProblem::badSignature},
        {"wrong audience", forged(wrongAudience, secret), now, TokenProblem::wrongAudience},
        {"wrong issuer", forged(wrongIssuer, secret), now, TokenProblem::wrongIssuer},
        {"not a token", "abc.def", now, TokenProblem::malformed},
    };
    for (const auto& c : cases) {
        const auto check = tokens.verify(c.token, c.at);
        EXPECT_FALSE(check.claims) << c.name;
        EXPECT_EQ(check.problem, c.problem) << c.name;
    }
    EXPECT_FALSE(tokens.verify(forged(claims, "", JWT_ALG_NONE), now).claims) << "alg none";
    // The secret is right and only the algorithm differs, so verification must insist on its own
    // algorithm instead of following the token's header.
    EXPECT_FALSE(tokens.verify(forged(claims, std::string(48, 's'), JWT_ALG_HS512), now).claims)
        << "other algorithm";
}
