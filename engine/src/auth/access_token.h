#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace tavro::auth {

// What an access token says about its bearer: what the client library reads (exp, aal, amr), what
// the service's verifier needs, and the hosted service's fixed-size identity claims (email, role).
// The user's record, metadata included, travels in the session's `user`, never in the bearer of
// every request, whose size it would otherwise set.
struct AccessClaims {
    std::string userId;
    std::string sessionId;
    std::string email;
    std::string role = "authenticated";
    std::string aal = "aal1";
    std::string signInMethod;     // amr entry: "otp", "password", "oauth"
    std::int64_t signedInAt = 0;  // seconds
    std::int64_t issuedAt = 0;    // seconds
    std::int64_t expiresAt = 0;   // seconds
};

enum class TokenProblem { none, malformed, badSignature, expired, wrongAudience, wrongIssuer };

struct TokenCheck {
    std::optional<AccessClaims> claims;
    TokenProblem problem = TokenProblem::none;
};

// HS256 access tokens in the shape the auth client library and the service's verifier expect.
class AccessTokens {
  public:
    static constexpr std::string_view audience = "authenticated";

    AccessTokens(std::string secret, std::string issuer, std::int64_t lifetime_seconds);

    std::int64_t lifetimeSeconds() const { return lifetime_; }
    // Fills issuedAt and expiresAt from now, and signs.
    std::string issue(AccessClaims& claims, std::int64_t nowSeconds) const;
    TokenCheck verify(std::string_view token, std::int64_t nowSeconds) const;

  private:
    std::string secret_;
    std::string issuer_;
    std::int64_t lifetime_;
};

}  // namespace tavro::auth
