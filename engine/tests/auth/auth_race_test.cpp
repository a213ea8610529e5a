#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "auth/pkce.h"
#include "auth/token_material.h"
#include "auth_service_fixture.h"

using namespace tavro::auth;
using fixture::refusal;
using fixture::Service;
using fixture::testPassword;
using nlohmann::json;

namespace {

// Runs `f(i)` on `n` threads released together.
void together(int n, const std::function<void(int)>& f) {
    std::barrier start(n);
    std::vector<std::thread> threads;
    for (int i = 0; i < n; ++i)
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            f(i);
        });
    for (auto& t : threads) t.join();
}

}  // namespace

TEST(AuthRaces, OneCodeOpensOneSessionAndParallelGuessesMeetTheCap) {
    Service s;
    s.auth.sendCode({{"email", "a@exemple.fr"}}, "t");
    const std::string code = s.code("a@exemple.fr");
    std::atomic<int> opened{0};
    together(8, [&](int) {
        if (refusal([&] {
                s.auth.verifyCode({{"email", "a@exemple.fr"}, {"token", code}, {"type", "email"}},
                                  "t");
            }) == "accepted")
            ++opened;
    });
    EXPECT_EQ(opened, 1);

    // Twenty wrong guesses at once: five are judged, the fifth ends the code, the rest find none.
    s.auth.records().putCode("b@exemple.fr", "email", oneTimeCodeHash("k", "email", "b", "x"),
                             s.clock.nowMs(), s.clock.nowMs() + 600'000);
    std::mutex m;
    std::multiset<std::optional<CodeVerdict>> verdicts;
    together(20, [&](int) {
        const auto v = s.auth.records().consumeCode("b@exemple.fr", "email",
                                                    oneTimeCodeHash("k", "email", "b", "y"),
                                                    s.clock.nowMs(), OneTimeCodePolicy{});
        std::lock_guard g(m);
        verdicts.insert(v);
    });
    EXPECT_EQ(verdicts.count(CodeVerdict::wrong), 4u);
    EXPECT_EQ(verdicts.count(CodeVerdict::exhausted), 1u);
    EXPECT_EQ(verdicts.count(std::nullopt), 15u);
}

TEST(AuthRaces, RefreshesOfOneTokenAtOnceShareOneSuccessorAndKeepTheSession) {
    Service s;
    s.auth.createUser("a@exemple.fr", testPassword);
    const json first = s.passwordSession("a@exemple.fr");
    std::mutex m;
    std::set<std::string> successors;
    std::set<std::string> refusals;
    together(8, [&](int) {
        try {
            const json next = s.auth.refresh({{"refresh_token", first["refresh_token"]}}, "t");
            std::lock_guard g(m);
            successors.insert(next["refresh_token"].get<std::string>());
        } catch (const AuthError& e) {
            std::lock_guard g(m);
            refusals.insert(e.code);
        }
    });
    EXPECT_TRUE(refusals.empty()) << *refusals.begin();
    ASSERT_EQ(successors.size(), 1u);
    const json later = s.auth.refresh({{"refresh_token", *successors.begin()}}, "t");
    EXPECT_TRUE(s.auth.verifyBearer(later["access_token"].get<std::string>()))
        << "the session lives on";
}

TEST(AuthRaces, TwoConsentsToOneFlowGiveOneLiveCodeOrAClearRefusal) {
    Service s;
    const std::string verifier = "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk";
    const std::string flow =
        s.auth.authorize("google", "tavro://auth/callback", pkceS256Challenge(verifier), "s256");
    std::mutex m;
    std::set<std::string> addresses;
    together(2, [&](int) {
        const std::string to = s.auth.consent(flow, "camille@exemple.fr", "Camille");
        std::lock_guard g(m);
        addresses.insert(to);
    });
    ASSERT_EQ(addresses.size(), 1u) << "both got the same return address";
    const std::string address = *addresses.begin();
    const std::string code = address.substr(address.find("code=") + 5);
    EXPECT_EQ(s.auth.consent(flow, "camille@exemple.fr", "Camille"), address)
        << "a later second click too";
    EXPECT_EQ(refusal([&] { s.auth.consent(flow, "autre@exemple.fr", "Autre"); }),
              "flow_state_already_used");
    EXPECT_FALSE(s.auth.records().userByEmail("autre@exemple.fr")) << "refused before any change";
    const json session =
        s.auth.exchangeCode({{"auth_code", code}, {"code_verifier", verifier}}, "t");
    EXPECT_EQ(session["user"]["email"], "camille@exemple.fr");
    EXPECT_EQ(refusal([&] { s.auth.consent(flow, "camille@exemple.fr", "Camille"); }),
              "flow_state_not_found")
        << "an exchanged flow is over";

    // A flow granted to one account is never handed to another.
    const std::string second =
        s.auth.authorize("google", "tavro://auth/callback", pkceS256Challenge(verifier), "s256");
    const UserRow a = s.auth.records().ensureUser("a@exemple.fr", s.clock.nowMs());
    const UserRow b = s.auth.records().ensureUser("b@exemple.fr", s.clock.nowMs());
    EXPECT_EQ(s.auth.records().grantFlow(second, a.id, sha256Hex("1")), a.id);
    EXPECT_EQ(s.auth.records().grantFlow(second, b.id, sha256Hex("2")), a.id);
    EXPECT_EQ(s.auth.records().grantFlow("missing", b.id, sha256Hex("3")), std::nullopt);
}
