/*
 * Runs code sign-in, password changes, account deletion, provider authorization and signing-secret
 * creation against the real service classes on a manual clock. A typical test takes a code or
 * token from one call, moves the clock to the edge of a limit and presents it to the next call.
 * Refusals are compared as error codes, which the refusal helper gets from the lambda it is given.
 * State lives in temporary folders, so the tests share no accounts.
 */
#include "auth/auth_service.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "auth/auth_error.h"
#include "auth/signing_secret.h"
#include "auth_service_fixture.h"
#include "clock/clock.h"
#include "store/store.h"
#include "support/temp_dir.h"

using namespace tavro::auth;
using nlohmann::json;

using tavro::auth::fixture::refusal;
using tavro::auth::fixture::Service;
const std::string& password = tavro::auth::fixture::testPassword;
// Used by the provider test alone, which builds its own clock instead of taking the fixture's.
constexpr std::int64_t start = tavro::auth::fixture::serviceStart;

TEST(AuthService, CodesExpireAfterTenMinutesAndAreSpacedPerAddress) {
    Service s;
    // Sent in mixed case and looked up in lower case below, so the address must be normalised
    // before it keys the code or the spacing limit.
    s.auth.sendCode({{"email", "Camille@Exemple.fr"}}, "test");
    const auto code = s.auth.mailbox().latestCode("camille@exemple.fr", s.clock.nowMs());
    ASSERT_TRUE(code);
    EXPECT_EQ(refusal([&] {
                  s.auth.sendCode({{"email", "camille@exemple.fr"}}, "test");
              }),
              "over_email_send_rate_limit");

    s.clock.advance(10 * 60 * 1000);
    // Ten minutes is already too late: at exactly 600,000 ms the mailbox no longer offers the code
    // and verification refuses it.
    EXPECT_FALSE(s.auth.mailbox().latestCode("camille@exemple.fr", s.clock.nowMs()));
    EXPECT_EQ(refusal([&] {
                  s.auth.verifyCode(
                      {{"email", "camille@exemple.fr"}, {"token", *code}, {"type", "email"}},
                      "test");
              }),
              "otp_expired");

    // The spacing limit has lapsed within the ten minutes, so a second code can be sent.
    s.auth.sendCode({{"email", "camille@exemple.fr"}}, "test");
    const auto fresh = s.auth.mailbox().latestCode("camille@exemple.fr", s.clock.nowMs());
    ASSERT_TRUE(fresh);
    const json session = s.auth.verifyCode(
        {{"email", "camille@exemple.fr"}, {"token", *fresh}, {"type", "email"}}, "test");
    EXPECT_EQ(session["user"]["email"], "camille@exemple.fr");

    // The mailbox is private to this account of the computer.
    const auto folder = std::filesystem::status(s.dir.path() / "mailbox").permissions();
    // Masking with perms::all drops the set-id and sticky bits and leaves the nine rwx bits to
    // compare: 0700 for the folder, 0600 for each file in it.
    EXPECT_EQ(folder & std::filesystem::perms::all, std::filesystem::perms::owner_all);
    for (const auto& f : std::filesystem::directory_iterator(s.dir.path() / "mailbox"))
        EXPECT_EQ(f.status().permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(AuthService, APasswordChangeOnAnOldSignInNeedsAReauthenticationCode) {
    Service s;
    s.auth.createUser("a@exemple.fr", password);
    const json first =
        s.auth.passwordSignIn({{"email", "a@exemple.fr"}, {"password", password}}, "test");
    Caller c = s.auth.caller(first["access_token"].get<std::string>());
    const std::string next = "Nouveau-mot-2027?";
    // Both refusals come straight after the sign-in, when no reauthentication is due, so they show
    // the password rules themselves.
    EXPECT_EQ(refusal([&] { s.auth.updateUser(c, {{"password", password}}); }), "same_password");
    EXPECT_EQ(refusal([&] { s.auth.updateUser(c, {{"password", "court"}}); }), "weak_password");

    // A day later the session lives on through refreshes, but its sign-in is too old for a password
    // change.
    s.clock.advance(24 * 3600 * 1000 + 1);
    EXPECT_EQ(refusal([&] { s.auth.caller(first["access_token"].get<std::string>()); }), "bad_jwt")
        << "expired";
    // The refresh token outlives the access token. Renewal does not count as a new sign-in, which
    // is why the renewed caller is still refused below.
    const json renewed = s.auth.refresh({{"refresh_token", first["refresh_token"]}}, "test");
    c = s.auth.caller(renewed["access_token"].get<std::string>());
    EXPECT_EQ(refusal([&] {
                  s.auth.updateUser(c, {{"password", next}});
              }),
              "reauthentication_needed");

    // The code lands in the same mailbox as the sign-in codes and is handed back as the nonce.
    s.auth.reauthenticate(c);
    const auto nonce = s.auth.mailbox().latestCode("a@exemple.fr", s.clock.nowMs());
    ASSERT_TRUE(nonce);
    const json user = s.auth.updateUser(
        c, {{"password", next}, {"nonce", *nonce}, {"data", {{"tavro_password_set_at", "x"}}}});
    EXPECT_EQ(user["user_metadata"]["tavro_password_set_at"], "x");
    // The change must replace the stored password: the old one now fails and the new one signs in.
    EXPECT_EQ(
        refusal([&] {
            s.auth.passwordSignIn({{"email", "a@exemple.fr"}, {"password", password}}, "test");
        }),
        "invalid_credentials");
    EXPECT_NO_THROW(s.auth.passwordSignIn({{"email", "a@exemple.fr"}, {"password", next}}, "test"));
}

TEST(AuthService, DeletionNeedsAFreshProofAndErasesTheAccountAfterThirtyDays) {
    Service s;
    s.auth.createUser("a@exemple.fr", password);
    Caller c = s.signIn("a@exemple.fr");
    std::string erased;
    // The callback writes to a local through a reference, so erased has to outlive the eraseDue
    // calls.
    s.auth.onErase([&](const std::string& id) { erased = id; });

    // One millisecond past ten minutes makes the sign-in too old to serve as proof.
    s.clock.advance(10 * 60 * 1000 + 1);
    EXPECT_EQ(refusal([&] { s.auth.deletionAction(c, {{"action", "request"}}); }), "proof_needed");
    // The proof is stale here too, yet the answer is validation_failed: an unknown action is
    // rejected before the age of the sign-in counts.
    EXPECT_EQ(refusal([&] {
                  s.auth.deletionAction(c, {{"action", "erase"}});
              }),
              "validation_failed");

    c = s.signIn("a@exemple.fr");
    const json asked = s.auth.deletionAction(c, {{"action", "request"}});
    EXPECT_EQ(asked["eraseAfter"], "2027-02-14T08:10:00.001Z");  // 30 days after the request
    // A newly issued token has a good signature and expiry, so the refusal must come from the
    // ended session. The clock gives milliseconds and issue takes seconds, hence the division.
    AccessClaims stale;
    stale.userId = c.user.id;
    stale.sessionId = c.session.id;
    EXPECT_FALSE(s.auth.verifyBearer(s.auth.tokens().issue(stale, s.clock.nowMs() / 1000)))
        << "the session ended with the request";

    // 30LL forces 64-bit arithmetic, since 30 times 86,400,000 is 2,592,000,000 and exceeds a
    // 32-bit int. One millisecond early nothing is due; at the exact instant one account is
    // erased.
    s.clock.advance(30LL * 86400000 - 1);
    EXPECT_EQ(s.auth.eraseDue(), 0);
    s.clock.advance(1);
    EXPECT_EQ(s.auth.eraseDue(), 1);
    EXPECT_EQ(erased, c.user.id);
    EXPECT_FALSE(s.auth.records().userByEmail("a@exemple.fr"));
}

TEST(AuthService, ASwitchedOffProviderIsSaidInTheSettingsAndRefused) {
    // Built by hand instead of with Service, so that the disabled provider is in the options
    // before the service is constructed.
    TempDir dir;
    tavro::store::Store store{dir.path() / "tavro.db"};
    tavro::clock::ManualClock clock{start};
    AuthOptions o;
    o.dataDir = dir.path();
    o.ownOrigin = "https://localhost:8443";
    o.previewOrigins = {o.ownOrigin};
    o.disabledProviders = {"apple"};
    AuthService auth(o, std::string(48, 'k'), store, clock);
    EXPECT_EQ(auth.settings()["external"]["apple"], false);
    EXPECT_EQ(auth.settings()["external"]["google"], true);
    const std::string challenge = "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM";
    // The last call of this test is accepted with the same challenge, so each refusal comes from
    // the one argument that differs: provider, method or return address.
    EXPECT_EQ(refusal([&] { auth.authorize("apple", "tavro://auth/callback", challenge, "s256"); }),
              "provider_disabled");
    EXPECT_EQ(
        refusal([&] { auth.authorize("google", "tavro://auth/callback", challenge, "plain"); }),
        "validation_failed");
    EXPECT_EQ(
        refusal([&] { auth.authorize("google", "https://ailleurs.example/", challenge, "s256"); }),
        "validation_failed");
    EXPECT_EQ(
        refusal([&] { auth.authorize("google", "tavro://auth/callback", challenge, "s256"); }),
        "accepted");
}

TEST(SigningSecret, IsMadeOnceRandomAndPrivate) {
    TempDir a, b;
    // Loading twice from one folder must give the same secret, or tokens signed before a restart
    // would stop verifying. Another folder gets its own.
    const std::string first = loadOrCreateSigningSecret(a.path());
    EXPECT_GE(first.size(), 32u);
    EXPECT_EQ(loadOrCreateSigningSecret(a.path()), first);
    EXPECT_NE(loadOrCreateSigningSecret(b.path()), first);
    const auto mode = std::filesystem::status(a.path() / "auth" / "signing-secret").permissions();
    EXPECT_EQ(mode & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(SigningSecret, ALeftoverOfACrashedFirstStartIsReplacedAndAWholeSecretKept) {
    namespace fs = std::filesystem;
    // The newline case has 32 bytes on disk but 31 usable ones, so the line end must not count
    // towards the length. The 64-byte secret is long enough and is kept.
    const struct {
        const char* name;
        std::string content;
        bool replaced;
    } cases[] = {
        {"empty", "", true},
        {"cut short", "abc", true},
        {"31 bytes and a newline", std::string(31, 'x') + "\n", true},
        {"whole", std::string(64, 'x'), false},
    };
    for (const auto& c : cases) {
        TempDir dir;
        fs::create_directories(dir.path() / "auth");
        const fs::path file = dir.path() / "auth" / "signing-secret";
        // The temporary stream closes at the end of this statement, so the content is written out
        // before the load reads it.
        std::ofstream(file, std::ios::binary) << c.content;
        const std::string secret = loadOrCreateSigningSecret(dir.path());
        EXPECT_GE(secret.size(), 32u) << c.name;
        EXPECT_EQ(secret != c.content, c.replaced) << c.name;
        EXPECT_EQ(loadOrCreateSigningSecret(dir.path()), secret) << c.name << ": kept from then on";
        // Holds for the kept secret too, although ofstream created that file with the default
        // mode, so loading has to tighten the permissions.
        EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write)
            << c.name;
        for (const auto& f : fs::directory_iterator(dir.path() / "auth"))
            EXPECT_EQ(f.path().filename(), "signing-secret") << c.name << ": no temporary left";
    }
}
