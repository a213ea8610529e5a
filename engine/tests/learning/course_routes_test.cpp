/*
 * Drives the course endpoints through the engine fixture, from request to JSON reply, over a
 * three-lesson course written to a temporary folder. plugIn writes the files and installs the
 * course area on them; the tests then act as alice, the default caller, or as bob, and read back
 * the effect of one request through another. The author role is set directly in the store that the
 * routes use, with no request for it. Time comes from the fixture's clock, which the rate-limit
 * test moves by hand.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "learning/course_content.h"
#include "learning/course_service.h"
#include "learning/course_store.h"
#include "learning/learning_area.h"
#include "support/engine_fixture.h"

namespace tavro::learning {
namespace {

using nlohmann::json;
using support::kAlice;
using support::kBob;

constexpr std::int64_t kNow = 1'780'000'000'000;
constexpr const char* kAuthor = "Camille Auteur";

// Builds a sound lesson with no "validated" entry, so it stays a draft until a caller adds one.
// The quiz has four questions of three choices, and i % 3 keeps each answer within indexes 0 to 2.
json lessonFile(const std::string& id, int number, const std::string& title) {
    json quiz = json::array();
    for (int i = 1; i <= 4; ++i)
        quiz.push_back({{"id", "q" + std::to_string(i)},
                        {"question", "Question " + std::to_string(i)},
                        {"choices", {"a", "b", "c"}},
                        {"answer", i % 3},
                        {"explanation", "Parce que."}});
    return {{"id", id},
            {"number", number},
            {"chapter", number},
            {"part", 0},
            {"title", title},
            {"minutes", 5},
            {"objectives", {"Comprendre."}},
            {"proposedBy", nullptr},
            {"blocks",
             {{{"t", "heading"},
               {"level", 2},
               {"number", "1"},
               {"anchor", "a"},
               {"c", {{{"t", "text"}, {"text", title}}}}},
              {{"t", "math"}, {"tex", "E = p G"}}}},
            {"keyPoints", {"Un point."}},
            {"quiz", quiz}};
}

void write(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// A small course: lesson 01 shipped as validated, 02 a draft, and a file that is not JSON.
class CourseRoutes : public support::EngineFixture {
  protected:
    CourseRoutes() : EngineFixture(kNow) {}

    // Writes the files first and installs last, so that the area finds a complete course. course_
    // belongs to this class, so it has to be constructed by the time this runs.
    void plugIn(app::Areas& areas) override {
        const auto folder = course_.path();
        write(folder / "course.json",
              json{{"edition",
                    {{"version", "1"}, {"title", "T"}, {"subtitle", ""}, {"author", kAuthor}}},
                   {"foreword", json::array()},
                   {"notices", {{"copyright", "©"}, {"risk", "Risque."}}}}
                  .dump());
        write(
            folder / "lexicon.json",
            R"({"source":null,"reviewedBy":null,"entries":[{"terms":["R"],"c":[{"t":"text","text":"Risque initial."}]}]})");
        auto first = lessonFile("01", 1, "Bougies");
        // The digest is taken while the lesson has no "validated" entry and is then stored in that
        // entry. Lesson 01 can count as published only because the entry itself stays out of the
        // digest.
        first["validated"] = readLesson(first, "01.json").digest;
        write(folder / "lessons" / "01.json", first.dump());
        write(folder / "lessons" / "02.json", lessonFile("02", 2, "Ordres").dump());
        write(folder / "lessons" / "03.json", "{ pas du JSON");
        install(areas, folder);
    }

    void makeAliceAuthor() { setAuthor(*store_, kAlice, true); }

    // Asks the route, so the caller must be allowed to open the lesson. A null digest, as a broken
    // lesson has, would throw in the conversion to string.
    std::string digestOf(const std::string& id, const std::string& token = "alice") {
        return call("GET", "/api/course/lessons/" + id, "", token).body["digest"];
    }

    TempDir course_;
};

TEST_F(CourseRoutes, AReaderSeesOnlyPublishedLessons) {
    const auto course = call("GET", "/api/course", "", "bob");
    ASSERT_EQ(course.status, 200) << course.body;
    ASSERT_EQ(course.body["lessons"].size(), 1u);
    EXPECT_EQ(course.body["lessons"][0]["id"], "01");
    EXPECT_EQ(course.body["lessons"][0]["status"], "published");
    EXPECT_EQ(course.body["account"]["authorPreview"], false);
    EXPECT_EQ(course.body["progress"], (json{{"completed", 0}, {"total", 1}, {"last", nullptr}}));
    // The unreadable lesson is the author's business: a reader is not told of it.
    EXPECT_EQ(course.body["error"], nullptr);
    EXPECT_EQ(call("GET", "/api/course/lessons/02", "", "bob").status, 404);
    // Ids outside the pattern are unknown before any lookup.
    for (const char* id : {"3", "03-12", "..%2F01"})
        EXPECT_EQ(call("GET", std::string("/api/course/lessons/") + id, "", "bob").status, 404)
            << id;
    const auto lesson = call("GET", "/api/course/lessons/01", "", "bob");
    ASSERT_EQ(lesson.status, 200) << lesson.body;
    EXPECT_EQ(lesson.body["quiz"][0].count("answer"), 0u) << "the right answers stay on the engine";
    // Lesson 02 follows 01 in the folder, but bob can't open it, so for him there is no next
    // lesson.
    EXPECT_EQ(lesson.body["next"], nullptr);
}

// Unanswered questions count as wrong: two right answers out of four fail, and three pass even
// with q4 answered wrongly.
TEST_F(CourseRoutes, GradesOnTheEngineThreeOfFourPass) {
    // Right answers are i % 3: q1 → 1, q2 → 2, q3 → 0, q4 → 1.
    const auto failed =
        call("POST", "/api/course/lessons/01/quiz", R"({"answers":{"q1":1,"q2":2}})");
    ASSERT_EQ(failed.status, 200) << failed.body;
    EXPECT_EQ(failed.body["score"], 2);
    EXPECT_EQ(failed.body["passed"], false);
    // A question left out still gets its right answer and explanation in the results, although the
    // lesson route holds the answer back.
    EXPECT_EQ(
        failed.body["results"][2],
        (json{{"id", "q3"}, {"correct", false}, {"answer", 0}, {"explanation", "Parce que."}}));
    auto course = call("GET", "/api/course");
    EXPECT_EQ(course.body["lessons"][0]["completed"], false);
    EXPECT_EQ(course.body["lessons"][0]["quiz"],
              (json{{"best", 2}, {"total", 4}, {"passed", false}}));

    const auto passed =
        call("POST", "/api/course/lessons/01/quiz", R"({"answers":{"q1":1,"q2":2,"q3":0,"q4":0}})");
    EXPECT_EQ(passed.body["score"], 3);
    EXPECT_EQ(passed.body["passed"], true);
    // A worse attempt afterwards keeps the best score, and the latest answers are the saved ones.
    call("POST", "/api/course/lessons/01/quiz", R"({"answers":{"q1":0}})");
    course = call("GET", "/api/course");
    EXPECT_EQ(course.body["lessons"][0]["completed"], true);
    EXPECT_EQ(course.body["lessons"][0]["quiz"],
              (json{{"best", 3}, {"total", 4}, {"passed", true}}));
    EXPECT_EQ(course.body["progress"]["completed"], 1);
    const auto lesson = call("GET", "/api/course/lessons/01");
    // The best score comes from the second attempt and the answers from the third, so the two need
    // not agree: q1 = 0 alone would score 0.
    EXPECT_EQ(lesson.body["progress"]["quiz"],
              (json{{"best", 3}, {"total", 4}, {"answers", {{"q1", 0}}}}));
    // Bob's course is his own.
    EXPECT_EQ(call("GET", "/api/course", "", "bob").body["progress"]["completed"], 0);
}

// The bodies fail in turn on an unknown question, index 3 and index -1 where the choices run from
// 0 to 2, an index sent as text, answers as an array, no answers at all, and an extra key.
TEST_F(CourseRoutes, RefusesAnswersOutsideTheQuiz) {
    for (const char* body :
         {R"({"answers":{"q9":0}})", R"({"answers":{"q1":3}})", R"({"answers":{"q1":-1}})",
          R"({"answers":{"q1":"0"}})", R"({"answers":[0]})", R"({})", R"({"answers":{},"x":1})"})
        EXPECT_EQ(call("POST", "/api/course/lessons/01/quiz", body).status, 422) << body;
}

// A position beyond the end is clamped, 1.7 to 1.0, while one of the wrong type or a missing field
// is refused with 422. A malformed id in the body also gives 422, but a well-formed id of a lesson
// the reader can't see gives 404.
TEST_F(CourseRoutes, KeepsTheLastLessonAndItsPosition) {
    EXPECT_EQ(
        call("POST", "/api/course/progress", R"({"lesson":"01","position":1.7,"finished":false})")
            .body,
        (json{{"ok", true}}));
    auto course = call("GET", "/api/course");
    EXPECT_EQ(course.body["progress"]["last"], (json{{"lesson", "01"}, {"position", 1.0}}));
    EXPECT_EQ(course.body["lessons"][0]["completed"], false);
    call("POST", "/api/course/progress", R"({"lesson":"01","position":0.4,"finished":true})");
    // Completion is never taken back by a later save.
    call("POST", "/api/course/progress", R"({"lesson":"01","position":0.2,"finished":false})");
    course = call("GET", "/api/course");
    // The position follows the latest save even backwards, from 0.4 to 0.2; only completion
    // sticks.
    EXPECT_EQ(course.body["progress"]["last"]["position"], 0.2);
    EXPECT_EQ(course.body["lessons"][0]["completed"], true);
    for (const char* body :
         {R"({"lesson":"1","position":0,"finished":false})",
          R"({"lesson":"01","position":"0","finished":false})", R"({"lesson":"01","position":0})"})
        EXPECT_EQ(call("POST", "/api/course/progress", body).status, 422) << body;
    EXPECT_EQ(
        call("POST", "/api/course/progress", R"({"lesson":"02","position":0,"finished":false})")
            .status,
        404)
        << "a draft is not there for a reader";
}

// Publishing needs both the author role on the account and the course author's name in "by": bob
// with the right name gets 403, and alice signing as "Bob" gets 422. Alice switches the preview on
// before she reads the draft's digest.
TEST_F(CourseRoutes, OnlyTheAuthorHasAPreviewAndValidates) {
    makeAliceAuthor();
    // Bob asks for the preview and signs in the author's name: both refused, nothing published.
    EXPECT_EQ(call("PUT", "/api/course/account", R"({"authorPreview":true})", "bob").status, 403);
    // The digest sent is well formed but not the lesson's. The answer is 403 and not the 409 of a
    // stale digest, so the role is what decides first. The variable's underscore is needed because
    // signed is a keyword.
    const auto signed_ =
        call("POST", "/api/course/lessons/02/validate",
             json{{"by", kAuthor}, {"sha256", std::string(64, 'a')}}.dump(), "bob");
    EXPECT_EQ(signed_.status, 403) << signed_.body;

    ASSERT_EQ(call("PUT", "/api/course/account", R"({"authorPreview":true})").body,
              (json{{"authorPreview", true}}));
    const auto course = call("GET", "/api/course");
    ASSERT_EQ(course.body["lessons"].size(), 3u) << course.body;
    EXPECT_EQ(course.body["lessons"][1]["status"], "draft");
    // The unreadable file is a lesson the author sees with its fault, never a crash.
    const auto broken = call("GET", "/api/course/lessons/03");
    ASSERT_EQ(broken.status, 200) << broken.body;
    // An unreadable lesson has no digest, so no value sent for 03 can match; the attempt further
    // down gets 422, not 409.
    EXPECT_EQ(broken.body["digest"], nullptr);
    ASSERT_EQ(broken.body["errors"].size(), 1u);
    EXPECT_NE(broken.body["errors"][0].get<std::string>().find("03.json"), std::string::npos);

    const auto digest = digestOf("02");
    // A digest of the right form that isn't the lesson's current one gives 409: what the author
    // signs must be the text the engine holds.
    const auto stale = call("POST", "/api/course/lessons/02/validate",
                            json{{"by", kAuthor}, {"sha256", std::string(64, 'b')}}.dump());
    EXPECT_EQ(stale.status, 409) << stale.body;
    EXPECT_EQ(call("POST", "/api/course/lessons/02/validate",
                   json{{"by", "Bob"}, {"sha256", digest}}.dump())
                  .status,
              422);
    EXPECT_EQ(call("POST", "/api/course/lessons/03/validate",
                   json{{"by", kAuthor}, {"sha256", std::string(64, 'c')}}.dump())
                  .status,
              422);
    const auto done = call("POST", "/api/course/lessons/02/validate",
                           json{{"by", kAuthor}, {"sha256", digest}}.dump());
    ASSERT_EQ(done.status, 200) << done.body;
    EXPECT_EQ(done.body, (json{{"id", "02"}, {"status", "published"}}));
    EXPECT_EQ(call("GET", "/api/course", "", "bob").body["lessons"].size(), 2u);

    // Taking the role back switches the preview off.
    setAuthor(*store_, kAlice, false);
    EXPECT_EQ(call("GET", "/api/course").body["account"]["authorPreview"], false);
}

// The old validation is kept beside changed text, so its digest no longer matches and the lesson
// falls back to draft without any request.
TEST_F(CourseRoutes, AnEditSendsAPublishedLessonBackToDraft) {
    const auto folder = course_.path();
    auto edited = lessonFile("01", 1, "Bougies");
    edited["keyPoints"] = {"Un point, réécrit."};
    // Has to be read before the write below replaces the file, or the old entry would be gone.
    edited["validated"] = json::parse(std::ifstream(folder / "lessons" / "01.json"))["validated"];
    write(folder / "lessons" / "01.json", edited.dump());
    // A second service over the edited folder, sharing the fixture's store, so what publish
    // records below reaches it without another load.
    const CourseService reloaded(loadCourse(folder), *store_);
    const auto view = reloaded.view(kBob);
    EXPECT_FALSE(reloaded.published(*reloaded.content().lesson("01"), view));
    EXPECT_TRUE(reloaded.visible(view).empty());

    // A validation recorded on the engine outranks the shipped one, both ways.
    publish(*store_, "01", reloaded.content().lesson("01")->digest, kAlice, kAuthor, kNow);
    EXPECT_TRUE(reloaded.published(*reloaded.content().lesson("01"), reloaded.view(kBob)));
    // With no digest, publish withdraws the lesson: the validation recorded just above stops
    // counting. The view is taken again after each publish, not reused.
    publish(*store_, "01", std::nullopt, std::nullopt, kAuthor, kNow);
    EXPECT_FALSE(reloaded.published(*reloaded.content().lesson("01"), reloaded.view(kBob)));
}

TEST_F(CourseRoutes, LimitsLessonOpeningsWithTheWait) {
    for (int i = 0; i < LessonRateLimit::kOpenings; ++i) {
        ASSERT_EQ(call("GET", "/api/course/lessons/01").status, 200) << i;
        clock_.advance(100);
    }
    const auto limited = send("GET", "/api/course/lessons/01", "", {});
    ASSERT_EQ(limited.status, 429);
    const auto body = json::parse(limited.body);
    // The first opening leaves the window 60 s after it: 4 s were spent.
    EXPECT_EQ(body["retryAfter"], 56);
    EXPECT_EQ(header(limited, "Retry-After"), "56");
    EXPECT_EQ(call("GET", "/api/course/lessons/01", "", "bob").status, 200) << "per reader";
    // The first opening is now exactly 60 s old and no longer counts. At 100 ms each, the 4 s held
    // 40 openings; the 39 later ones are still in the window, so this one passes only because the
    // refused request took no place.
    clock_.advance(56'000);
    EXPECT_EQ(call("GET", "/api/course/lessons/01").status, 200);
}

// The fixture's lexicon has one entry, so a size of 1 shows that the installed folder is read and
// not the shipped course, which has at least 45.
TEST_F(CourseRoutes, ServesTheLexiconAndHealth) {
    const auto lexicon = call("GET", "/api/course/lexicon");
    ASSERT_EQ(lexicon.status, 200);
    EXPECT_EQ(lexicon.body["entries"].size(), 1u);
    EXPECT_EQ(lexicon.body["error"], nullptr);
    EXPECT_EQ(call("GET", "/api/course/health", "", "nobody").body, (json{{"status", "ok"}}));
}

}  // namespace
}  // namespace tavro::learning
