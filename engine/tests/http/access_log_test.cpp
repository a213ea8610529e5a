/*
 * Starts a real engine process, sends it four requests, three of them with secrets in a query,
 * header or body, and searches the log file afterwards.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/engine_process.h"
#include "support/temp_dir.h"

// One line per request; never a body, a token, or the query of a sensitive route.
TEST(AccessLog, WritesOneLinePerRequestWithoutSecrets) {
    TempDir dir;
    const auto log = dir.path() / "engine.log";
    {
        // Lives in its own block, so the engine is gone before its log is read.
        EngineProcess engine(dir.path() / "data", {}, log);
        ASSERT_TRUE(engine.ready());
        auto c = engine.client();
        c->Get("/api/candles?coin=BTC&interval=1h&limit=2", {{"Sec-Fetch-Site", "same-origin"}});
        c->Post("/auth/v1/token?grant_type=password&hint=query-secret",
                {{"Authorization", "Bearer header-secret-token"}, {"apikey", "key-secret"}},
                R"({"email":"x@example.fr","password":"body-secret-pass"})", "application/json");
        c->Post("/api/account/claim", {{"Sec-Fetch-Site", "same-origin"}},
                R"({"userId":"body-secret"})", "application/json");
        c->Get("/api/nope?q=unrouted-secret");
    }
    std::ifstream in(log);
    std::stringstream all;
    all << in.rdbuf();
    const auto text = all.str();
    std::size_t lines = 0;
    // Each request line holds the word http between spaces; stepping on by one finds the next.
    for (std::size_t at = 0; (at = text.find(" http ", at)) != std::string::npos; ++at) ++lines;
    // The readiness probes count too: at least one health line before our four.
    EXPECT_GE(lines, 5u) << text;
    EXPECT_NE(text.find("GET /api/candles?coin=BTC&interval=1h&limit=2 200"), std::string::npos)
        << text;
    // The space after the path shows that the query was cut, where the candles line above keeps
    // its own.
    EXPECT_NE(text.find("POST /auth/v1/token "), std::string::npos) << text;
    EXPECT_NE(text.find("POST /api/account/claim 422"), std::string::npos) << text;
    // body-secret also matches inside body-secret-pass, so one entry covers both bodies.
    for (const char* secret : {"query-secret", "header-secret-token", "key-secret", "body-secret",
                               "unrouted-secret", "x@example.fr"})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
}
