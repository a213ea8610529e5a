/*
 * Turns the JSON bodies of three calls (sending a message, validating a draft, importing a
 * profile) into typed values. Each entry point gathers its problems in one issue list and calls
 * `fail` once at the end, so a caller gets a single 422 naming every bad field found rather than
 * the first one. A value is returned only when that list stayed empty. `readAnswers` is the
 * exception: it reports into the caller's list and leaves the throwing to the caller.
 */
#include "strategies/agent/agent_requests.h"

#include <algorithm>

#include "http/error.h"
#include "ids/prefixed_ids.h"
#include "rules/utf8.h"

namespace tavro::agent {
namespace {

using nlohmann::json;

// Strips spaces, tabs and line ends at both ends and keeps those inside: "  a b\n" has its first
// kept character at 2 and its last at 4, so 4 - 2 + 1 = 3 characters remain.
std::string trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    // Blank text has to leave here: `substr` throws when given `npos` as its start.
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// An unknown key is refused rather than ignored, so a misspelt optional field cannot pass for an
// absent one.
void onlyKeys(const json& body, std::initializer_list<const char*> keys,
              std::vector<http::Issue>& issues) {
    for (const auto& [key, value] : body.items())
        if (std::none_of(keys.begin(), keys.end(), [&](const char* k) { return key == k; }))
            issues.push_back({key, "Clé inconnue : « " + key + " »."});
}

// Does nothing on an empty list, so it belongs after the last check; an issue added later would be
// lost.
void fail(const std::vector<http::Issue>& issues, const char* text) {
    if (!issues.empty()) throw http::HttpError(422, text, issues);
}

}  // namespace

// An absent or null list gives no value, while `[]` gives an empty vector; `AgentService::send`
// treats both as not answering. A value that is not a list also gives no value, but leaves an
// issue behind.
std::optional<std::vector<Answer>> readAnswers(const json& body, std::vector<http::Issue>& issues) {
    std::optional<std::vector<Answer>> out;
    if (const auto a = body.find("answers"); a != body.end() && !a->is_null()) {
        if (!a->is_array()) {
            issues.push_back({"answers", "Les réponses forment une liste."});
        } else {
            std::vector<Answer> answers;
            for (std::size_t i = 0; i < a->size(); ++i) {
                const auto& item = (*a)[i];
                const auto path = "answers[" + std::to_string(i) + "]";
                const auto index = item.is_object() ? item.find("index") : item.end();
                const auto selected = item.is_object() ? item.find("selected") : item.end();
                const auto other = item.is_object() ? item.find("other") : item.end();
                // The object test comes first, and each lookup is compared with `end()` before it
                // is dereferenced. The index must be an unsigned integer: a parsed -1 or 2.0 is
                // refused here, while its upper bound is checked later against the pending
                // questions.
                if (!item.is_object() || index == item.end() || !index->is_number_unsigned() ||
                    selected == item.end() || !selected->is_array() || other == item.end() ||
                    !other->is_string()) {
                    issues.push_back({path, "Une réponse porte `index`, `selected` et `other`."});
                    continue;
                }
                Answer answer{index->get<std::size_t>(), {}, trim(other->get<std::string>())};
                for (const auto& s : *selected) {
                    if (s.is_string())
                        answer.selected.push_back(s.get<std::string>());
                    else
                        issues.push_back({path + ".selected", "Une réponse choisie est un texte."});
                }
                // The length is taken after trimming, and only once the text is known to be valid
                // UTF-8.
                if (!rules::validUtf8(answer.other) ||
                    rules::codePoints(answer.other) > kMaxAnswerChars)
                    issues.push_back({path + ".other", "2 000 caractères au plus par réponse."});
                // An answer with a bad choice or an overlong text is still added, so the result
                // may be used only if no issue was reported.
                answers.push_back(std::move(answer));
            }
            out = std::move(answers);
        }
    }
    return out;
}

SendRequest sendRequest(const json& body) {
    std::vector<http::Issue> issues;
    onlyKeys(body, {"text", "files", "answers"}, issues);
    SendRequest req;
    // An absent text is allowed and stays empty, but an explicit null is refused, unlike for
    // `files` and `answers`.
    if (const auto t = body.find("text"); t != body.end()) {
        if (!t->is_string() || !rules::validUtf8(t->get<std::string>()))
            issues.push_back({"text", "Le message doit être un texte."});
        else
            req.text = trim(t->get<std::string>());
        // A text refused just above left `req.text` empty, so it counts zero characters and gets
        // no second issue.
        if (rules::codePoints(req.text) > kMaxMessageChars)
            issues.push_back({"text",
                              "20 000 caractères au plus par message : pour un texte plus long, "
                              "joins-le en fichier."});
    }
    if (const auto f = body.find("files"); f != body.end() && !f->is_null()) {
        if (!f->is_array()) {
            issues.push_back({"files", "Les fichiers joints forment une liste."});
        } else {
            // The limit applies to the list as received, before duplicates are dropped: 21 copies
            // of one id are refused. The loop still runs, so bad ids are reported in the same
            // reply.
            if (f->size() > kMaxFilesPerMessage)
                issues.push_back({"files", "20 fichiers au plus par message."});
            for (std::size_t i = 0; i < f->size(); ++i) {
                const auto& id = (*f)[i];
                if (!id.is_string() || !ids::isFileId(id.get<std::string>()))
                    issues.push_back(
                        {"files[" + std::to_string(i) + "]", "Identifiant de fichier invalide."});
                else if (std::find(req.files.begin(), req.files.end(), id.get<std::string>()) ==
                         req.files.end())
                    req.files.push_back(id.get<std::string>());
            }
        }
    }
    req.answers = readAnswers(body, issues);
    fail(issues, "Ce message ne peut pas partir tel quel.");
    return req;
}

std::optional<std::string> changeNote(const json& body) {
    std::vector<http::Issue> issues;
    onlyKeys(body, {"changeNote"}, issues);
    std::optional<std::string> note;
    if (const auto n = body.find("changeNote"); n != body.end() && !n->is_null()) {
        if (!n->is_string() || !rules::validUtf8(n->get<std::string>())) {
            issues.push_back({"changeNote", "La note de version est un texte."});
        } else {
            auto text = trim(n->get<std::string>());
            if (rules::codePoints(text) > kMaxChangeNoteChars)
                issues.push_back({"changeNote", "500 caractères au plus."});
            // A blank note becomes no note at all, so callers handle a single empty case.
            if (!text.empty()) note = std::move(text);
        }
    }
    fail(issues, "La note de version ne convient pas.");
    return note;
}

// Both fields are required here, and null is refused for either. The id may hold 1 to 64 bytes.
ProfileImport profileImport(const json& body) {
    std::vector<http::Issue> issues;
    onlyKeys(body, {"profileId", "version"}, issues);
    ProfileImport out;
    const auto id = body.find("profileId");
    if (id == body.end() || !id->is_string() || id->get<std::string>().empty() ||
        id->get<std::string>().size() > 64)
        issues.push_back({"profileId", "Identifiant de profil invalide."});
    else
        out.profileId = id->get<std::string>();
    const auto v = body.find("version");
    // The range is tested as `long long` before the value is narrowed to `int`, so an oversized
    // number cannot wrap into a valid version. Even 18446744073709551615 is caught: it converts to
    // -1, which is below 1.
    if (v == body.end() || !v->is_number_integer() || v->get<long long>() < 1 ||
        v->get<long long>() > 100000)
        issues.push_back({"version", "Numéro de version invalide."});
    else
        out.version = v->get<int>();
    fail(issues, "Ce profil ne peut pas être joint.");
    return out;
}

}  // namespace tavro::agent
