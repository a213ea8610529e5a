#pragma once
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace tavro::learning {

struct QuizQuestion {
    std::string id;
    std::string question;
    std::vector<std::string> choices;
    int answer = 0;  // index of the right choice
    std::string explanation;
};

// One lesson as written in its file, with what the checker found in it. A lesson whose file
// could not be read at all keeps its id, its faults and no text, so the author sees it.
struct LessonContent {
    std::string id;
    int number = 0;
    int chapter = 0;
    int part = 0;
    std::string title;
    int minutes = 0;
    std::vector<std::string> objectives;
    std::optional<std::string> proposedBy;
    nlohmann::json blocks = nlohmann::json::array();
    std::vector<std::string> keyPoints;
    std::vector<QuizQuestion> quiz;
    std::vector<std::string> errors;
    // SHA-256 of the lesson as served (text and its complements); empty when it cannot be served.
    std::string digest;
    // The author's validation written with the file (the digest validated), if any.
    std::optional<std::string> shippedValidation;
};

struct CourseContent {
    nlohmann::json edition;              // { version, title, subtitle, author } or null
    nlohmann::json foreword;             // blocks
    nlohmann::json notices;              // { copyright, risk }
    std::vector<LessonContent> lessons;  // in course order (by number)
    nlohmann::json lexicon;              // { source, reviewedBy, entries }
    // Faults outside any one lesson (the course file, the lexicon, a lesson file with no id).
    std::vector<std::string> problems;

    const LessonContent* lesson(std::string_view id) const;
    std::string author() const;  // the edition's author, or empty
};

// Two digits, optionally a hyphen and one digit: "03", "03-1".
bool isLessonId(std::string_view id);
// 64 lowercase hexadecimal characters.
bool isLessonDigest(std::string_view digest);

// Reads the course folder: `course.json`, `lexicon.json` and `lessons/*.json`. Never throws on
// what the files hold: every fault becomes a lesson error or a course problem.
CourseContent loadCourse(const std::filesystem::path& folder);

// Reads one lesson from its JSON; `name` is the file's name, for the faults.
LessonContent readLesson(const nlohmann::json& file, const std::string& name);

// The lesson as served and digested: everything the author validates.
nlohmann::json servedText(const LessonContent& lesson);

}  // namespace tavro::learning
