/*
 * Measures what signing in and checking a bearer token cost: issuing and verifying a token alone,
 * hashing a password, and verifying a bearer through the whole service. The token benchmarks share
 * one constant signer and fixed times, so they touch no database. The service ones each build a
 * SignedIn, which creates a temporary store, a user and a session, then hands its bearer to the
 * timed loop. The last two are a pair: one goes through verifyBearer, the other verifies the token
 * and reads the session record explicitly.
 */
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "auth/access_token.h"
#include "auth/auth_service.h"
#include "auth/password.h"
#include "clock/clock.h"
#include "store/store.h"

using tavro::auth::AccessClaims;
using tavro::auth::AccessTokens;

namespace {

const AccessTokens tokens(std::string(48, 's'), "https://localhost:8443/auth/v1", 3600);

std::string sampleToken() {
    AccessClaims c;
    c.userId = "0b9f6c1e-3d6a-4f0e-9a63-2c4f1d7e8a10";
    c.sessionId = "5d1b2c3a-0000-4000-8000-000000000001";
    c.email = "camille@exemple.fr";
    c.signInMethod = "password";
    return tokens.issue(c, 1'800'000'000);
}

// Every service-mode request verifies its bearer token first.
void VerifyAccessToken(benchmark::State& state) {
    const std::string token = sampleToken();
    // Checked ten seconds after the issue time, both given in seconds rather than read from a
    // clock.
    for (auto _ : state) benchmark::DoNotOptimize(tokens.verify(token, 1'800'000'010));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(VerifyAccessToken);

void IssueAccessToken(benchmark::State& state) {
    // The rate includes filling in the claims, since sampleToken() builds them anew at each call.
    for (auto _ : state) benchmark::DoNotOptimize(sampleToken());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(IssueAccessToken);

// The deliberate cost of a password sign-in (Argon2id, interactive limits).
void HashPassword(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(tavro::auth::hashPassword("Tavro-essai-2026!"));
}
// A fixed count of five replaces the library's own choice of iterations, which keeps a
// deliberately slow hash from stretching the run.
BENCHMARK(HashPassword)->Unit(benchmark::kMillisecond)->Iterations(5);

// A bearer verified by the service: signature, then the session (remembered, or read from the
// database as every request did before). Compare the two rates.
struct SignedIn {
    // The order of these members matters: they are initialised as declared, so the directory
    // exists before the store opens its file in it, and the store and clock exist before the
    // service that receives them.
    std::filesystem::path dir;
    tavro::store::Store store;
    tavro::clock::ManualClock clock{1'800'000'000'000};
    tavro::auth::AuthService auth;
    std::string bearer;

    static std::filesystem::path freshDir() {
        std::string t = (std::filesystem::temp_directory_path() / "tavro-bench-XXXXXX").string();
        // mkdtemp rewrites the X's in place, hence the writable buffer; the path copies the result
        // before t is destroyed.
        return ::mkdtemp(t.data());
    }
    static tavro::auth::AuthOptions options(const std::filesystem::path& d) {
        tavro::auth::AuthOptions o;
        o.dataDir = d;
        o.ownOrigin = "https://localhost:8443";
        o.previewOrigins = {o.ownOrigin};
        return o;
    }
    SignedIn()
        : dir(freshDir()),
          store(dir / "tavro.db"),
          auth(options(dir), std::string(48, 'k'), store, clock) {
        // The user must exist before the sign-in below can give a bearer.
        auth.createUser("bench@exemple.fr", "Tavro-essai-2026!");
        bearer =
            auth.passwordSignIn({{"email", "bench@exemple.fr"}, {"password", "Tavro-essai-2026!"}},
                                "bench")["access_token"];
    }
    ~SignedIn() { std::filesystem::remove_all(dir); }
};

void VerifyBearerRemembered(benchmark::State& state) {
    SignedIn s;
    for (auto _ : state) benchmark::DoNotOptimize(s.auth.verifyBearer(s.bearer));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(VerifyBearerRemembered);

void VerifyBearerWithSessionRead(benchmark::State& state) {
    SignedIn s;
    // The session id is taken once, outside the loop. The clock counts milliseconds and the token
    // seconds, hence the division by 1000.
    const auto claims = s.auth.tokens().verify(s.bearer, s.clock.nowMs() / 1000).claims;
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.auth.tokens().verify(s.bearer, s.clock.nowMs() / 1000));
        benchmark::DoNotOptimize(s.auth.records().session(claims->sessionId));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(VerifyBearerWithSessionRead);

}  // namespace
