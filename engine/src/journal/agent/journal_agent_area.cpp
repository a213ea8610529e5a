/*
 * Connects the journal agent to the engine: it reads request bodies into typed messages, registers
 * the routes and installs the worker and the erased-user hook. Shape errors in a body are answered
 * here with a 422, while rules that need the stored conversation are left to the service. The
 * routes, the worker and the hook hold references, so the service and the store must outlive them.
 */
#include "journal/agent/journal_agent_area.h"

#include <set>

#include "app/areas.h"
#include "http/error.h"
#include "journal/agent/journal_agent_service.h"
#include "journal/agent/journal_agent_store.h"
#include "strategies/agent/agent_requests.h"

namespace tavro::journal::agent {
namespace {

using nlohmann::json;

// The pause between two steps of a turn, so the conversation shows them one by one.
constexpr std::chrono::milliseconds kStepPause{300};

// Throws instead of collecting an issue, because nothing else in the body can be acted on without
// a valid conversation.
std::string conversationOf(const json& body) {
    const auto c = body.value("conversation", json(nullptr));
    if (!c.is_string() || !isConversation(c.get<std::string>()))
        throw http::HttpError(422, "La discussion manque ou n'existe pas.",
                              {{"conversation", "`journal`, ou `entry-` suivi d'une entrée."}});
    return c.get<std::string>();
}

// Reads an optional list of ids. An absent or null key gives an empty list, duplicates are dropped
// with the first position kept (a, b, a gives a, b), and each bad element adds its own issue to
// the caller's list.
std::vector<std::string> stringList(const json& body, const char* key, std::vector<http::Issue>& issues) {
    std::vector<std::string> out;
    const auto v = body.value(key, json::array());
    if (v.is_null()) return out;
    if (!v.is_array()) {
        issues.push_back({key, "Une liste est attendue."});
        return out;
    }
    for (const auto& e : v) {
        // The type test comes first because get<std::string> throws on a JSON value that is not a
        // string.
        if (!e.is_string() || e.get<std::string>().size() > 100)
            issues.push_back({key, "Une liste d'identifiants est attendue."});
        else if (std::find(out.begin(), out.end(), e.get<std::string>()) == out.end())
            out.push_back(e.get<std::string>());
    }
    return out;
}

// Gathers the issues of all fields so that one answer can name them together. A bad conversation
// is the exception: conversationOf throws at once and the issues found so far are not sent.
MessageRequest messageRequest(const json& body) {
    std::vector<http::Issue> issues;
    static const std::set<std::string> keys{"conversation", "text", "attachments", "answers",
                                            "intent",       "entryIds", "scope"};
    for (const auto& [k, v] : body.items())
        if (!keys.contains(k)) issues.push_back({k, "Clé inconnue : « " + k + " »."});
    MessageRequest req;
    req.conversation = conversationOf(body);
    const auto text = body.value("text", json(""));
    if (!text.is_string())
        issues.push_back({"text", "Un texte est attendu."});
    else {
        req.text = text.get<std::string>();
        const auto first = req.text.find_first_not_of(" \t\r\n");
        // Trims both ends: for "  hi \n" first is 2 and the last kept index is 3, so two
        // characters are taken. Text made of blanks alone becomes empty, which the service treats
        // as no text.
        req.text = first == std::string::npos ? "" : req.text.substr(first, req.text.find_last_not_of(" \t\r\n") - first + 1);
    }
    req.attachments = stringList(body, "attachments", issues);
    req.entryIds = stringList(body, "entryIds", issues);
    const auto intent = body.value("intent", json("chat"));
    if (!intent.is_string())
        issues.push_back({"intent", "Intention inconnue."});
    else
        req.intent = intent.get<std::string>();
    req.answers = tavro::agent::readAnswers(body, issues);
    const auto scope = body.value("scope", json::object());
    if (!scope.is_object())
        issues.push_back({"scope", "Un objet est attendu."});
    else
        req.scope = scope;
    if (!issues.empty()) throw http::HttpError(422, "Ce message ne peut pas partir tel quel.", issues);
    return req;
}

void installRoutes(app::Areas& a, JournalAgentService& agent) {
    auto& r = a.router;
    r.get("/api/journal/agent", {}, [&agent](const http::Request& req) {
        // Without the query parameter, the conversation of the whole journal is read.
        const auto c = req.query("conversation").value_or("journal");
        if (!isConversation(c)) throw http::HttpError(404, "Cette discussion n'existe pas.");
        return http::Response::json(agent.read(req.user().value, c));
    });
    r.post("/api/journal/agent/messages", {.maxBody = 256 * 1024}, [&agent](const http::Request& req) {
        return http::Response::json(agent.send(req.user().value, messageRequest(req.object())));
    });
    r.post("/api/journal/agent/stop", {.maxBody = 4096}, [&agent](const http::Request& req) {
        return http::Response::json(agent.stop(req.user().value, conversationOf(req.object())));
    });
    r.post("/api/journal/agent/proposals/{id:key}/apply", {.maxBody = 256 * 1024}, [&agent](const http::Request& req) {
        const auto body = req.object();
        // Absent edits arrive as null, which apply takes as no change to the proposal.
        return http::Response::json(agent.apply(req.user().value, std::string(req.param("id")),
                                                conversationOf(body), body.value("edits", json(nullptr))));
    });
    r.post("/api/journal/agent/proposals/{id:key}/dismiss", {.maxBody = 4096}, [&agent](const http::Request& req) {
        const auto body = req.object();
        return http::Response::json(agent.dismiss(req.user().value, std::string(req.param("id")), conversationOf(body)));
    });
}

}  // namespace

std::shared_ptr<JournalAgentService> install(app::Areas& areas, std::chrono::milliseconds pace) {
    auto& agent = areas.own<JournalAgentService>(areas.store, areas.clock, pace);
    installRoutes(areas, agent);
    areas.workers.push_back([&agent](std::stop_token stop) { agent.work(stop); });
    auto& store = areas.store;
    areas.userErased.push_back([&store](const std::string& userId) {
        store.write([&](SQLite::Database& db) { eraseUser(db, userId); });
    });
    // Shares ownership with the last entry of owned while pointing at the agent. This relies on
    // own having just added the agent there, so nothing else may be added to owned in between.
    return {areas.owned.back(), &agent};
}

void install(app::Areas& areas) { install(areas, kStepPause); }

}  // namespace tavro::journal::agent
