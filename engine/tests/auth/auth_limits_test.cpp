#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "auth/password.h"
#include "auth/user_metadata.h"
#include "auth_service_fixture.h"

using namespace tavro::auth;
using fixture::refusal;
using fixture::Service;
using fixture::testPassword;
using nlohmann::json;

namespace {

json nested(int depth) {
    json j = "fond";
    for (int i = 0; i < depth; ++i) j = json{{"n", j}};
    return j;
}

}  // namespace

// What a request body may hold, field by field, at every entry point: a wrong type or an
// unbounded record is a clear refusal, never a 500 nor a record that breaks later sign-ins.
TEST(AuthLimits, RequestBodiesAreReadByTypeAndMetadataIsBounded) {
    Service s;
    s.auth.createUser("a@exemple.fr", testPassword);
    const Caller c = s.signIn("a@exemple.fr");
    const json big = {{"notes", std::string(userMetadataMaxBytes, 'x')}};
    const struct {
        const char* name;
        std::function<void()> call;
        int status;  // 0: accepted
    } cases[] = {
        {"code, e-mail not a text",
         [&] {
             s.auth.sendCode({{"email", 5}}, "t");
         },
         400},
        {"code, create_user not a flag",
         [&] {
             s.auth.sendCode({{"email", "n@exemple.fr"}, {"create_user", "non"}}, "t");
         },
         400},
        {"code, data not an object",
         [&] {
             s.auth.sendCode({{"email", "n@exemple.fr"}, {"data", json::array()}}, "t");
         },
         400},
        {"code, data too deep",
         [&] {
             s.auth.sendCode({{"email", "n@exemple.fr"}, {"data", nested(12)}}, "t");
         },
         422},
        {"code, data too large",
         [&] {
             s.auth.sendCode({{"email", "n@exemple.fr"}, {"data", big}}, "t");
         },
         422},
        {"password sign-in, password not a text",
         [&] {
             s.auth.passwordSignIn({{"email", "a@exemple.fr"}, {"password", json::array()}}, "t");
         },
         400},
        {"refresh, token not a text",
         [&] {
             s.auth.refresh({{"refresh_token", true}}, "t");
         },
         400},
        {"update, password not a text",
         [&] {
             s.auth.updateUser(c, {{"password", 12}});
         },
         400},
        {"update, data not an object",
         [&] {
             s.auth.updateUser(c, {{"data", "x"}});
         },
         400},
        {"update, data too deep",
         [&] {
             s.auth.updateUser(c, {{"data", nested(9)}});
         },
         422},
        {"update, data too large",
         [&] {
             s.auth.updateUser(c, {{"data", big}});
         },
         422},
        {"update, data eight levels deep",
         [&] {
             s.auth.updateUser(c, {{"data", {{"k", nested(7)}}}});
         },
         0},
        {"deletion, action not a text",
         [&] {
             s.auth.deletionAction(c, {{"action", 1}});
         },
         400},
    };
    for (const auto& t : cases) {
        int status = 0;
        std::string message;
        try {
            t.call();
        } catch (const AuthError& e) {
            status = e.status;
            message = e.what();
        }
        EXPECT_EQ(status, t.status) << t.name << ": " << message;
        if (t.status != 0) {
            EXPECT_TRUE(message.find("Le champ") == 0 || message.find("Les données") == 0)
                << t.name << ": the refusal is said in French: " << message;
        }
    }
    // A large record grown key by key is refused once it passes the bound.
    s.auth.updateUser(c, {{"data", {{"a", std::string(userMetadataMaxBytes / 2, 'a')}}}});
    EXPECT_EQ(refusal([&] {
                  s.auth.updateUser(
                      s.signIn("a@exemple.fr"),
                      {{"data", {{"b", std::string(userMetadataMaxBytes / 2, 'b')}}}});
              }),
              "validation_failed");
    // However large the record, the access token stays small.
    EXPECT_LT(s.passwordSession("a@exemple.fr")["access_token"].get<std::string>().size(), 600u);
}

// Someone asking a code for another person's address sets nothing on that person's account.
TEST(AuthLimits, SignUpDataSticksOnlyWithTheCodeItCameWith) {
    Service s;
    s.auth.sendCode({{"email", "victime@exemple.fr"}, {"data", {{"full_name", "Intrus"}}}}, "t");
    EXPECT_FALSE(s.auth.records().userByEmail("victime@exemple.fr"))
        << "no account before the code";

    // The owner asks their own code later and verifies it: the intruder's data is gone.
    s.clock.advance(61'000);
    s.auth.sendCode({{"email", "victime@exemple.fr"}}, "t");
    json session = s.auth.verifyCode({{"email", "victime@exemple.fr"},
                                      {"token", s.code("victime@exemple.fr")},
                                      {"type", "email"}},
                                     "t");
    EXPECT_EQ(session["user"]["user_metadata"], json::object());

    // A person signing up for themselves keeps what they sent with their code.
    s.auth.sendCode({{"email", "camille@exemple.fr"}, {"data", {{"full_name", "Camille"}}}}, "t");
    session = s.auth.verifyCode({{"email", "camille@exemple.fr"},
                                 {"token", s.code("camille@exemple.fr")},
                                 {"type", "email"}},
                                "t");
    EXPECT_EQ(session["user"]["user_metadata"]["full_name"], "Camille");

    // An account left unconfirmed by an earlier engine drops what an unverified request put on it.
    const UserRow old = s.auth.records().createUser("ancien@exemple.fr", s.clock.nowMs());
    s.auth.records().updateUser(old.id, std::nullopt, json{{"full_name", "Intrus"}},
                                s.clock.nowMs());
    s.auth.sendCode({{"email", "ancien@exemple.fr"}}, "t");
    session = s.auth.verifyCode(
        {{"email", "ancien@exemple.fr"}, {"token", s.code("ancien@exemple.fr")}, {"type", "email"}},
        "t");
    EXPECT_EQ(session["user"]["id"], old.id);
    EXPECT_EQ(session["user"]["user_metadata"], json::object());
}

// Limits per address and per session, and a Retry-After that a patient client can trust.
TEST(AuthLimits, LimitsArePerAddressOrSessionAndTheirWaitIsTrue) {
    Service s;
    s.auth.createUser("a@exemple.fr", testPassword);
    s.auth.createUser("b@exemple.fr", testPassword);
    const auto wrong = [&](const std::string& email) {
        s.auth.passwordSignIn({{"email", email}, {"password", "Pas-le-bon-1!"}}, "t");
    };
    const auto waitOf = [](auto&& f) -> std::int64_t {
        try {
            f();
        } catch (const AuthError& e) {
            return e.status == 429 ? e.retryAfterSeconds : -1;
        }
        return -1;
    };

    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(refusal([&] { wrong("a@exemple.fr"); }), "invalid_credentials");
    s.clock.advance(30'000);
    const std::int64_t wait = waitOf([&] { s.passwordSession("a@exemple.fr"); });
    EXPECT_EQ(wait, 270) << "the first of the ten failures leaves the five-minute window then";
    EXPECT_NO_THROW(s.passwordSession("b@exemple.fr")) << "another address is not locked out";
    s.clock.advance((wait - 1) * 1000);
    EXPECT_GT(waitOf([&] { s.passwordSession("a@exemple.fr"); }), 0);
    s.clock.advance(1000);
    EXPECT_NO_THROW(s.passwordSession("a@exemple.fr")) << "served after the wait it was told";

    // Codes: one a minute per address, and the wait said in the text is the header's.
    s.auth.sendCode({{"email", "a@exemple.fr"}}, "t");
    s.clock.advance(20'000);
    try {
        s.auth.sendCode({{"email", "a@exemple.fr"}}, "t");
        ADD_FAILURE() << "a second code within the minute";
    } catch (const AuthError& e) {
        EXPECT_EQ(e.status, 429);
        EXPECT_EQ(e.retryAfterSeconds, 40);
        EXPECT_NE(std::string(e.what()).find("after 40 seconds"), std::string::npos) << e.what();
    }
    EXPECT_NO_THROW(s.auth.sendCode({{"email", "b@exemple.fr"}}, "t"));
    s.clock.advance(40'000);
    EXPECT_NO_THROW(s.auth.sendCode({{"email", "a@exemple.fr"}}, "t"));

    // Refreshes: thirty a minute for one session, whatever its tokens; other sessions go on.
    json session = s.passwordSession("a@exemple.fr");
    const json other = s.passwordSession("b@exemple.fr");
    for (int i = 0; i < 30; ++i) {
        session = s.auth.refresh({{"refresh_token", session["refresh_token"]}}, "t");
        s.clock.advance(1000);
    }
    const std::int64_t refreshWait = waitOf([&] {
        s.auth.refresh({{"refresh_token", session["refresh_token"]}}, "t");
    });
    EXPECT_EQ(refreshWait, 30);
    EXPECT_NO_THROW(s.auth.refresh({{"refresh_token", other["refresh_token"]}}, "t"));
    s.clock.advance(refreshWait * 1000);
    EXPECT_NO_THROW(s.auth.refresh({{"refresh_token", session["refresh_token"]}}, "t"));
}

// A refusal takes as long for an unknown address as for a known one, and however many sign-ins
// come at once, only a few Argon2id hashes (64 MiB each) run together.
TEST(AuthLimits, PasswordChecksTakeTheSameTimeAndAreBoundedInNumber) {
    Service s;
    s.auth.createUser("a@exemple.fr", testPassword);
    const auto median = [&](const std::string& email) {
        std::vector<double> ms;
        for (int i = 0; i < 3; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            refusal([&] {
                s.auth.passwordSignIn({{"email", email}, {"password", "Pas-le-bon-1!"}}, "t");
            });
            ms.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                    .count());
        }
        std::sort(ms.begin(), ms.end());
        return ms[1];
    };
    median("inconnu@exemple.fr");  // makes the stand-in hash once
    const double known = median("a@exemple.fr");
    const double unknown = median("inconnu@exemple.fr");
    EXPECT_GT(unknown, known * 0.5) << known << " ms against " << unknown << " ms";
    EXPECT_GT(known, unknown * 0.5) << known << " ms against " << unknown << " ms";

    std::vector<std::thread> crowd;
    for (int i = 0; i < 12; ++i)
        crowd.emplace_back([&, i] {
            refusal([&] {
                s.auth.passwordSignIn(
                    {{"email", "p" + std::to_string(i) + "@exemple.fr"}, {"password", "x"}}, "t");
            });
        });
    for (auto& t : crowd) t.join();
    EXPECT_LE(passwordHashesPeak(), concurrentPasswordHashes);
    EXPECT_GE(passwordHashesPeak(), 1);
}
