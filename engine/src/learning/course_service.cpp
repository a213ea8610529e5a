/*
 * Decides which lessons a reader may see and builds the JSON answers for the course, a lesson and
 * a graded quiz. A CourseView, read from the store, carries the reader's role and the recorded
 * publications; published and visible apply it to the loaded content, and the JSON builders add
 * the reader's progress. The content is only read after construction, so what changes between two
 * answers comes from the store.
 */
#include "learning/course_service.h"

namespace tavro::learning {
namespace {

using nlohmann::json;

// Null means the reader has no recorded attempt, which differs from an attempt scored 0.
json quizSummaryJson(const std::optional<QuizRecord>& quiz) {
    if (!quiz) return nullptr;
    return {{"best", quiz->best}, {"total", quiz->total}, {"passed", quiz->passed}};
}

std::string joined(const std::vector<std::string>& texts) {
    std::string out;
    for (const auto& t : texts) out += (out.empty() ? "" : " ; ") + t;
    return out;
}

}  // namespace

// The content is moved in and owned; the store is only referenced and must outlive the service.
CourseService::CourseService(CourseContent content, store::Store& store)
    : content_(std::move(content)), store_(store) {}

// A copy of the state at this moment. Passing the same view to visibleLesson and lessonJson keeps
// the access decision, the status and the neighbours consistent within one request.
CourseView CourseService::view(const std::string& userId) const {
    return {readRole(store_, userId), readPublications(store_)};
}

bool CourseService::published(const LessonContent& lesson, const CourseView& view) const {
    if (lesson.digest.empty() || !lesson.errors.empty()) return false;
    // A validation recorded on this engine, or a withdrawal, outranks the one shipped with the
    // file.
    const auto recorded = view.publications.find(lesson.id);
    // The recorded row decides alone, even when it says no. With a shipped validation equal to the
    // digest, a row with a null sha256 still gives a draft; a row holding an older digest does
    // too, until the lesson is validated again.
    if (recorded != view.publications.end())
        return recorded->second.sha256 && *recorded->second.sha256 == lesson.digest;
    return lesson.shippedValidation && *lesson.shippedValidation == lesson.digest;
}

// The pointers lead into `content_.lessons`, not into the view, so they stay valid after a
// temporary view is gone.
std::vector<const LessonContent*> CourseService::visible(const CourseView& view) const {
    std::vector<const LessonContent*> out;
    for (const auto& l : content_.lessons)
        if (view.preview() || published(l, view)) out.push_back(&l);
    return out;
}

// Unknown and hidden lessons both give nullptr, so a caller can't tell a reader that a draft
// exists.
const LessonContent* CourseService::visibleLesson(const CourseView& view,
                                                  std::string_view id) const {
    for (const auto* l : visible(view))
        if (l->id == id) return l;
    return nullptr;
}

json CourseService::courseJson(const std::string& userId) const {
    const auto v = view(userId);
    const auto progress = readProgress(store_, userId);
    json lessons = json::array();
    int completed = 0;
    json last = nullptr;
    for (const auto* l : visible(v)) {
        const auto found = progress.lessons.find(l->id);
        const LessonProgress p = found == progress.lessons.end() ? LessonProgress{} : found->second;
        if (p.completed) ++completed;
        // Runs only for visible lessons: if the last one read has since become a draft, `last`
        // stays null. `completed` follows the same rule, so with three finished lessons of which
        // one is hidden it counts 2 and can't exceed `total`.
        if (progress.lastLesson == l->id) last = {{"lesson", l->id}, {"position", p.position}};
        lessons.push_back({{"id", l->id},
                           {"number", l->number},
                           {"chapter", l->chapter},
                           {"part", l->part},
                           {"title", l->title},
                           {"minutes", l->minutes},
                           {"status", published(*l, v) ? "published" : "draft"},
                           {"completed", p.completed},
                           {"quiz", quizSummaryJson(p.quiz)},
                           {"hasQuiz", !l->quiz.empty()},
                           {"objectives", l->objectives},
                           {"proposedBy", l->proposedBy ? json(*l->proposedBy) : json()}});
    }
    // Only a previewing author gets the list of problems; other readers get a general sentence.
    json error = nullptr;
    if (!content_.problems.empty())
        error = v.preview()
                    ? "Le manuel a des défauts à corriger : " + joined(content_.problems) + "."
                    : std::string("Une partie du cours n'a pas pu être chargée.");
    return {{"edition", content_.edition},
            {"foreword", content_.foreword},
            {"account", {{"authorPreview", v.preview()}}},
            {"lessons", lessons},
            {"progress", {{"completed", completed}, {"total", lessons.size()}, {"last", last}}},
            {"notices", content_.notices},
            {"error", error}};
}

json CourseService::lessonJson(const std::string& userId, const LessonContent& lesson,
                               const CourseView& view) const {
    const auto shown = visible(view);
    json previous = nullptr;
    json next = nullptr;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // Compares addresses, so `lesson` must be the object held in `content_`; a copy would
        // leave both neighbours null. Neighbours come from the visible list: with A, draft B, then
        // C, a plain reader goes from A to C, a previewing author to B.
        if (shown[i] != &lesson) continue;
        if (i > 0) previous = shown[i - 1]->id;
        if (i + 1 < shown.size()) next = shown[i + 1]->id;
    }
    const auto progress = readProgress(store_, userId);
    const auto found = progress.lessons.find(lesson.id);
    const LessonProgress p = found == progress.lessons.end() ? LessonProgress{} : found->second;
    json quiz = json::array();
    // Copies three fields only. The answer and explanation of a question go out through
    // quizResultJson, once an attempt is graded.
    for (const auto& q : lesson.quiz)
        quiz.push_back({{"id", q.id}, {"question", q.question}, {"choices", q.choices}});
    json quizProgress = nullptr;
    if (p.quiz) {
        // Starts as an object so that an attempt with no answers is sent as {} and not null.
        json answers = json::object();
        for (const auto& [id, index] : p.quiz->answers) answers[id] = index;
        quizProgress = {{"best", p.quiz->best}, {"total", p.quiz->total}, {"answers", answers}};
    }
    return {{"id", lesson.id},
            {"number", lesson.number},
            {"chapter", lesson.chapter},
            {"part", lesson.part},
            {"title", lesson.title},
            {"minutes", lesson.minutes},
            {"status", published(lesson, view) ? "published" : "draft"},
            {"objectives", lesson.objectives},
            {"previous", previous},
            {"next", next},
            {"proposedBy", lesson.proposedBy ? json(*lesson.proposedBy) : json()},
            {"blocks", lesson.blocks},
            {"keyPoints", lesson.keyPoints},
            {"quiz", quiz},
            {"errors", lesson.errors},
            {"digest", lesson.digest.empty() ? json() : json(lesson.digest)},
            {"progress",
             {{"completed", p.completed}, {"position", p.position}, {"quiz", quizProgress}}}};
}

json quizResultJson(const QuizResult& result) {
    json results = json::array();
    for (const auto& r : result.results)
        results.push_back({{"id", r.id},
                           {"correct", r.correct},
                           {"answer", r.answer},
                           {"explanation", r.explanation}});
    return {{"score", result.score},
            {"total", result.total},
            {"passed", result.passed},
            {"results", results}};
}

}  // namespace tavro::learning
