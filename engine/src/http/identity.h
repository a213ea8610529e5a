#pragma once
#include <functional>
#include <optional>
#include <string_view>

#include "ids/user_id.h"

namespace tavro::http {

// Who a request acts for.
//  - service: a bearer token the auth service issued, verified; `user` is its subject.
//  - poste: no token, sent by the preview itself (same origin); `user` is the computer's owner,
//    absent until an account claims the computer.
//  - anonymous: neither (only open routes see it).
enum class IdentityMode { anonymous, service, poste };

struct Identity {
  IdentityMode mode = IdentityMode::anonymous;
  std::optional<ids::UserId> user;
};

// Verifies an access token (signature, expiry, audience) and gives its user, or nothing.
// Set at start-up by the auth area; without it every token is refused.
using TokenVerifier = std::function<std::optional<ids::UserId>(std::string_view bearer)>;

// The computer's owner for poste requests (the account area's claim), or nothing.
using OwnerLookup = std::function<std::optional<ids::UserId>()>;

}  // namespace tavro::http
