#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "auth/auth_error.h"
#include "auth/auth_service.h"
#include "clock/clock.h"
#include "store/store.h"
#include "support/temp_dir.h"

namespace tavro::auth::fixture {

inline constexpr std::int64_t serviceStart = 1'800'000'000'000;
inline const std::string testPassword = "Tavro-essai-2026!";

// The auth service on a fresh data folder and a manual clock.
struct Service {
    TempDir dir;
    tavro::store::Store store{dir.path() / "tavro.db"};
    tavro::clock::ManualClock clock{serviceStart};
    AuthService auth{[this] {
                         AuthOptions o;
                         o.dataDir = dir.path();
                         o.publishableKey = "sb_publishable_test";
                         o.ownOrigin = "https://localhost:8443";
                         o.previewOrigins = {o.ownOrigin};
                         return o;
                     }(),
                     std::string(48, 'k'), store, clock};

    nlohmann::json passwordSession(const std::string& email) {
        return auth.passwordSignIn({{"email", email}, {"password", testPassword}}, "test");
    }
    Caller signIn(const std::string& email) {
        return auth.caller(passwordSession(email)["access_token"].get<std::string>());
    }
    std::string code(const std::string& email) {
        return auth.mailbox().latestCode(email, clock.nowMs()).value_or("");
    }
};

// The refusal's code, or "accepted".
template <typename F>
std::string refusal(F&& f) {
    try {
        f();
    } catch (const AuthError& e) {
        return e.code;
    }
    return "accepted";
}

}  // namespace tavro::auth::fixture
