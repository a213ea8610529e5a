/*
 * Connects the course to the application: install loads the content, gives the service to the
 * application's areas, then registers the HTTP routes, the command-line tools and the account
 * erasure hook. Handlers hold references to that service, the store and the clock. A request
 * passes through parameter and body checks, then the reader's view, then a store write or a JSON
 * answer. Refusals are mostly thrown as HttpError, and body checks gather their issues so that one
 * answer can report several.
 */
#include "learning/learning_area.h"

#include <cmath>
#include <ostream>

#include "app/areas.h"
#include "http/error.h"
#include "ids/user_id.h"
#include "learning/course_service.h"
#include "log/log.h"

namespace tavro::learning {
namespace {

using nlohmann::json;

constexpr const char* kUnknownLesson = "Cette leçon n'existe pas.";

// A malformed id gets the same 404 and message as an unknown lesson.
std::string lessonParam(const http::Request& req) {
    auto id = std::string(req.param("id"));
    if (!isLessonId(id)) throw http::HttpError(404, kUnknownLesson);
    return id;
}

// Collects the unknown keys before throwing, so a body with two of them is answered with two
// issues in a single 422.
void onlyKeys(const json& body, std::initializer_list<const char*> keys) {
    std::vector<http::Issue> issues;
    for (const auto& [key, value] : body.items())
        if (std::find_if(keys.begin(), keys.end(), [&](const char* k) { return key == k; }) ==
            keys.end())
            issues.push_back({key, "Clé inconnue : « " + key + " »."});
    if (!issues.empty()) throw http::HttpError(422, "La demande ne convient pas.", issues);
}

// Returns a map that grade and saveAttempt can use directly: its ids exist in the quiz and its
// indexes point to a real choice. Questions may be left out, since only the answers present are
// checked, and an empty object passes.
std::map<std::string, int> quizAnswers(const json& body, const LessonContent& lesson) {
    onlyKeys(body, {"answers"});
    const auto found = body.find("answers");
    if (found == body.end() || !found->is_object())
        throw http::HttpError(422, "Les réponses du quiz sont attendues.",
                              {{"answers", "Un objet : question, puis l'indice du choix."}});
    std::map<std::string, int> answers;
    std::vector<http::Issue> issues;
    for (const auto& [id, index] : found->items()) {
        const auto q = std::find_if(lesson.quiz.begin(), lesson.quiz.end(),
                                    [&](const QuizQuestion& x) { return x.id == id; });
        // The id is settled first because the range test reads `q->choices`. With 4 choices, 0 to
        // 3 are accepted and 4 is refused. The comparison is made in long long, before the value
        // is narrowed to int.
        if (q == lesson.quiz.end()) {
            issues.push_back({"answers." + id, "Cette question n'est pas dans le quiz."});
        } else if (!index.is_number_integer() || index.get<long long>() < 0 ||
                   index.get<long long>() >= static_cast<long long>(q->choices.size())) {
            issues.push_back({"answers." + id, "Choix hors de la question."});
        } else {
            answers[id] = index.get<int>();
        }
    }
    if (!issues.empty())
        throw http::HttpError(422, "Les réponses du quiz ne conviennent pas.", issues);
    return answers;
}

void installRoutes(app::Areas& a, CourseService& course) {
    auto& store = a.store;
    const auto& clock = a.clock;
    auto& r = a.router;
    const http::RouteOptions read{};
    // Used by the routes here that take a body; their JSON is a few short fields.
    const http::RouteOptions small{.maxBody = 4096};

    // Open access and no look at the course: it answers ok even when the content was loaded with
    // problems.
    r.get("/api/course/health", {.access = http::Access::open}, [](const http::Request&) {
        return http::Response::json({{"status", "ok"}});
    });

    r.get("/api/course", read, [&course](const http::Request& req) {
        return http::Response::json(course.courseJson(req.user().value));
    });

    r.get("/api/course/lexicon", read, [&course](const http::Request&) {
        // A copy, because the loaded content is const and `error` is added to the answer.
        auto out = course.content().lexicon;
        out["error"] = nullptr;
        return http::Response::json(out);
    });

    r.get("/api/course/lessons/{id:key}", read, [&course, &clock](const http::Request& req) {
        const auto id = lessonParam(req);
        const auto& user = req.user().value;
        // Taken before any store read, so a refused request costs little. The id's form is checked
        // earlier and a malformed one uses up nothing, while a well-formed unknown id does count.
        // The 429 is returned, not thrown, so that it can carry the delay in both the body and the
        // Retry-After header.
        if (const int wait = course.rateLimit().take(user, clock.nowMs()); wait > 0)
            return http::Response::json(
                       {{"error", "Trop de leçons ouvertes d'un coup : réessaie dans " +
                                      std::to_string(wait) + " s."},
                        {"retryAfter", wait}},
                       429)
                .header("Retry-After", std::to_string(wait));
        // The same view decides access and builds the answer, so status and neighbours match the
        // decision.
        const auto view = course.view(user);
        const auto* lesson = course.visibleLesson(view, id);
        if (!lesson) throw http::HttpError(404, kUnknownLesson);
        return http::Response::json(course.lessonJson(user, *lesson, view));
    });

    r.post("/api/course/lessons/{id:key}/quiz", small, [&course, &store](const http::Request& req) {
        const auto id = lessonParam(req);
        const auto& user = req.user().value;
        // The view is a temporary, but the returned pointer leads into the service's content and
        // stays valid.
        const auto* lesson = course.visibleLesson(course.view(user), id);
        if (!lesson || lesson->quiz.empty()) throw http::HttpError(404, kUnknownLesson);
        // Answers are checked before grading, and the attempt is saved before the result is sent:
        // a failed save doesn't return a score that was never recorded.
        const auto answers = quizAnswers(req.object(), *lesson);
        const auto result = grade(lesson->quiz, answers);
        saveAttempt(store, user, id, result.score, result.total, result.passed, answers);
        return http::Response::json(quizResultJson(result));
    });

    r.post("/api/course/progress", small, [&course, &store, &clock](const http::Request& req) {
        const auto& body = req.object();
        onlyKeys(body, {"lesson", "position", "finished"});
        // A missing key reads as null and fails the type tests below, so absent and wrongly typed
        // fields get the same issue and all three are required.
        const auto lesson = body.value("lesson", json());
        const auto position = body.value("position", json());
        const auto finished = body.value("finished", json());
        std::vector<http::Issue> issues;
        if (!lesson.is_string() || !isLessonId(lesson.get<std::string>()))
            issues.push_back({"lesson", "Identifiant de leçon attendu."});
        if (!position.is_number() || !std::isfinite(position.get<double>()))
            issues.push_back({"position", "Un nombre entre 0 et 1."});
        if (!finished.is_boolean()) issues.push_back({"finished", "Vrai ou faux."});
        if (!issues.empty()) throw http::HttpError(422, "La progression ne convient pas.", issues);
        const auto id = lesson.get<std::string>();
        const auto& user = req.user().value;
        if (!course.visibleLesson(course.view(user), id))
            throw http::HttpError(404, kUnknownLesson);
        // A finite number out of range is brought back, not refused: 1.2 is stored as 1.0 and -0.1
        // as 0.0. This keeps the value within the table's CHECK.
        saveProgress(store, user, id, std::clamp(position.get<double>(), 0.0, 1.0),
                     finished.get<bool>(), clock.nowMs());
        return http::Response::json({{"ok", true}});
    });

    r.add(http::Method::put, "/api/course/account", small, [&store](const http::Request& req) {
        const auto& body = req.object();
        onlyKeys(body, {"authorPreview"});
        const auto on = body.value("authorPreview", json());
        if (!on.is_boolean())
            throw http::HttpError(422, "L'aperçu auteur ne convient pas.",
                                  {{"authorPreview", "Vrai ou faux."}});
        // The author test happens inside the update, so there is no role read before it. Turning
        // the preview off is refused for a non-author as well.
        if (!setAuthorPreview(store, req.user().value, on.get<bool>()))
            throw http::HttpError(403, "Seul l'auteur du cours peut activer l'aperçu auteur.");
        return http::Response::json({{"authorPreview", on.get<bool>()}});
    });

    r.post("/api/course/lessons/{id:key}/validate", small,
           [&course, &store, &clock](const http::Request& req) {
               const auto id = lessonParam(req);
               const auto& user = req.user().value;
               const auto view = course.view(user);
               // The signer is the session's account, and only the author's may sign.
               if (!view.role.author)
                   throw http::HttpError(403, "Seul l'auteur du cours peut valider une leçon.");
               // Looks in the whole content, not in the visible lessons, so an author with the
               // preview off can still validate a draft.
               const auto* lesson = course.content().lesson(id);
               if (!lesson) throw http::HttpError(404, kUnknownLesson);
               const auto& body = req.object();
               onlyKeys(body, {"by", "sha256"});
               const auto by = body.value("by", json());
               const auto sha = body.value("sha256", json());
               std::vector<http::Issue> issues;
               const auto author = course.content().author();
               // An edition without an author name accepts no validation, whatever `by` contains.
               if (!by.is_string() || author.empty() || by.get<std::string>() != author)
                   issues.push_back({"by", "Le nom de l'auteur de l'édition est attendu."});
               if (!sha.is_string() || !isLessonDigest(sha.get<std::string>()))
                   issues.push_back({"sha256", "Empreinte de leçon invalide."});
               if (!issues.empty())
                   throw http::HttpError(422, "La validation ne convient pas.", issues);
               // published() treats a lesson with errors or without a digest as a draft, so
               // recording a validation for it would have no effect.
               if (!lesson->errors.empty() || lesson->digest.empty())
                   throw http::HttpError(
                       422,
                       "Cette leçon ne peut pas être validée tant que ses défauts restent à "
                       "corriger.");
               // The caller sends the digest of the text that was read. If the content now loaded
               // has another digest, 409 sets this apart from the malformed digest answered with
               // 422 above.
               if (sha.get<std::string>() != lesson->digest)
                   throw http::HttpError(409,
                                         "La leçon a changé depuis que tu l'as ouverte : relis-la "
                                         "avant de la valider.");
               publish(store, id, lesson->digest, user, author, clock.nowMs());
               log::info("course: lesson " + id + " validated");
               return http::Response::json({{"id", id}, {"status", "published"}});
           });
}

// The tools share their exit codes: 0 for success, 2 for wrong arguments, 1 when the arguments are
// fine but the lesson is unknown or the check finds faults.
void installTools(app::Areas& a, CourseService& course) {
    a.tools.add(
        {"course", "author"},
        "course author --user ID [--remove yes]   gives (or takes back) the course author "
        "role to an account",
        [](app::ToolContext& ctx) {
            std::string error;
            // Two failures share this branch: parse fills `error` for arguments it rejects, while
            // an empty `error` means --user was not given.
            if (!ctx.args.parse({"--user", "--remove"}, error) || !ctx.args.value("--user")) {
                ctx.err << (error.empty() ? "--user is required" : error) << "\n";
                return 2;
            }
            const auto user = *ctx.args.value("--user");
            const auto remove = ctx.args.value("--remove");
            // The call below only looks at whether --remove is present, so any value but yes has
            // to stop here; otherwise `--remove no` would take the role away.
            if (!ids::isUuid(user) || (remove && *remove != "yes")) {
                ctx.err << "course author: --user takes an account id, --remove only yes\n";
                return 2;
            }
            setAuthor(ctx.store, user, !remove);
            ctx.out << (remove ? "no longer the course author: " : "course author: ") << user
                    << "\n";
            return 0;
        });
    a.tools.add({"course", "withdraw"},
                "course withdraw --lesson ID   sends a published lesson back to draft",
                [&course](app::ToolContext& ctx) {
                    std::string error;
                    if (!ctx.args.parse({"--lesson"}, error) || !ctx.args.value("--lesson")) {
                        ctx.err << (error.empty() ? "--lesson is required" : error) << "\n";
                        return 2;
                    }
                    const auto id = *ctx.args.value("--lesson");
                    // Checked against the loaded lessons so that a mistyped id doesn't leave a
                    // publication row for a lesson that doesn't exist.
                    if (!course.content().lesson(id)) {
                        ctx.err << "course withdraw: no lesson " << id << "\n";
                        return 1;
                    }
                    // No digest makes this a withdrawal, and no signer account is recorded since a
                    // tool has no session; the edition's author name fills the required
                    // `signer_name`.
                    publish(ctx.store, id, std::nullopt, std::nullopt, course.content().author(),
                            ctx.clock.nowMs());
                    ctx.out << "lesson " << id << " is a draft\n";
                    return 0;
                });
    a.tools.add({"course", "check"},
                "course check   checks the course files, prints each lesson's digest and faults",
                [&course](app::ToolContext& ctx) {
                    const auto& c = course.content();
                    // Course problems and lesson errors add up: 1 problem and 2 lesson errors make
                    // 3 faults and exit code 1. A draft is not a fault.
                    int faults = static_cast<int>(c.problems.size());
                    for (const auto& p : c.problems) ctx.out << "course: " << p << "\n";
                    for (const auto& l : c.lessons) {
                        // "validated" here compares only the validation shipped with the file.
                        // Validations and withdrawals recorded in the store are not read, so a
                        // lesson published through the route can still be printed as a draft.
                        ctx.out << l.id << " " << (l.digest.empty() ? "-" : l.digest) << " "
                                << (l.shippedValidation == l.digest ? "validated" : "draft")
                                << "\n";
                        for (const auto& e : l.errors) ctx.out << l.id << ": " << e << "\n";
                        faults += static_cast<int>(l.errors.size());
                    }
                    return faults == 0 ? 0 : 1;
                });
}

}  // namespace

std::filesystem::path defaultCourseFolder() { return TAVRO_COURSE_DIR; }

void install(app::Areas& a) { install(a, defaultCourseFolder()); }

void install(app::Areas& a, const std::filesystem::path& courseFolder) {
    auto content = loadCourse(courseFolder);
    // Problems are logged and don't stop the start: the service is still created with what was
    // loaded. The loop must stay before the move below, which empties `content`.
    for (const auto& p : content.problems) log::warn("course: " + p);
    auto& course = a.own<CourseService>(std::move(content), a.store);
    installRoutes(a, course);
    installTools(a, course);
    // Captures the store, not `a`, so the hook depends only on the store still existing when an
    // account is erased.
    a.userErased.push_back(
        [&store = a.store](const std::string& userId) { eraseUserCourse(store, userId); });
}

}  // namespace tavro::learning
