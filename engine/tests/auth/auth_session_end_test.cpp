/*
 * Checks that an access token stops verifying when its session ends, even though successful
 * verifications are cached. One test runs a table of endings through the service and expects
 * refusal at once. The other ends a session directly in the records and expects the cache to
 * answer until its lifetime is over.
 */
#include <gtest/gtest.h>

#include "auth_service_fixture.h"

using namespace tavro::auth;
using fixture::Service;
using fixture::testPassword;
using nlohmann::json;

// Verified sessions are remembered for a few seconds, yet every way of ending a session refuses
// its access token on the very next request.
TEST(AuthSessionEnd, AnEndedSessionsTokenFailsOnTheNextRequest) {
    const struct {
        const char* name;
        // Receives the session under test; endings that need another session sign in again
        // themselves.
        std::function<void(Service&, const json& session)> end;
    } cases[] = {
        {"local sign-out",
         [](Service& s, const json& session) {
             s.auth.signOut(s.auth.caller(session["access_token"].get<std::string>()), "local");
         }},
        {"global sign-out from another session",
         [](Service& s, const json&) { s.auth.signOut(s.signIn("a@exemple.fr"), "global"); }},
        {"deletion request",
         [](Service& s, const json&) {
             s.auth.deletionAction(s.signIn("a@exemple.fr"), {{"action", "request"}});
         }},
        {"refresh token replayed",
         [](Service& s, const json& session) {
             s.auth.refresh({{"refresh_token", session["refresh_token"]}}, "t");
             // The pause must exceed the reuse interval, or the second use would get the live
             // successor instead of ending the session.
             s.clock.advance(11'000);
             // The refusal is expected and swallowed, as the bearer check after the callback gives
             // the verdict.
             try {
                 s.auth.refresh({{"refresh_token", session["refresh_token"]}}, "t");
             } catch (const AuthError&) {
             }
         }},
    };
    for (const auto& c : cases) {
        Service s;
        s.auth.createUser("a@exemple.fr", testPassword);
        const json session = s.passwordSession("a@exemple.fr");
        const std::string bearer = session["access_token"].get<std::string>();
        // The first call fills the cache, and the second confirms an entry is in use when the
        // session ends.
        ASSERT_TRUE(s.auth.verifyBearer(bearer)) << c.name;
        ASSERT_TRUE(s.auth.verifyBearer(bearer)) << c.name << ": now remembered";
        c.end(s, session);
        EXPECT_FALSE(s.auth.verifyBearer(bearer)) << c.name;
    }
}

TEST(AuthSessionEnd, ARememberedSessionIsCheckedAgainAfterAFewSeconds) {
    Service s;
    s.auth.createUser("a@exemple.fr", testPassword);
    const json session = s.passwordSession("a@exemple.fr");
    const std::string bearer = session["access_token"].get<std::string>();
    ASSERT_TRUE(s.auth.verifyBearer(bearer));
    // Ended behind the service's back (another process on the same data folder).
    const std::string id = s.auth.caller(bearer).session.id;
    s.auth.records().endSession(id);
    EXPECT_TRUE(s.auth.verifyBearer(bearer)) << "still remembered";
    // Exactly the lifetime is enough to retire the entry, so the next call sees the ended session.
    s.clock.advance(SessionCache::lifetimeMs);
    EXPECT_FALSE(s.auth.verifyBearer(bearer));

    // Never past the token's own expiry.
    const json fresh = s.passwordSession("a@exemple.fr");
    const std::string second = fresh["access_token"].get<std::string>();
    // With an expires_in of 3600 this moves 3,599,000 ms on, one second before expiry. The entry
    // cached there is only a second old when the token expires and must not prolong it.
    s.clock.advance(fresh["expires_in"].get<std::int64_t>() * 1000 - 1000);
    ASSERT_TRUE(s.auth.verifyBearer(second));
    s.clock.advance(1000);
    EXPECT_FALSE(s.auth.verifyBearer(second));
}
