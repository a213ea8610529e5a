#pragma once

#include <string>
#include <string_view>

namespace tavro::auth {

// Proof Key for Code Exchange (RFC 7636). Only S256 is accepted: "plain" would let anyone who sees
// the authorisation address exchange its code.
std::string pkceS256Challenge(std::string_view verifier);
bool pkceVerifierValid(std::string_view verifier);    // 43 to 128 unreserved characters
bool pkceChallengeValid(std::string_view challenge);  // 43 base64url characters (a SHA-256)
bool pkceMatches(std::string_view verifier, std::string_view challenge);

}  // namespace tavro::auth
