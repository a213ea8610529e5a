/*
 * Keeps the owner of the computer in a single database row, the one with id 1. Claiming inserts
 * that row only when it is absent, releasing deletes it only for its owner, and reading returns
 * nothing when it is absent.
 */
#include "account/owner_store.h"

namespace tavro::account {

namespace {
std::optional<Owner> select(SQLite::Database& db) {
  SQLite::Statement q(db, "SELECT user_id, email, claimed_at FROM computer_owner WHERE id = 1");
  if (!q.executeStep()) return std::nullopt;
  return Owner{ids::UserId{q.getColumn(0).getString()}, q.getColumn(1).getString(), q.getColumn(2).getInt64()};
}
}  // namespace

std::optional<Owner> readOwner(store::Store& store) { return store.read(select); }

ClaimOutcome claim(store::Store& store, const ids::UserId& userId, const std::string& email, clock::Millis now) {
  return store.write([&](SQLite::Database& db) {
    // The look-up and the insert share one write call; an existing owner, even the same account,
    // comes back unchanged with `first` false.
    if (auto existing = select(db)) return ClaimOutcome{*existing, false};
    SQLite::Statement ins(db, "INSERT INTO computer_owner(id, user_id, email, claimed_at) VALUES (1, ?, ?, ?)");
    ins.bind(1, userId.value);
    ins.bind(2, email);
    ins.bind(3, static_cast<std::int64_t>(now));
    ins.exec();
    return ClaimOutcome{Owner{userId, email, now}, true};
  });
}

bool release(store::Store& store, const ids::UserId& userId) {
  return store.write([&](SQLite::Database& db) {
    SQLite::Statement del(db, "DELETE FROM computer_owner WHERE id = 1 AND user_id = ?");
    del.bind(1, userId.value);
    // One deleted row means `userId` was the owner; zero means another owner or none.
    return del.exec() == 1;
  });
}

}  // namespace tavro::account
