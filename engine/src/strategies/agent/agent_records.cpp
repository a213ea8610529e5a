/*
 * Turns the agent's records into the JSON of its API. agentStateJson assembles the whole state
 * from a StateView, calling the smaller functions for events, points, questions and the draft.
 * They read their arguments and keep no state. Missing optional values are written as null, so
 * keys stay present; events differ, as their keys depend on their kind.
 */
#include "strategies/agent/agent_records.h"

#include "strategies/agent/understanding.h"
#include "strategies/files/strategy_files.h"

namespace tavro::agent {
namespace {

using nlohmann::json;

// Only an absent value becomes null: a stored 0 or "" is written as it is.
template <typename T>
json orNull(const std::optional<T>& v) {
    return v ? json(*v) : json(nullptr);
}

json draftJson(const Draft& d) {
    // Created as an array because a default json value is null; a draft with no issues must give
    // [].
    json issues = json::array();
    for (const auto& i : d.issues) issues.push_back({{"path", i.path}, {"message", i.message}});
    return {{"strategy", d.strategy},
            {"valid", d.valid},
            {"issues", issues},
            {"lines", d.lines},
            {"strategyType", orNull(d.strategyType)},
            {"updatedAt", d.updatedAt},
            {"version", orNull(d.version)}};
}

}  // namespace

json questionItemJson(const Question& q) {
    json options = json::array();
    for (const auto& o : q.options)
        options.push_back({{"label", o.label}, {"description", o.description}});
    return {{"header", q.header},
            {"question", q.question},
            {"options", options},
            {"multiSelect", q.multiSelect},
            {"points", q.points}};
}

// The source object has its three keys in every case, so a point taken from a message has that
// number and null for a file or page it lacks.
json pointJson(const Point& p) {
    return {{"id", p.id},
            {"topic", p.topic},
            {"words", p.words},
            {"source",
             {{"file", orNull(p.source.file)},
              {"page", orNull(p.source.page)},
              {"message", orNull(p.source.message)}}},
            {"status", p.status},
            {"rules", p.rules},
            {"note", p.note}};
}

// Each kind copies only its own keys from the body. at() throws when a key is missing, so whoever
// stores an event must write the keys its kind needs; a kind not named here needs "text".
json eventJson(const Event& e) {
    json out = {{"id", e.id}, {"at", e.at}, {"kind", e.kind}};
    if (e.kind == "trader") {
        out["label"] = e.body.at("label");
        out["text"] = e.body.at("text");
        out["files"] = e.body.at("files");
    } else if (e.kind == "questions") {
        out["questionsId"] = e.body.at("questionsId");
        out["items"] = e.body.at("items");
    } else if (e.kind == "answers") {
        out["label"] = e.body.at("label");
        out["items"] = e.body.at("items");
    } else {
        out["text"] = e.body.at("text");
    }
    return out;
}

json agentStateJson(const StateView& v) {
    const auto& k = v.row.knowledge;
    json events = json::array();
    for (const auto& e : v.events) events.push_back(eventJson(e));
    json files = json::array();
    for (const auto& f : v.files) files.push_back(rules::fileJson(f));
    json points = json::array();
    for (const auto& p : k.points) points.push_back(pointJson(p));
    // Stays null when no questions are pending, which a reader can tell apart from an object with
    // an empty items list.
    json questions = nullptr;
    if (k.questions) {
        json items = json::array();
        for (const auto& q : k.questions->items) items.push_back(questionItemJson(q));
        questions = {{"id", k.questions->id}, {"items", items}};
    }
    // Readiness depends on the turn as well as on the knowledge, so the running state is worked
    // out first and passed in.
    const bool running = v.row.turn.status == "running";
    const auto ready = readiness(k, running);
    json versions = json::array();
    for (const auto& ver : v.versions)
        versions.push_back({{"version", ver.version},
                            {"status", ver.status},
                            {"lockedAt", orNull(ver.lockedAt)},
                            {"changeNote", ver.changeNote}});
    // Absent drafts and questions appear as null, while empty lists stay []. Cost is stored in
    // whole millionths of a dollar and divided only here: 2500000 becomes 2.5.
    return {
        {"strategyId", v.strategyId},
        {"name", v.name},
        {"model", v.model},
        {"revision", v.row.revision},
        {"events", events},
        {"files", files},
        {"draft", k.draft ? draftJson(*k.draft) : json(nullptr)},
        {"points", points},
        {"questions", questions},
        {"turn",
         {{"status", v.row.turn.status},
          {"phase", v.row.turn.phase},
          {"startedAt", orNull(v.row.turn.startedAt)},
          {"error", orNull(v.row.turn.error)}}},
        {"readiness", {{"ready", ready.ready}, {"blocking", ready.blocking}}},
        {"cost",
         {{"calls", v.row.spend.calls},
          {"costUsd", static_cast<double>(v.row.spend.costMicroUsd) / 1e6},
          {"inputTokens", v.row.spend.inputTokens},
          {"outputTokens", v.row.spend.outputTokens}}},
        {"versions", versions},
        {"limits", rules::fileLimitsJson()},
    };
}

}  // namespace tavro::agent
