#pragma once
#include <optional>
#include <string>

#include "clock/clock.h"
#include "ids/user_id.h"
#include "store/store.h"

namespace tavro::account {

// The account that owns this computer (the preview's data is theirs).
struct Owner {
  ids::UserId userId;
  std::string email;
  clock::Millis claimedAt;
};

std::optional<Owner> readOwner(store::Store& store);

struct ClaimOutcome {
  Owner owner;  // the owner after the call
  bool first;   // this call made the claim
};
// Claims the computer for `userId` when nobody owns it; otherwise says who does.
ClaimOutcome claim(store::Store& store, const ids::UserId& userId, const std::string& email, clock::Millis now);

// Frees the computer only when `userId` owns it; true when it did.
bool release(store::Store& store, const ids::UserId& userId);

}  // namespace tavro::account
