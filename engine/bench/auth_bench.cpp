#include <benchmark/benchmark.h>

#include "auth/access_token.h"
#include "auth/password.h"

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
    for (auto _ : state) benchmark::DoNotOptimize(tokens.verify(token, 1'800'000'010));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(VerifyAccessToken);

void IssueAccessToken(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(sampleToken());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(IssueAccessToken);

// The deliberate cost of a password sign-in (Argon2id, interactive limits).
void HashPassword(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(tavro::auth::hashPassword("Tavro-essai-2026!"));
}
BENCHMARK(HashPassword)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
