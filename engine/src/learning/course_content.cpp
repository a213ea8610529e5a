/*
 * Loads a course folder into memory and checks it on the way, collecting faults as French messages
 * rather than stopping at the first one. `loadCourse` reads the course file, the lexicon and then
 * the lesson files; `readLesson` fills one lesson field by field, keeps what is valid and records
 * the rest in its errors. Faults tied to no kept lesson go to the course's problems. Once a lesson
 * is filled, its served form is hashed into a digest, so the digest identifies exactly the text
 * that would be shown.
 */
#include "learning/course_content.h"

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "auth/token_material.h"
#include "learning/course_document.h"

namespace tavro::learning {
namespace {

using nlohmann::json;

// `fault` is written only on failure, so callers read it only when the result is empty. The file
// is opened in binary so that the reported byte position matches the file on disk, without newline
// translation.
std::optional<json> readJson(const std::filesystem::path& file, std::string& fault) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        fault = "fichier illisible";
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    try {
        return json::parse(text.str());
    } catch (const json::parse_error& e) {
        fault = "JSON mal formé (octet " + std::to_string(e.byte) + ")";
        return std::nullopt;
    }
}

bool nonEmptyText(const json& v) { return v.is_string() && !v.get<std::string>().empty(); }

// Accepts 0 to 1000 inclusive; anything else is reported and read as 0. The range is tested as
// long long before the value is narrowed to int, so a huge number is refused rather than cut down.
int countField(const json& file, const char* key, std::vector<std::string>& errors) {
    const auto found = file.find(key);
    if (found == file.end() || !found->is_number_integer() || found->get<long long>() < 0 ||
        found->get<long long>() > 1000) {
        errors.push_back(std::string("« ") + key + " » : entier positif attendu");
        return 0;
    }
    return found->get<int>();
}

// Bad entries are reported and skipped, so the result may be shorter than the list in the file. An
// empty list is no fault here: callers that need at least one text check for that themselves.
std::vector<std::string> textList(const json& file, const char* key,
                                  std::vector<std::string>& errors) {
    std::vector<std::string> out;
    const auto found = file.find(key);
    if (found == file.end() || !found->is_array()) {
        errors.push_back(std::string("« ") + key + " » : liste de textes attendue");
        return out;
    }
    for (const auto& v : *found) {
        if (!nonEmptyText(v)) {
            errors.push_back(std::string("« ") + key + " » : texte vide ou absent");
            continue;
        }
        out.push_back(v.get<std::string>());
    }
    return out;
}

// Keeps a question only when its texts, choices and answer are all usable, so `answer` is a valid
// index into `choices` for each stored question. A refused question usually costs two errors: with
// four questions, one of them with a bad answer, there is one message for that question and one
// for the count of three.
void readQuiz(const json& file, LessonContent& lesson) {
    const auto found = file.find("quiz");
    if (found == file.end() || !found->is_array()) {
        lesson.errors.push_back("« quiz » : liste de questions attendue");
        return;
    }
    std::set<std::string> ids;
    for (std::size_t i = 0; i < found->size(); ++i) {
        const auto& q = (*found)[i];
        const auto where = "question " + std::to_string(i + 1) + " : ";
        QuizQuestion question;
        // The object test must come first: value() throws on anything that is not an object.
        if (!q.is_object() || !nonEmptyText(q.value("id", json())) ||
            !nonEmptyText(q.value("question", json())) ||
            !nonEmptyText(q.value("explanation", json()))) {
            lesson.errors.push_back(where + "identifiant, énoncé et explication attendus");
            continue;
        }
        question.id = q["id"].get<std::string>();
        question.question = q["question"].get<std::string>();
        question.explanation = q["explanation"].get<std::string>();
        // A repeated id is an error, yet the question is still read and counts toward the four.
        // The id is taken even if the question is refused further down.
        if (!ids.insert(question.id).second)
            lesson.errors.push_back(where + "identifiant en double « " + question.id + " »");
        const auto choices = q.value("choices", json());
        if (!choices.is_array() || choices.size() < 2 ||
            !std::all_of(choices.begin(), choices.end(), nonEmptyText)) {
            lesson.errors.push_back(where + "au moins deux choix attendus");
            continue;
        }
        for (const auto& c : choices) question.choices.push_back(c.get<std::string>());
        const auto answer = q.value("answer", json());
        // The index counts from zero: with three choices, 0 to 2 pass and 3 is refused.
        if (!answer.is_number_integer() || answer.get<long long>() < 0 ||
            answer.get<long long>() >= static_cast<long long>(question.choices.size())) {
            lesson.errors.push_back(where + "bonne réponse hors des choix");
            continue;
        }
        question.answer = answer.get<int>();
        lesson.quiz.push_back(std::move(question));
    }
    if (lesson.quiz.size() != 4)
        lesson.errors.push_back("le quiz doit compter quatre questions valides, il en a " +
                                std::to_string(lesson.quiz.size()));
}

// Headings' anchors become element ids: two alike would make the outline jump to the wrong one.
void checkAnchors(const json& blocks, std::set<std::string>& seen, LessonContent& lesson) {
    // `seen` is shared through the recursion, so an anchor inside a box or a list item also
    // clashes with one at the top level. The blocks must have passed checkBlocks first, since
    // value() needs objects.
    for (const auto& b : blocks) {
        const auto t = b.value("t", std::string());
        if (t == "heading") {
            const auto anchor = b.value("anchor", std::string());
            if (anchor.empty() || !seen.insert(anchor).second)
                lesson.errors.push_back("ancre de titre vide ou en double : « " + anchor + " »");
        } else if (t == "box") {
            checkAnchors(b.value("c", json::array()), seen, lesson);
        } else if (t == "list") {
            for (const auto& item : b.value("items", json::array()))
                checkAnchors(item, seen, lesson);
        }
    }
}

// Each section is judged on its own: a faulty one adds a problem and leaves the default that
// loadCourse set, while the others are still taken. An absent edition is accepted as null, without
// a problem.
void checkCourseFile(const json& file, CourseContent& course) {
    const auto edition = file.value("edition", json());
    const bool editionOk =
        edition.is_null() || (edition.is_object() && edition.value("version", json()).is_string() &&
                              edition.value("title", json()).is_string() &&
                              edition.value("subtitle", json()).is_string() &&
                              edition.value("author", json()).is_string());
    if (editionOk)
        course.edition = edition;
    else
        course.problems.push_back("course.json : édition incomplète");
    const auto foreword = file.value("foreword", json::array());
    if (auto fault = checkBlocks(foreword))
        course.problems.push_back("course.json, avant-propos : " + *fault);
    else
        course.foreword = foreword;
    const auto notices = file.value("notices", json());
    // Only these two texts are copied; other keys under the notices are dropped.
    if (notices.is_object() && notices.value("copyright", json()).is_string() &&
        notices.value("risk", json()).is_string())
        course.notices = {{"copyright", notices["copyright"]}, {"risk", notices["risk"]}};
    else
        course.problems.push_back("course.json : mentions « copyright » et « risk » attendues");
}

// Entries are filtered one by one, and faults give their position counted from 1. The lexicon is
// set in any case, with an empty list when `entries` is not an array.
void checkLexicon(const json& file, CourseContent& course) {
    const auto source = file.value("source", json());
    const auto reviewed = file.value("reviewedBy", json());
    const auto entries = file.value("entries", json());
    json kept = json::array();
    if (!entries.is_array()) {
        course.problems.push_back("lexicon.json : liste « entries » attendue");
    } else {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const auto& e = entries[i];
            const auto where = "lexicon.json, entrée " + std::to_string(i + 1) + " : ";
            const auto terms = e.value("terms", json());
            if (!terms.is_array() || terms.empty() ||
                !std::all_of(terms.begin(), terms.end(), nonEmptyText)) {
                course.problems.push_back(where + "mot du lexique sans terme");
                continue;
            }
            if (auto fault = checkInline(e.value("c", json()))) {
                course.problems.push_back(where + *fault);
                continue;
            }
            kept.push_back({{"terms", terms}, {"c", e["c"]}});
        }
    }
    // A source or reviewer that is not a string becomes null without being reported, so the three
    // keys are always present.
    course.lexicon = {{"source", source.is_string() ? source : json()},
                      {"reviewedBy", reviewed.is_string() ? reviewed : json()},
                      {"entries", kept}};
}

}  // namespace

bool isLessonId(std::string_view id) {
    static const std::regex pattern("^[0-9]{2}(-[0-9])?$");
    return std::regex_match(id.begin(), id.end(), pattern);
}

bool isLessonDigest(std::string_view digest) {
    static const std::regex pattern("^[0-9a-f]{64}$");
    return std::regex_match(digest.begin(), digest.end(), pattern);
}

// The pointer leads into `lessons`: it is valid only while the course lives and that vector is not
// changed. Null when no lesson has the id.
const LessonContent* CourseContent::lesson(std::string_view id) const {
    for (const auto& l : lessons)
        if (l.id == id) return &l;
    return nullptr;
}

std::string CourseContent::author() const {
    // value() would throw on a null edition, hence the test.
    return edition.is_object() ? edition.value("author", std::string()) : std::string();
}

// The digest is taken over this object, so adding, renaming or dropping a key here changes the
// digests and earlier validations stop matching. The errors, the digest and the shipped validation
// stay out: a validation can thus be written into the file without altering the digest it names.
json servedText(const LessonContent& lesson) {
    json quiz = json::array();
    for (const auto& q : lesson.quiz)
        quiz.push_back({{"id", q.id},
                        {"question", q.question},
                        {"choices", q.choices},
                        {"answer", q.answer},
                        {"explanation", q.explanation}});
    return {{"id", lesson.id},
            {"number", lesson.number},
            {"chapter", lesson.chapter},
            {"part", lesson.part},
            {"title", lesson.title},
            {"minutes", lesson.minutes},
            {"objectives", lesson.objectives},
            {"proposedBy", lesson.proposedBy ? json(*lesson.proposedBy) : json()},
            {"blocks", lesson.blocks},
            {"keyPoints", lesson.keyPoints},
            {"quiz", quiz}};
}

// Goes on after a fault so the author sees as many as possible in one pass; only a file that is
// not an object ends the reading early. Having errors does not prevent a digest: that depends on
// the id alone.
LessonContent readLesson(const json& file, const std::string& name) {
    LessonContent lesson;
    auto& errors = lesson.errors;
    if (!file.is_object()) {
        errors.push_back(name + " : objet attendu");
        return lesson;
    }
    lesson.id = file.value("id", std::string());
    if (!isLessonId(lesson.id)) errors.push_back("identifiant de leçon inattendu : " + lesson.id);
    lesson.number = countField(file, "number", errors);
    lesson.chapter = countField(file, "chapter", errors);
    lesson.part = countField(file, "part", errors);
    lesson.minutes = countField(file, "minutes", errors);
    if (nonEmptyText(file.value("title", json())))
        lesson.title = file["title"].get<std::string>();
    else
        errors.push_back("« title » : titre attendu");
    lesson.objectives = textList(file, "objectives", errors);
    // A missing list yields two errors, one from textList and this one.
    if (lesson.objectives.empty()) errors.push_back("au moins un objectif attendu");
    lesson.keyPoints = textList(file, "keyPoints", errors);
    if (lesson.keyPoints.empty()) errors.push_back("au moins un point clé attendu");
    const auto proposed = file.value("proposedBy", json());
    if (proposed.is_string()) lesson.proposedBy = proposed.get<std::string>();
    const auto blocks = file.value("blocks", json());
    // When the blocks are refused, `blocks` stays an empty array and the anchors are not checked,
    // because checkAnchors relies on their shape.
    if (auto fault = checkBlocks(blocks)) {
        errors.push_back("texte de la leçon : " + *fault);
    } else {
        lesson.blocks = blocks;
        if (blocks.empty()) errors.push_back("texte de la leçon vide");
        std::set<std::string> anchors;
        checkAnchors(blocks, anchors, lesson);
    }
    readQuiz(file, lesson);
    const auto validated = file.value("validated", json());
    // Only copied here; it is not compared with the digest computed below.
    if (validated.is_string()) lesson.shippedValidation = validated.get<std::string>();
    // Must come last, once the fields are filled. It covers what was kept, not the raw file: a
    // refused question is not part of it.
    if (isLessonId(lesson.id)) lesson.digest = auth::sha256Hex(servedText(lesson).dump());
    return lesson;
}

CourseContent loadCourse(const std::filesystem::path& folder) {
    CourseContent course;
    // Defaults with the final shape, so that readers of the course find the same keys even when a
    // file is missing or faulty.
    course.edition = nullptr;
    course.foreword = json::array();
    course.notices = {{"copyright", ""}, {"risk", ""}};
    course.lexicon = {{"source", nullptr}, {"reviewedBy", nullptr}, {"entries", json::array()}};
    std::string fault;
    if (const auto file = readJson(folder / "course.json", fault))
        checkCourseFile(*file, course);
    else
        course.problems.push_back("course.json : " + fault);
    if (const auto file = readJson(folder / "lexicon.json", fault))
        checkLexicon(*file, course);
    else
        course.problems.push_back("lexicon.json : " + fault);

    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // With `ec`, a folder that cannot be opened gives an empty loop instead of an exception, and
    // the course loads without lessons.
    for (const auto& entry : std::filesystem::directory_iterator(folder / "lessons", ec))
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    if (ec) course.problems.push_back("lessons : dossier illisible");
    // Directory order is unspecified. Sorting makes the outcome repeatable: of two files with the
    // same id, the first by path is kept.
    std::sort(files.begin(), files.end());
    std::set<std::string> ids;
    for (const auto& path : files) {
        const auto name = path.filename().string();
        LessonContent lesson;
        if (const auto file = readJson(path, fault)) {
            lesson = readLesson(*file, name);
        } else {
            // Named after its file so the author can find it; never served as text.
            lesson.id = path.stem().string();
            lesson.title = "Leçon illisible (" + name + ")";
            lesson.errors.push_back(name + " : " + fault);
        }
        // Ids are unique and well formed among the kept lessons, which lookup by id depends on. An
        // unreadable file claims its stem as id: a broken "03.json" is kept as lesson "03", and a
        // later file declaring "03" is left out, with a problem naming it.
        if (!isLessonId(lesson.id) || !ids.insert(lesson.id).second) {
            course.problems.push_back(name +
                                      " : identifiant de leçon absent, mal formé ou en double");
            continue;
        }
        course.lessons.push_back(std::move(lesson));
    }
    // Keys compare as pairs, and false sorts before true: lessons numbered 5 and 2 plus an
    // unreadable one come out as (false, 2), (false, 5), (true, 0). A lesson whose number was
    // refused holds 0 and so comes first. Equal keys keep their path order, as the sort is stable.
    std::stable_sort(course.lessons.begin(), course.lessons.end(),
                     [](const auto& a, const auto& b) {
                         // A lesson that could not be read has no number: it comes last.
                         const auto key = [](const LessonContent& l) {
                             return std::pair(l.digest.empty(), l.number);
                         };
                         return key(a) < key(b);
                     });
    return course;
}

}  // namespace tavro::learning
