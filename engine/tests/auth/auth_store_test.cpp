/*
 * Exercises the account records directly on a temporary database: refresh token rotation, deletion
 * requests and erasure. Time is an argument of the calls, so the tests pick instants on either
 * side of a limit, not always in rising order. A sign-in is given the hash of a refresh token,
 * while refresh takes the plain token and a function that derives its successor.
 */
#include "auth/auth_store.h"

#include <gtest/gtest.h>

#include "auth/refresh_rotation.h"
#include "auth/token_material.h"
#include "store/store.h"
#include "support/temp_dir.h"

using namespace tavro::auth;
using Kind = RefreshOutcome::Kind;

namespace {
// Member order matters: the folder must exist before the store opens a file in it, and records is
// built on the store. Destruction runs the other way round.
struct Fixture {
    TempDir dir;
    tavro::store::Store store{dir.path() / "tavro.db"};
    AuthStore records{store};
};
}  // namespace

TEST(RefreshRotation, RotatesGivesARaceTheSameSuccessorAndEndsTheSessionOnReplay) {
    Fixture f;
    // The successor follows from the key and the old token, so deriving it from A again gives the
    // same B.
    const auto next = [](const std::string& t) { return refreshSuccessor("k", t); };
    const UserRow u = f.records.createUser("a@b.fr", 1000);
    const SessionRow s = f.records.signIn(u.id, "email", {}, "password", sha256Hex("A"), 1000);

    // A is revoked at 2000 and the reuse interval counts from there: at 2000 plus the interval A
    // is still accepted, one millisecond later it is a replay.
    auto r = f.records.refresh("A", next, 2000, refreshReuseIntervalMs);
    ASSERT_EQ(r.kind, Kind::rotated);
    EXPECT_EQ(r.session->id, s.id);
    const std::string b = r.refreshToken;
    EXPECT_EQ(b, next("A"));

    // A second tab presents A moments later: it gets the same live token, and B stays live.
    r = f.records.refresh("A", next, 2000 + refreshReuseIntervalMs, refreshReuseIntervalMs);
    ASSERT_EQ(r.kind, Kind::rotated);
    EXPECT_EQ(r.refreshToken, b);
    r = f.records.refresh(b, next, 2500, refreshReuseIntervalMs);
    ASSERT_EQ(r.kind, Kind::rotated);
    const std::string c = r.refreshToken;
    EXPECT_NE(c, b);
    // A, still within its interval, follows the chain to the live token.
    r = f.records.refresh("A", next, 2600, refreshReuseIntervalMs);
    ASSERT_EQ(r.kind, Kind::rotated);
    EXPECT_EQ(r.refreshToken, c);

    // Past the interval, A is a replay: the session ends and nothing of it works any more.
    r = f.records.refresh("A", next, 2000 + refreshReuseIntervalMs + 1, refreshReuseIntervalMs);
    EXPECT_EQ(r.kind, Kind::replayed);
    EXPECT_EQ(r.sessionId, s.id);
    EXPECT_FALSE(f.records.session(s.id));
    // C was the live token until the replay, so the chain dies with its session. A token that
    // never existed gets the same answer.
    EXPECT_EQ(f.records.refresh(c, next, 3000, refreshReuseIntervalMs).kind, Kind::notFound);
    EXPECT_EQ(f.records.refresh("never", next, 3000, refreshReuseIntervalMs).kind, Kind::notFound);
}

TEST(RefreshRotation, JudgesByTheAgeOfTheRevocation) {
    EXPECT_EQ(judgeRefresh(std::nullopt, 5000), RefreshVerdict::rotate);
    EXPECT_EQ(judgeRefresh(5000, 5000 + refreshReuseIntervalMs), RefreshVerdict::rotateLive);
    EXPECT_EQ(judgeRefresh(5000, 5000 + refreshReuseIntervalMs + 1), RefreshVerdict::replay);
    // The age is 4000 - 5000 = -1000 here, which a bare upper limit would take for a recent
    // revocation.
    EXPECT_EQ(judgeRefresh(5000, 4000), RefreshVerdict::replay)
        << "a revocation in the future is not trusted";
}

TEST(AccountDeletion, EndsSessionsAndASignInCancelsItReportedOnce) {
    Fixture f;
    const UserRow u = f.records.createUser("a@b.fr", 1000);
    const SessionRow s = f.records.signIn(u.id, "email", {}, "otp", sha256Hex("A"), 1000);
    f.records.requestDeletion(u.id, 2000, 2000 + 30LL * 86400000);
    EXPECT_FALSE(f.records.session(s.id)) << "signed out everywhere at once";
    // Due at 2,592,002,000, the request time plus 30 days, and not one millisecond before.
    EXPECT_TRUE(f.records.usersDueForErasure(2000 + 30LL * 86400000).size() == 1);
    EXPECT_TRUE(f.records.usersDueForErasure(1999 + 30LL * 86400000).empty());

    f.records.signIn(u.id, "email", {}, "password", sha256Hex("B"), 5000);
    // Asked at 90 days, long after the old due time, so an empty list shows that the sign-in
    // cancelled the request.
    EXPECT_TRUE(f.records.usersDueForErasure(3LL * 30 * 86400000).empty());
    // Taking returns the time of the cancelled request and clears it, so the second call has
    // nothing to report.
    EXPECT_EQ(f.records.takeCancelledDeletion(u.id), 2000);
    EXPECT_EQ(f.records.takeCancelledDeletion(u.id), std::nullopt);
}

TEST(AccountDeletion, ErasureLeavesNothingOfTheUser) {
    Fixture f;
    const UserRow u = f.records.createUser("a@b.fr", 1000);
    const UserRow other = f.records.createUser("c@d.fr", 1000);
    f.records.signIn(u.id, "google", {}, "oauth", sha256Hex("A"), 1000);
    // Codes are keyed by address and objects by bucket and path, so erasure has to reach beyond
    // the user's own row.
    f.records.putCode("a@b.fr", "email", "h", 1000, 9000);
    f.records.putObject("avatars", u.id + "/avatar.jpg",
                        StoredObject{u.id, "image/jpeg", "60", "\xff\xd8\xff", 1000});
    f.records.requestDeletion(u.id, 2000, 3000);
    f.records.eraseUser(u.id);
    EXPECT_FALSE(f.records.userById(u.id));
    EXPECT_FALSE(f.records.userByEmail("a@b.fr"));
    EXPECT_TRUE(f.records.identities(u.id).empty());
    EXPECT_FALSE(f.records.code("a@b.fr", "email"));
    EXPECT_FALSE(f.records.object("avatars", u.id + "/avatar.jpg"));
    // The second account guards against an erasure that deletes too much.
    EXPECT_TRUE(f.records.userById(other.id));
}
