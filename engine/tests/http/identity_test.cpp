/*
 * Checks whom a call acts for when it carries a bearer token. Two users are created with the
 * engine's command line tool in the data folder of a running engine, sign in over HTTP, and then
 * claim and release the computer with their own tokens. Some bodies name the other user on
 * purpose, to show that the token decides.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/engine_process.h"
#include "support/temp_dir.h"

using nlohmann::json;

namespace {

struct Account {
    std::string id;
    std::string token;
};

// A real user made with the engine's tool, signed in through the auth stand-in.
Account signIn(const EngineProcess& engine, const std::filesystem::path& data,
               const std::string& email) {
    // A second process adds the user to the folder the engine is already running on, so the engine
    // must find the new account without a restart.
    const auto made =
        EngineProcess::run({"--data-dir", data.string(), "--log-level", "error", "user", "create",
                            "--email", email, "--password", "Mot-de-passe-solide-42"});
    EXPECT_EQ(made.code, 0) << made.err;
    const auto r = engine.client()->Post(
        "/auth/v1/token?grant_type=password", {{"apikey", TAVRO_TEST_PUBLISHABLE_KEY}},
        json{{"email", email}, {"password", "Mot-de-passe-solide-42"}}.dump(), "application/json");
    EXPECT_TRUE(r && r->status == 200) << (r ? r->body : "no answer");
    const auto body = json::parse(r->body);
    return {body["user"]["id"], body["access_token"]};
}

}  // namespace

// Service mode: each call acts for its token's user only; poste mode acts for the owner.
TEST(Identity, TokensActForTheirOwnUserOnly) {
    TempDir dir;
    const auto data = dir.path() / "data";
    EngineProcess engine(data);
    ASSERT_TRUE(engine.ready());
    const auto alice = signIn(engine, data, "alice@example.fr");
    const auto bob = signIn(engine, data, "bob@example.fr");
    ASSERT_FALSE(alice.token.empty());
    const auto as = [](const Account& a) {
        return httplib::Headers{{"Authorization", "Bearer " + a.token}};
    };
    const auto post = [&](const std::string& path, const httplib::Headers& h, const json& body) {
        return engine.client()->Post(path.c_str(), h, body.dump(), "application/json");
    };

    EXPECT_EQ(engine.client()->Get("/api/markets", as(alice))->status, 200);
    auto tampered = alice.token;
    // Replaces the middle character by one that surely differs: A becomes B, anything else becomes
    // A. The length stays the same, so only the content is wrong.
    tampered[tampered.size() / 2] = tampered[tampered.size() / 2] == 'A' ? 'B' : 'A';
    EXPECT_EQ(
        engine.client()->Get("/api/markets", {{"Authorization", "Bearer " + tampered}})->status,
        401);

    // Alice claims the computer; Bob can neither claim nor free it, even naming Alice.
    auto r = post("/api/account/claim", as(alice),
                  {{"userId", alice.id}, {"email", "alice@example.fr"}});
    ASSERT_EQ(r->status, 200) << r->body;
    EXPECT_EQ(
        post("/api/account/claim", as(bob), {{"userId", alice.id}, {"email", "alice@example.fr"}})
            ->status,
        403);
    // Naming another user gives 403, while a release in one's own name is let through and merely
    // reports false when one is not the owner.
    EXPECT_EQ(post("/api/account/release", as(bob), {{"userId", alice.id}})->status, 403);
    EXPECT_EQ(
        json::parse(post("/api/account/release", as(bob), {{"userId", bob.id}})->body)["released"],
        false);
    // Token and body agree this time, so the refusal is a 409 about the present owner instead of a
    // 403.
    r = post("/api/account/claim", as(bob), {{"userId", bob.id}, {"email", "bob@example.fr"}});
    EXPECT_EQ(r->status, 409);
    EXPECT_EQ(json::parse(r->body)["ownerEmail"], "alice@example.fr");
    EXPECT_EQ(
        json::parse(
            post("/api/account/release", as(alice), {{"userId", alice.id}})->body)["released"],
        true);
}
