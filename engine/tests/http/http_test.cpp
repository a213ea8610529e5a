/*
 * Runs the engine as a separate process and checks it from outside: status codes, headers and
 * bodies over HTTPS, and exit codes and messages when it refuses to start. The EngineHttp tests
 * share one running engine and one temp folder, so what a test changes there, such as the account
 * that claimed the computer, lasts into the next test unless it is undone. The EngineProgram and
 * EngineClock tests start processes of their own on their own folders, because they need special
 * options or a process that ends.
 */
#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>

#include "support/engine_process.h"
#include "support/temp_dir.h"

using nlohmann::json;

namespace {

const std::string kUserA = "0b7c6b6e-1f1d-4c55-9a57-0e8c3e3d4b21";
const std::string kUserB = "5d1e2f3a-4b5c-4d6e-8f70-8192a3b4c5d6";

// One engine for the whole suite: a temp data folder and a small built interface as web root.
class EngineHttp : public ::testing::Test {
  protected:
    // Each stream is a temporary, closed at the end of its statement, so the files are complete
    // before the engine starts.
    static void SetUpTestSuite() {
        dir = new TempDir();
        const auto web = dir->path() / "web";
        std::filesystem::create_directories(web / "assets");
        std::ofstream(web / "index.html") << "<!doctype html><title>Tavro</title>";
        std::ofstream(web / "assets/app-1a2b.js") << "console.log(1)";
        // Lies next to web, one level above the web root, where the climbing paths of the preview
        // test would find it if the engine let them out.
        std::ofstream(dir->path() / "secret.txt") << "not for clients";
        engine = new EngineProcess(dir->path() / "data", {"--web-root", web.string()});
        ASSERT_TRUE(engine->ready());
    }
    // The engine goes first, since its data folder is inside dir.
    static void TearDownTestSuite() {
        delete engine;
        delete dir;
    }

    // A method other than GET, POST or DELETE is sent as OPTIONS, and body counts for POST only.
    // The result is empty when no HTTP answer came, which is different from an error status.
    static httplib::Result send(const std::string& method, const std::string& path,
                                httplib::Headers headers, const std::string& body = "") {
        auto c = engine->client();
        if (method == "GET") return c->Get(path.c_str(), headers);
        if (method == "POST") return c->Post(path.c_str(), headers, body, "application/json");
        if (method == "DELETE") return c->Delete(path.c_str(), headers);
        return c->Options(path.c_str(), headers);
    }
    // The headers a browser adds for a page served by the engine itself. They stand in for a
    // token: /api/markets answers 200 with them and 401 with no headers.
    static httplib::Headers preview() {
        return {{"Origin", engine->origin()}, {"Sec-Fetch-Site", "same-origin"}};
    }

    static inline TempDir* dir = nullptr;
    static inline EngineProcess* engine = nullptr;
};

}  // namespace

TEST_F(EngineHttp, AnswersJsonWithTheRightStatus) {
    // With this padding the claim body is also broken JSON, as a comma comes last before the
    // closing brace. The expected 413 instead of 400 shows that size is judged before content.
    const std::string big(5000, ' ');
    // The /api/markets rows pin down who gets in: nothing sent gives 401, a cross-site mark 403, a
    // same-origin mark 200. A bad bearer token gives 401 even beside the same-origin mark, so a
    // failed token does not fall back to the preview's access.
    const struct {
        const char* method;
        // In the candle paths 422 means the query is malformed, and 404 that it is well formed but
        // names no known coin. Case counts: XYZ:GOLD gets 422 and xyz:GOLD gets 200.
        std::string path;
        httplib::Headers headers;
        std::string body;
        int status;
    } cases[] = {
        {"GET", "/api/health", {}, "", 200},
        {"GET", "/api/nope", {}, "", 404},
        {"GET", "/auth/v1/nope", {}, "", 404},
        {"DELETE", "/api/health", {}, "", 405},
        {"POST", "/api/account/claim", preview(), "{\"userId\":", 400},
        {"POST", "/api/account/claim", preview(), "[1,2]", 400},
        {"POST", "/api/account/claim", preview(), "{\"userId\":\"x\"," + big + "}", 413},
        {"POST", "/api/account/claim", preview(), R"({"userId":"nope","email":"a"})", 422},
        {"POST", "/api/account/claim", preview(), std::string(33 * 1024 * 1024, ' '), 413},
        {"GET", "/api/markets", {}, "", 401},
        {"GET", "/api/markets", {{"Authorization", "Bearer not-a-token"}}, "", 401},
        {"GET",
         "/api/markets",
         {{"Authorization", "Bearer " + std::string(40, 'A')}, {"Sec-Fetch-Site", "same-origin"}},
         "",
         401},
        {"GET", "/api/markets", {{"Sec-Fetch-Site", "cross-site"}}, "", 403},
        {"GET", "/api/markets", {{"Origin", "tavro://localhost"}}, "", 401},
        {"GET", "/api/markets", preview(), "", 200},
        {"GET", "/api/markets", {{"Sec-Fetch-Site", "same-origin"}}, "", 200},
        {"GET", "/api/candles?coin=BTC&interval=1h&limit=0", preview(), "", 422},
        {"GET", "/api/candles?coin=BTC&interval=2d", preview(), "", 422},
        {"GET", "/api/candles?interval=1h", preview(), "", 422},
        {"GET", "/api/candles?coin=XYZ:GOLD&interval=1h", preview(), "", 422},
        {"GET", "/api/candles?coin=NOPE&interval=1h", preview(), "", 404},
        {"GET", "/api/candles?coin=xyz:GOLD&interval=15m&limit=10", preview(), "", 200},
    };
    for (const auto& c : cases) {
        const auto r = send(c.method, c.path, c.headers, c.body);
        ASSERT_TRUE(r) << c.method << " " << c.path;
        EXPECT_EQ(r->status, c.status) << c.method << " " << c.path << " " << r->body;
        EXPECT_EQ(r->get_header_value("X-Content-Type-Options"), "nosniff");
        const auto body = json::parse(r->body, nullptr, false);
        ASSERT_FALSE(body.is_discarded()) << c.path << ": " << r->body;
        if (c.status >= 400) {
            ASSERT_TRUE(body.contains("error") && body["error"].is_string()) << r->body;
            EXPECT_EQ(r->body.find("what"), std::string::npos);
        }
        if (c.status == 422) {
            EXPECT_TRUE(body["issues"].is_array() && body["issues"][0].contains("path")) << r->body;
        }
        if (c.status == 405) {
            EXPECT_FALSE(r->get_header_value("Allow").empty());
        }
    }
}

TEST_F(EngineHttp, AllowsOnlyOurOriginsAndLoopbackHosts) {
    const auto own = engine->origin();
    const auto ownIp = "https://127.0.0.1:" + std::to_string(engine->port());
    // Origins must match in full: the own host with another port, or with http instead of https,
    // is refused, and so is a Host that merely begins with localhost. Each row has one header,
    // which is why the failure messages print the first.
    const struct {
        httplib::Headers headers;
        int status;
        // Empty also stands for a missing header, which get_header_value() gives as empty text.
        std::string allowOrigin;
    } cases[] = {
        {{{"Origin", "tavro://localhost"}}, 200, "tavro://localhost"},
        {{{"Origin", "http://tavro.localhost"}}, 200, "http://tavro.localhost"},
        {{{"Origin", own}}, 200, own},
        {{{"Origin", ownIp}}, 200, ownIp},
        {{{"Origin", "https://evil.example"}}, 403, ""},
        {{{"Origin", "null"}}, 403, ""},
        {{{"Origin", "https://localhost:1"}}, 403, ""},
        {{{"Origin", "http://localhost:" + std::to_string(engine->port())}}, 403, ""},
        {{{"Host", "evil.example"}}, 403, ""},
        {{{"Host", "localhost.evil.example"}}, 403, ""},
        {{{"Host", "127.0.0.1:" + std::to_string(engine->port())}}, 200, ""},
        {{{"Host", "[::1]"}}, 200, ""},
    };
    for (const auto& c : cases) {
        auto cl = engine->client();
        const auto r = cl->Get("/api/health", c.headers);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, c.status) << c.headers.begin()->second;
        EXPECT_EQ(r->get_header_value("Access-Control-Allow-Origin"), c.allowOrigin)
            << c.headers.begin()->second;
        EXPECT_EQ(r->get_header_value("Access-Control-Allow-Credentials"), "");
    }
}

TEST_F(EngineHttp, AnswersPreflightsForAllowedOriginsOnly) {
    const auto ok = send(
        "OPTIONS", "/api/account/claim",
        {{"Origin", "tavro://localhost"},
         {"Access-Control-Request-Method", "POST"},
         {"Access-Control-Request-Headers", "authorization,content-type,apikey,x-client-info"}});
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status, 204);
    EXPECT_EQ(ok->get_header_value("Access-Control-Allow-Origin"), "tavro://localhost");
    // X-File-Name and x-supabase-api-version were not asked for, so the list cannot be a mere echo
    // of the request. The search is case-sensitive, so each name must be spelled as the server
    // spells it.
    const auto allowed = ok->get_header_value("Access-Control-Allow-Headers");
    for (const char* h : {"Authorization", "Content-Type", "X-File-Name", "apikey", "x-client-info",
                          "x-supabase-api-version"})
        EXPECT_NE(allowed.find(h), std::string::npos) << h;
    EXPECT_NE(ok->get_header_value("Access-Control-Allow-Methods").find("POST"), std::string::npos);
    const auto refused =
        send("OPTIONS", "/api/account/claim",
             {{"Origin", "https://evil.example"}, {"Access-Control-Request-Method", "POST"}});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 403);
    EXPECT_EQ(refused->get_header_value("Access-Control-Allow-Origin"), "");
}

TEST_F(EngineHttp, HealthSaysTheAiIsSimulated) {
    const auto r = send("GET", "/api/health", {});
    ASSERT_TRUE(r);
    const auto h = json::parse(r->body);
    EXPECT_TRUE(h["network"] == "mainnet" || h["network"] == "testnet");
    EXPECT_TRUE(h["phase"].is_number());
    EXPECT_EQ(h["trading"], false);
    // Each of the three values must contain tavro-sim, so a real provider or model slipping into
    // this setup fails the test.
    for (const char* k : {"provider", "model", "decisionModel"})
        EXPECT_NE(h["ai"][k].get<std::string>().find("tavro-sim"), std::string::npos) << k;
    EXPECT_EQ(h["ai"]["key"], "configured");
    EXPECT_TRUE(h["ai"].contains("keySource"));
    EXPECT_EQ(h["app"]["dataDir"], (dir->path() / "data").string());
    EXPECT_TRUE(h["app"]["keyFile"].is_string());
}

TEST_F(EngineHttp, ServesMarketsAndCandlesAsDecimalTexts) {
    const auto m = json::parse(send("GET", "/api/markets", preview())->body);
    ASSERT_TRUE(m["directory"].is_array());
    ASSERT_EQ(m["directory"].size(), m["markets"].size());
    for (const auto& e : m["directory"])
        for (const char* k : {"coin", "name", "category", "detail", "deployer"})
            EXPECT_TRUE(e[k].is_string()) << k;
    // The list is searched as text; the quotes in the pattern make it match a complete JSON
    // string, not part of a longer name.
    const auto codes = m["markets"].dump();
    EXPECT_NE(codes.find("\"xyz:GOLD\""), std::string::npos);
    EXPECT_EQ(codes.find("\"LUNA\""), std::string::npos);  // delisted

    const auto c =
        json::parse(send("GET", "/api/candles?coin=BTC&interval=5m&limit=50", preview())->body);
    // Candles come as columns: entry i of t, o, h, l, c and v together is one candle, so all must
    // have the same length.
    const auto& k = c["candles"];
    ASSERT_EQ(k["t"].size(), 50u);
    // regex_match needs the whole text to fit, so 12.50 passes while -1, 1e5 and .5 fail.
    const std::regex decimalText("[0-9]+(\\.[0-9]+)?");
    for (const char* col : {"o", "h", "l", "c", "v"}) {
        ASSERT_EQ(k[col].size(), 50u) << col;
        for (const auto& v : k[col])
            EXPECT_TRUE(std::regex_match(v.get<std::string>(), decimalText)) << v;
    }
    // Five minutes are 300,000 ms; equal steps mean ascending order with no gap and no duplicate.
    for (std::size_t i = 1; i < 50; ++i)
        EXPECT_EQ(k["t"][i].get<std::int64_t>() - k["t"][i - 1].get<std::int64_t>(), 300'000);
}

TEST_F(EngineHttp, ClaimsTheComputerForItsFirstAccountOnly) {
    const auto claim = [](const std::string& user, const std::string& email) {
        return send("POST", "/api/account/claim", preview(),
                    json{{"userId", user}, {"email", email}}.dump());
    };
    const auto release = [](const std::string& user) {
        return send("POST", "/api/account/release", preview(), json{{"userId", user}}.dump());
    };
    // Relies on nobody owning the computer yet, so no other test of the suite may leave a claim
    // behind.
    auto r = claim(kUserA, "Alice@Example.fr");
    ASSERT_EQ(r->status, 200) << r->body;
    auto body = json::parse(r->body);
    EXPECT_EQ(body["first"], true);
    EXPECT_TRUE(body["owner"]["claimedAt"].is_number());
    EXPECT_EQ(json::parse(claim(kUserA, "alice@example.fr")->body)["first"], false);

    r = claim(kUserB, "bob@example.fr");
    EXPECT_EQ(r->status, 409);
    // The address is given back in lower case, though the first claim wrote it with capitals.
    EXPECT_EQ(json::parse(r->body)["ownerEmail"], "alice@example.fr");
    // Another account cannot free the computer.
    EXPECT_EQ(json::parse(release(kUserB)->body)["released"], false);
    // Still refused, which shows that the release by the other account changed nothing.
    EXPECT_EQ(claim(kUserB, "bob@example.fr")->status, 409);
    // A claim from another site is refused before anything is read.
    EXPECT_EQ(send("POST", "/api/account/release", {{"Sec-Fetch-Site", "cross-site"}},
                   json{{"userId", kUserA}}.dump())
                  ->status,
              403);

    EXPECT_EQ(json::parse(release(kUserA)->body)["released"], true);
    EXPECT_EQ(json::parse(claim(kUserB, "bob@example.fr")->body)["first"], true);
    // Frees the computer again, because the engine is shared with the other tests.
    EXPECT_EQ(json::parse(release(kUserB)->body)["released"], true);
}

TEST_F(EngineHttp, ServesThePreviewFromItsIndexOnly) {
    const auto page = send("GET", "/", {});
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->get_header_value("Content-Type").find("text/html"), std::string::npos);
    EXPECT_NE(page->get_header_value("Content-Security-Policy").find("connect-src 'self'"),
              std::string::npos);
    EXPECT_NE(page->get_header_value("Content-Security-Policy")
                  .find("frame-src 'self' blob:; object-src blob:;"),
              std::string::npos)
        << "a strategy's PDF shows in an object from a blob: address";
    // no-cache lets a browser store the page but makes it ask again before using it, so a new
    // index is picked up.
    EXPECT_EQ(page->get_header_value("Cache-Control"), "no-cache");
    const auto js = send("GET", "/assets/app-1a2b.js", {});
    EXPECT_EQ(js->body, "console.log(1)");
    EXPECT_NE(js->get_header_value("Content-Type").find("javascript"), std::string::npos);
    EXPECT_NE(js->get_header_value("Cache-Control").find("immutable"), std::string::npos);
    // A path with no file behind it gets the index, and so do the paths that try to climb out;
    // %2e%2e is .. in percent encoding. Equality with the page's body also proves that the text of
    // secret.txt did not come back.
    for (const char* path :
         {"/strategies/abc", "/../secret.txt", "/%2e%2e/secret.txt", "/assets/../../secret.txt"}) {
        const auto r = send("GET", path, {});
        ASSERT_TRUE(r) << path;
        EXPECT_EQ(r->body, page->body) << path;
    }
}

TEST_F(EngineHttp, KeepsItsKeyPrivate) {
    struct stat st {};
    ASSERT_EQ(::stat((dir->path() / "data/tls/key.pem").c_str(), &st), 0);
    // The mask drops the file type bits of st_mode; 0600 leaves reading and writing to the owner
    // alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The client above verified the certificate for "localhost"; it is valid for the address too.
    auto c = engine->client("127.0.0.1");
    const auto r = c->Get("/api/health");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
}

TEST(EngineProgram, FailsClearlyOnAnUnusableDataFolderOrBusyPort) {
    TempDir dir;
    std::ofstream(dir.path() / "file") << "x";
    const auto port = std::to_string(EngineProcess::freePort());
    // Exit codes differ by cause: 2 for the command line and 3 for the data folder here, then
    // further down 4 for a database that is too new and 6 for a port in use.
    const struct {
        std::vector<std::string> args;
        int code;
        const char* says;
    } cases[] = {
        {{"--data-dir", (dir.path() / "file").string(), "--port", port}, 3, "is not a folder"},
        {{"--data-dir", "/proc/no-such/place", "--port", port}, 3, "cannot be created"},
        {{"--port", "99999"}, 2, "--port"},
        {{"--clock-speed", "0"}, 2, "--clock-speed"},
        {{"--bogus"}, 2, "unknown option"},
        {{"--data-dir", (dir.path() / "d").string(), "nosuchtool"}, 2, "unknown command"},
    };
    for (const auto& c : cases) {
        const auto r = EngineProcess::run(c.args);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    // A database from a newer engine is refused, not used.
    {
        // Lets a one-off command create the database and exit, since OPEN_READWRITE without
        // OPEN_CREATE does not create a missing file. The block closes the connection before the
        // engine is started on it.
        EngineProcess::run({"--data-dir", (dir.path() / "n").string(), "auth", "sweep"});
        SQLite::Database db((dir.path() / "n/tavro.db").string(), SQLite::OPEN_READWRITE);
        db.exec(
            "INSERT INTO schema_migrations(version, area, applied_at) VALUES (999, 'future', 0)");
    }
    const auto newer =
        EngineProcess::run({"--data-dir", (dir.path() / "n").string(), "--port", port});
    EXPECT_EQ(newer.code, 4);
    EXPECT_NE(newer.err.find("newer engine"), std::string::npos) << newer.err;
    // A busy port.
    EngineProcess first(dir.path() / "a");
    ASSERT_TRUE(first.ready());
    // The second run has a folder of its own, so the port is all the two compete for.
    const auto busy = EngineProcess::run(
        {"--data-dir", (dir.path() / "b").string(), "--port", std::to_string(first.port())});
    EXPECT_EQ(busy.code, 6);
    EXPECT_NE(busy.err.find("cannot listen"), std::string::npos);
}

// The clock options move the whole market: what is listed and where the last candle is.
TEST(EngineClock, StartsAndRunsWhereTheOptionsSay) {
    TempDir dir;
    const std::int64_t start = 1'700'000'000'000;  // November 2023
    EngineProcess engine(dir.path() / "data",
                         {"--clock-start", std::to_string(start), "--clock-speed", "3600"});
    ASSERT_TRUE(engine.ready());
    const httplib::Headers preview = {{"Sec-Fetch-Site", "same-origin"}};
    const auto codes =
        json::parse(engine.client()->Get("/api/markets", preview)->body)["markets"].dump();
    EXPECT_NE(codes.find("\"LUNA\""), std::string::npos);  // not yet delisted then
    EXPECT_EQ(codes.find("\"HYPE\""), std::string::npos);  // not yet listed
    // With limit=1 the answer holds just the newest candle, and t is its opening time, so two
    // calls measure how far the market moved.
    const auto lastOpen = [&] {
        const auto c = json::parse(
            engine.client()->Get("/api/candles?coin=BTC&interval=1m&limit=1", preview)->body);
        return c["candles"]["t"][0].get<std::int64_t>();
    };
    const auto first = lastOpen();
    EXPECT_GE(first, start);
    // Three market hours are three real seconds at this speed.
    EXPECT_LT(first, start + 3 * 3'600'000);  // a slow start still lands within hours
    // 500 ms times 3600 is 1,800,000 ms, or 30 one-minute candles. The test asks for 25, a margin
    // for opening times that move in whole minutes.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // Half a second at 3600x is half an hour.
    EXPECT_GE(lastOpen() - first, 25 * 60'000);
}
