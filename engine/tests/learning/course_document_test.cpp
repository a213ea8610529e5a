/*
 * Pins down what counts as a sound lesson document, from the id and digest formats up to the
 * course shipped with the engine. Hand-built JSON goes straight to the checkers, with no server or
 * store in between: small builders make content nested to a chosen depth, and a table pairs
 * documents with the exact fault text expected. The last test runs the loader over the real course
 * folder, so its result depends on those files as much as on the code.
 */
#include "learning/course_document.h"

#include <gtest/gtest.h>

#include "learning/course_content.h"
#include "learning/learning_area.h"

namespace tavro::learning {
namespace {

using nlohmann::json;

// Two digits, then at most a dash and one digit. The whole string has to match, not a prefix of
// it: "03-12" fails on its second part digit and "03-1 " on the trailing space.
TEST(LessonIds, TwoDigitsAndAnOptionalPart) {
    for (const char* id : {"03", "03-1", "00", "99-9"}) EXPECT_TRUE(isLessonId(id)) << id;
    for (const char* id : {"3", "003", "03-12", "03-", "ab", "03_1", "", "03-1 "})
        EXPECT_FALSE(isLessonId(id)) << id;
}

TEST(LessonDigests, SixtyFourLowercaseHexCharacters) {
    const std::string good(64, 'a');
    EXPECT_TRUE(isLessonDigest(good));
    EXPECT_TRUE(isLessonDigest(std::string(32, '0') + std::string(32, 'f')));
    EXPECT_FALSE(isLessonDigest(std::string(63, 'a')));
    EXPECT_FALSE(isLessonDigest(std::string(65, 'a')));
    // The length is right in these last two, so only the character can be at fault: an uppercase
    // A, then g, the first letter past f.
    EXPECT_FALSE(isLessonDigest(std::string(63, 'a') + "A"));
    EXPECT_FALSE(isLessonDigest(std::string(63, 'a') + "g"));
}

// The innermost rule counts as a level: nested(1) is the bare rule and nested(24) is 23 boxes
// around it.
json nested(int levels) {
    json blocks = json::array({{{"t", "rule"}}});
    for (int i = 1; i < levels; ++i)
        blocks = json::array({{{"t", "box"}, {"kind", "centre"}, {"c", blocks}}});
    return blocks;
}

json nestedInline(int levels) {
    json content = json::array({{{"t", "text"}, {"text", "x"}}});
    for (int i = 1; i < levels; ++i) content = json::array({{{"t", "strong"}, {"c", content}}});
    return content;
}

// Messages are compared whole, so rewording one in the checker means changing it here too. Depth
// is tested on both sides of its limit, for blocks and for inline content separately: 24 levels
// pass and 25 fail.
TEST(DocumentChecks, AnswerTheFirstFaultInTheInterfacesWords) {
    const json text = json::array({{{"t", "text"}, {"text", "a"}}});
    const struct {
        json blocks;
        const char* fault;  // null: sound
    } cases[] = {
        {json::array({{{"t", "paragraph"}, {"c", text}}}), nullptr},
        {json::array({{{"t", "video"}}}), "bloc inconnu : video"},
        {json::array({{{"t", "paragraph"}, {"c", {{{"t", "link"}}}}}}),
         "élément de texte inconnu : link"},
        {json::array(
             {{{"t", "heading"}, {"level", 4}, {"number", "1"}, {"anchor", "a"}, {"c", text}}}),
         "niveau de titre inconnu"},
        {json::array({{{"t", "table"},
                       {"align", {"left", "middle"}},
                       {"head", json::array()},
                       {"rows", json::array()}}}),
         "alignement inconnu : middle"},
        {json::array({{{"t", "box"}, {"kind", "note"}, {"c", json::array()}}}),
         "encadré inconnu : note"},
        // A header of three cells over two columns.
        {json::array({{{"t", "table"},
                       {"align", {"left", "right"}},
                       {"head", {text, text, text}},
                       {"rows", json::array()}}}),
         "tableau aux colonnes inégales"},
        {json::array({{{"t", "table"},
                       {"align", {"left", "right"}},
                       {"head", json::array()},
                       {"rows", {{text}}}}}),
         "tableau aux colonnes inégales"},
        {json::array({{{"t", "table"},
                       {"align", json::array()},
                       {"head", json::array()},
                       {"rows", json::array()}}}),
         "tableau aux colonnes inégales"},
        // No header row is allowed.
        {json::array({{{"t", "table"},
                       {"align", {"center", "default"}},
                       {"head", json::array()},
                       {"rows", {{text, text}}}}}),
         nullptr},
        {json::array({{{"t", "list"},
                       {"ordered", true},
                       {"start", 3},
                       {"items", {json::array({{{"t", "math"}, {"tex", "x^2"}}})}}}}),
         nullptr},
        {nested(24), nullptr},
        {nested(25), "blocs trop imbriqués"},
        {json::array({{{"t", "paragraph"}, {"c", nestedInline(24)}}}), nullptr},
        {json::array({{{"t", "paragraph"}, {"c", nestedInline(25)}}}), "texte trop imbriqué"},
    };
    for (const auto& c : cases) {
        const auto fault = checkBlocks(c.blocks);
        // When a faulty document passes, the optional is empty; value_or turns that into a
        // readable mismatch instead of reading a missing value.
        if (c.fault)
            EXPECT_EQ(fault.value_or("(sound)"), c.fault) << c.blocks;
        else
            EXPECT_FALSE(fault) << *fault << " in " << c.blocks;
    }
}

TEST(PlainText, KeepsTextsFormulasAndBreaksAsSpaces) {
    const auto content = json::parse(
        R"([{"t":"text","text":"a"},{"t":"strong","c":[{"t":"emph","c":[{"t":"text","text":"b"}]}]},{"t":"break"},{"t":"math","tex":"x^2"}])");
    // Traced: "a", then "b" from inside two wrappers, a space for the break, then the formula's
    // source.
    EXPECT_EQ(plainText(content), "ab x^2");
}

// Every lesson, the foreword and the lexicon shipped with the engine pass the checker, so a
// faulty lesson fails here rather than in front of a reader.
TEST(ShippedCourse, PassesEveryCheck) {
    const auto course = loadCourse(defaultCourseFolder());
    for (const auto& p : course.problems) ADD_FAILURE() << p;
    // Stops here when too few lessons load, since the loop below would pass on an empty list.
    ASSERT_GE(course.lessons.size(), 10u);
    int number = 0;
    for (const auto& l : course.lessons) {
        for (const auto& e : l.errors) ADD_FAILURE() << l.id << ": " << e;
        // Lessons must come in order from 1 with no gap or repeat, as the counter rises by one for
        // each.
        EXPECT_EQ(l.number, ++number) << l.id;
        EXPECT_EQ(l.quiz.size(), 4u) << l.id;
        EXPECT_TRUE(isLessonDigest(l.digest)) << l.id;
    }
    EXPECT_GE(course.lexicon["entries"].size(), 45u);
    EXPECT_FALSE(course.author().empty());
}

}  // namespace
}  // namespace tavro::learning
