/*
 * Checks how the router picks a route from a method and a path, how strictly typed segments are
 * read, and which texts pass as a user id. Each router test registers its patterns on a Router of
 * its own and then asks match, so no route carries over between tests. The handlers are never run:
 * a match is judged by the pattern of the route it returns, its params, its allowed methods or its
 * notFound text.
 */
#include "http/router.h"

#include <gtest/gtest.h>

#include "ids/path_param.h"
#include "ids/user_id.h"

using namespace tavro::http;
using tavro::ids::ParamKind;

namespace {
// The lambda copies name, because the handler stays in the router long after this call has
// returned.
Handler named(std::string name) {
    return [name](const Request&) { return Response::json({{"route", name}}); };
}
}  // namespace

// An integer takes "12" but neither "012" nor "-1", a uuid must be in lower case, and a key may
// not start with a dash. HEAD is answered by the GET route, and a trailing or doubled slash makes
// a different path.
TEST(Router, MatchesLiteralAndTypedSegments) {
    Router r;
    r.get("/api/rules/strategies", {}, named("list"));
    r.get("/api/rules/strategies/{id:uuid}", {}, named("one"));
    r.post("/api/rules/strategies/{id:uuid}/runs/{run:integer}", {}, named("run"));
    r.get("/api/course/{slug:key}", {}, named("course"));
    const std::string uuid = "0b7c6b6e-1f1d-4c55-9a57-0e8c3e3d4b21";
    const struct {
        Method method;
        std::string path;
        const char* pattern;  // nullptr: no route
        // Read only when no route matched. It tells an unknown path (0) from a known path asked
        // with the wrong method: DELETE on the list path gives 1.
        std::size_t allowed;
    } cases[] = {
        {Method::get, "/api/rules/strategies", "/api/rules/strategies", 0},
        {Method::head, "/api/rules/strategies", "/api/rules/strategies", 0},
        {Method::get, "/api/rules/strategies/" + uuid, "/api/rules/strategies/{id:uuid}", 0},
        {Method::get, "/api/rules/strategies/" + uuid + "/", nullptr, 0},
        {Method::get, "/api/rules/strategies/0B7C6B6E-1F1D-4C55-9A57-0E8C3E3D4B21", nullptr, 0},
        {Method::get, "/api/rules/strategies/..%2F..%2Fetc", nullptr, 0},
        {Method::post, "/api/rules/strategies/" + uuid + "/runs/12",
         "/api/rules/strategies/{id:uuid}/runs/{run:integer}", 0},
        {Method::post, "/api/rules/strategies/" + uuid + "/runs/012", nullptr, 0},
        {Method::post, "/api/rules/strategies/" + uuid + "/runs/-1", nullptr, 0},
        {Method::del, "/api/rules/strategies", nullptr, 1},
        {Method::get, "/api/course/intro-2", "/api/course/{slug:key}", 0},
        {Method::get, "/api/course/Intro", nullptr, 0},
        {Method::get, "/api/course/-intro", nullptr, 0},
        {Method::get, "//api/course/intro", nullptr, 0},
        {Method::get, "api/course/intro", nullptr, 0},
    };
    for (const auto& c : cases) {
        const auto m = r.match(c.method, c.path);
        if (c.pattern) {
            ASSERT_NE(m.route, nullptr) << c.path;
            EXPECT_EQ(m.route->pattern, c.pattern) << c.path;
        } else {
            EXPECT_EQ(m.route, nullptr) << c.path;
            EXPECT_EQ(m.allowed.size(), c.allowed) << c.path;
        }
    }
    // Params come in path order and stay text: "7" is not turned into a number.
    const auto m = r.match(Method::post, "/api/rules/strategies/" + uuid + "/runs/7");
    ASSERT_EQ(m.params.size(), 2u);
    EXPECT_EQ(m.params[0], (std::pair<std::string, std::string>{"id", uuid}));
    EXPECT_EQ(m.params[1], (std::pair<std::string, std::string>{"run", "7"}));
}

// A malformed prefixed id is answered with its kind's own text, the one an unknown id gets.
TEST(Router, NamesTheKindOfAPrefixedIdThatFails) {
    Router r;
    r.get("/api/rules/strategies/{id:strategy}", {}, named("one"));
    r.get("/api/rules/strategies/{id:strategy}/runs/{run:run}", {}, named("run"));
    r.get("/api/rules/strategies/{id:strategy}/files/{file:file}", {}, named("file"));
    r.get("/api/course/{slug:key}", {}, named("course"));
    const std::string st = "st_0123456789abcdef";
    const struct {
        std::string path;
        const char* pattern;   // nullptr: no route
        // Set when the segment that failed has a prefixed kind. A wrong literal such as "other",
        // or a plain key, has no such text and leaves nullptr. With two ids in the path, the text
        // is that of the one that failed: a good strategy id followed by a bad run id gives
        // unknownRun.
        const char* notFound;  // with no route
    } cases[] = {
        {"/api/rules/strategies/" + st, "/api/rules/strategies/{id:strategy}", nullptr},
        {"/api/rules/strategies/st_0123456789ABCDEF", nullptr, tavro::ids::texts::unknownStrategy},
        {"/api/rules/strategies/bt_0123456789abcdef", nullptr, tavro::ids::texts::unknownStrategy},
        {"/api/rules/strategies/" + st + "/runs/bt_0123456789abcdef",
         "/api/rules/strategies/{id:strategy}/runs/{run:run}", nullptr},
        {"/api/rules/strategies/" + st + "/runs/st_0123456789abcdef", nullptr,
         tavro::ids::texts::unknownRun},
        {"/api/rules/strategies/" + st + "/files/1", nullptr, tavro::ids::texts::unknownFile},
        {"/api/rules/strategies/" + st + "/other/fi_0123456789abcdef", nullptr, nullptr},
        {"/api/course/Intro", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        const auto m = r.match(Method::get, c.path);
        if (c.pattern) {
            ASSERT_NE(m.route, nullptr) << c.path;
            EXPECT_EQ(m.route->pattern, c.pattern) << c.path;
        } else {
            EXPECT_EQ(m.route, nullptr) << c.path;
            EXPECT_EQ(m.notFound, c.notFound) << c.path;
        }
    }
}

TEST(Router, RefusesMalformedPatternsAndDuplicates) {
    Router r;
    // This one must be accepted first, or the next line would have no duplicate to refuse.
    r.get("/api/a", {}, named("a"));
    EXPECT_THROW(r.get("/api/a", {}, named("again")), std::invalid_argument);
    EXPECT_THROW(r.get("/api/{id}", {}, named("no kind")), std::invalid_argument);
    EXPECT_THROW(r.get("/api/{id:path}", {}, named("unknown kind")), std::invalid_argument);
    EXPECT_THROW(r.get("api/a", {}, named("relative")), std::invalid_argument);
    EXPECT_THROW(r.get("/api//a", {}, named("empty segment")), std::invalid_argument);
}

// A path under the reserved prefix gets no route even though nothing is registered there, so an
// unknown API path is not answered with the page. The fallback does not take POST either.
TEST(Router, KeepsReservedPathsFromTheFallback) {
    Router r;
    r.reserve("/api/");
    r.fallback({.access = Access::open}, named("page"));
    EXPECT_NE(r.match(Method::get, "/strategies/x").route, nullptr);
    EXPECT_EQ(r.match(Method::get, "/api/unknown").route, nullptr);
    EXPECT_EQ(r.match(Method::post, "/strategies/x").route, nullptr);
}

TEST(Ids, CheckUserIdsStrictly) {
    EXPECT_TRUE(tavro::ids::UserId::parse("0b7c6b6e-1f1d-4c55-9a57-0e8c3e3d4b21"));
    // In order: empty, no dashes, one digit short, a trailing space, an underscore for the last
    // dash, and a first character that is not hexadecimal.
    for (const char* bad :
         {"", "0b7c6b6e1f1d4c559a570e8c3e3d4b21", "0b7c6b6e-1f1d-4c55-9a57-0e8c3e3d4b2",
          "0b7c6b6e-1f1d-4c55-9a57-0e8c3e3d4b21 ", "0b7c6b6e-1f1d-4c55-9a57_0e8c3e3d4b21",
          "zb7c6b6e-1f1d-4c55-9a57-0e8c3e3d4b21"})
        EXPECT_FALSE(tavro::ids::UserId::parse(bad)) << bad;
}
