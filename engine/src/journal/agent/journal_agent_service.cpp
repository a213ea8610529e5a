/*
 * Runs the journal agent's conversations: send checks a message and stores it as a running turn,
 * the queue hands its key to a worker, and runTurn plans the turn, shows its steps one by one and
 * stores the outcome. The conversation row is the state shared by requests and worker: send
 * refuses a running row, and runTurn leaves a row with another status alone. A shutdown can leave
 * a row running, and recover closes it at the next start. Proposals left pending by a finished
 * turn are then carried out by apply or put aside by dismiss.
 */
#include "journal/agent/journal_agent_service.h"

#include <algorithm>
#include <random>
#include <set>

#include "ai/call_log.h"
#include "ai/simulated_models.h"
#include "http/error.h"
#include "journal/agent/journal_agent_store.h"
#include "journal/agent/simulated_journal_agent.h"
#include "journal/journal_figures.h"
#include "journal/journal_ids.h"
#include "journal/journal_query.h"
#include "journal/journal_records.h"
#include "journal/journal_store.h"
#include "journal/journal_zone.h"
#include "log/log.h"
#include "rules/utf8.h"
#include "strategies/agent/simulated_agent.h"

namespace tavro::journal::agent {
namespace {

using nlohmann::json;

constexpr const char* kService = "journal.agent";
constexpr const char* kUnknownConversation = "Cette discussion n'existe pas.";
constexpr const char* kUnknownProposal = "Cette proposition n'existe pas.";
constexpr const char* kCannotFinish = "L'agent n'a pas pu finir son tour : renvoie ton message pour réessayer.";
constexpr const char* kEngineStopped =
    "Le moteur s'est arrêté pendant ce tour : l'agent n'en a rien retenu. Renvoie ton message pour reprendre.";
constexpr const char* kStaleBatch =
    "Le journal a changé depuis cette proposition : rien n'a été fait, demande à l'agent de la refaire.";
constexpr const char* kStalePrefill =
    "Remplacée par une proposition plus récente, ou le journal a changé depuis : rien n'a été fait.";
constexpr std::size_t kMaxText = 20000;
constexpr std::size_t kMaxAttachments = 20;

// The queue knows a turn by this single string. splitKey cuts at the first newline, so a user id
// must not contain one.
std::string keyOf(const std::string& userId, const std::string& conversation) {
    return userId + "\n" + conversation;
}
std::pair<std::string, std::string> splitKey(const std::string& key) {
    const auto at = key.find('\n');
    return {key.substr(0, at), key.substr(at + 1)};
}

// Tells one run of the engine from another. It is stored with each turn's input, and recover
// compares it to find turns begun by an earlier run.
std::string randomMark() {
    std::random_device rd;
    return std::to_string(rd()) + std::to_string(rd());
}

// A malformed name, an unknown entry and a deleted entry get the same 404, so the answer does not
// tell them apart.
void checkConversation(SQLite::Database& db, const std::string& userId, const std::string& conversation) {
    if (!isConversation(conversation)) throw http::HttpError(404, kUnknownConversation);
    if (conversation == "journal") return;
    // Skips the six characters of "entry-" and puts the entry prefix back: "entry-X" is looked up
    // as "je_X".
    const auto entry = readEntry(db, userId, "je_" + conversation.substr(6));
    if (!entry || entry->status == "deleted") throw http::HttpError(404, kUnknownConversation);
}

// The full state of a conversation, as read, send, apply and dismiss return it. It reads from the
// database and not from a caller's row, so callers must save their changes first. Pending
// questions are hidden while a turn runs, because that turn may answer or replace them. Cost is
// stored in millionths: 1500000 is shown as 1.5.
json stateJson(SQLite::Database& db, const std::string& userId, const std::string& conversation) {
    const auto row = loadConversation(db, userId, conversation);
    json proposals = json::array();
    for (const auto& p : proposalsOf(db, userId, conversation)) proposals.push_back(proposalJson(p));
    return {{"conversation", conversation},
            {"model", ai::assistantModel},
            {"turn",
             {{"status", row.status},
              {"phase", row.phase},
              {"startedAt", row.startedAt ? json(*row.startedAt) : json(nullptr)},
              {"error", row.error ? json(*row.error) : json(nullptr)}}},
            {"events", eventsJson(db, userId, conversation)},
            {"pending", row.status == "running" ? json(nullptr) : pendingOf(row.knowledge)},
            {"proposals", proposals},
            {"scope", row.knowledge.value("scope", json(nullptr))},
            {"cost",
             {{"calls", row.calls},
              {"costUsd", static_cast<double>(row.costMicroUsd) / 1e6},
              {"inputTokens", row.inputTokens},
              {"outputTokens", row.outputTokens}}},
            // The simulated agent always answers: no key is needed on this engine.
            {"hasKey", true},
            {"keyHelp", nullptr},
            {"revision", row.revision}};
}

// Closes a turn that cannot go on. Moving the status off running lets send accept a new message,
// and clearing the input drops what the worker would have run. The same text goes to the event
// list and to the turn's error.
void endFailed(SQLite::Database& db, const std::string& userId, const std::string& conversation,
               ConversationRow& row, std::int64_t now, const std::string& text) {
    appendEvent(db, userId, conversation, row, now, "error", {{"text", text}});
    row.status = "failed";
    row.phase = "";
    row.error = text;
    row.input = nullptr;
    saveConversation(db, userId, conversation, row);
}

// Writes answers into the stored turn input; answersFrom reads them back in the worker, so the two
// must keep the same keys.
json answersJson(const std::vector<tavro::agent::Answer>& answers) {
    json out = json::array();
    for (const auto& a : answers) out.push_back({{"index", a.index}, {"selected", a.selected}, {"other", a.other}});
    return out;
}

// Uses at, so a stored answer that lacks a key throws, and runGuarded then ends the turn as
// failed.
std::vector<tavro::agent::Answer> answersFrom(const json& j) {
    std::vector<tavro::agent::Answer> out;
    for (const auto& a : j)
        out.push_back({a.at("index").get<std::size_t>(), a.at("selected").get<std::vector<std::string>>(), a.at("other")});
    return out;
}

// What the message reads: the view and filters shown, or the whole journal when widened.
struct ScopeRead {
    // Saved under "scope" in the conversation's knowledge, and shown to the client by stateJson.
    json state;
    // Ids on the query's first page, at most 100; send may replace them.
    std::vector<std::string> entryIds;
};
// Runs the same query as the journal view the user is looking at, so the agent's figures match the
// filters shown. Problems with the zone, view and filters are gathered and thrown as one 422.
ScopeRead readScope(SQLite::Database& db, const std::string& userId, const json& scope) {
    std::vector<http::Issue> issues;
    const auto shape = loadShape(db, userId);
    const bool widen = scope.value("widen", false) == true;
    const auto tz = scope.value("timeZone", json("UTC"));
    const auto zone = tz.is_string() ? Zone::find(tz.get<std::string>()) : std::nullopt;
    if (!zone) issues.push_back({"scope.timeZone", "Fuseau horaire inconnu."});
    QueryRequest q;
    // When widened, the view and filters sent by the client are not read at all, and the request
    // keeps its defaults.
    if (!widen) {
        q.view = readViewSpec(scope.value("view", json{{"kind", "chronological"}, {"categoryId", nullptr},
                                                       {"templateId", nullptr}, {"calendar", nullptr}}),
                              issues, "scope.view");
        q.filters = readFilters(scope.value("filters", json::object()), shape, issues, "scope.filters");
    }
    q.limit = 100;
    // An unknown zone has added an issue, so past this throw zone holds a value and may be
    // dereferenced.
    if (!issues.empty()) throw http::HttpError(422, "Ce que l'agent doit lire ne convient pas.", issues);
    const auto outcome = runQuery(db, userId, shape, q, *zone);
    const auto result = queryResultJson(outcome, scopeLabels(db, userId, shape, q, *zone), shape, *zone);
    ScopeRead out;
    // A set, because several entries may link the same strategy and each counts once.
    std::set<std::string> strategies;
    for (const auto& e : outcome.page) {
        out.entryIds.push_back(e.id);
        if (e.links.is_object() && e.links.value("strategy", json(nullptr)).is_object())
            strategies.insert(e.links["strategy"].value("strategyId", ""));
    }
    // The summary comes from the query result, while the strategies are counted on the fetched
    // page alone. Their number is capped at 5, so 7 distinct strategies are reported as 5.
    out.state = {{"widen", widen},
                 {"timeZone", tz},
                 {"scope", result.at("scope")},
                 {"summary", result.at("summary")},
                 {"lowSample", result.at("summary").value("lowSample", false)},
                 {"includeStrategies", scope.value("includeStrategies", false) == true},
                 {"linkedStrategies", std::min<std::size_t>(strategies.size(), 5)}};
    return out;
}

}  // namespace

// The part after "entry-" is an entry id without its prefix; the prefix is added back so that
// isJournalId can judge it.
bool isConversation(const std::string& name) {
    if (name == "journal") return true;
    return name.rfind("entry-", 0) == 0 && isJournalId("je_", "je_" + name.substr(6));
}

JournalAgentService::JournalAgentService(store::Store& store, const clock::Clock& clock,
                                         std::chrono::milliseconds pace)
    : store_(store), clock_(clock), boot_(randomMark()), turns_(pace) {}

json JournalAgentService::read(const std::string& userId, const std::string& conversation) {
    return store_.read([&](SQLite::Database& db) {
        checkConversation(db, userId, conversation);
        return stateJson(db, userId, conversation);
    });
}

// Starts a turn. Checks that need no database come first, and those that depend on the
// conversation run inside the write, next to the change they guard. The returned state already
// shows the turn as running; the reply itself is found by later reads.
json JournalAgentService::send(const std::string& userId, const MessageRequest& req) {
    std::vector<http::Issue> issues;
    // The limit counts code points and not bytes, so an accented letter counts as one. Validity is
    // tested first, so malformed text is not counted.
    if (!rules::validUtf8(req.text) || rules::codePoints(req.text) > kMaxText)
        issues.push_back({"text", "20 000 caractères au plus par message."});
    if (req.attachments.size() > kMaxAttachments)
        issues.push_back({"attachments", "20 captures au plus par message."});
    static const std::set<std::string> intents{"chat", "quick_entry", "review", "analyse_captures"};
    if (!intents.contains(req.intent)) issues.push_back({"intent", "Intention inconnue."});
    // An empty answer list counts as no answers, so it cannot make up for missing text and
    // captures.
    const bool answering = req.answers && !req.answers->empty();
    if (req.text.empty() && req.attachments.empty() && !answering)
        issues.push_back({"text", "Écris un message, joins une capture ou réponds aux questions."});
    if (!issues.empty()) throw http::HttpError(422, "Ce message ne peut pas partir tel quel.", issues);
    const auto now = clock_.nowMs();
    auto answer = store_.write([&](SQLite::Database& db) {
        checkConversation(db, userId, req.conversation);
        auto row = loadConversation(db, userId, req.conversation);
        // Checked in the same write that sets the status to running, which keeps a conversation to
        // one turn at a time.
        if (row.status == "running")
            throw http::HttpError(409, "L'agent n'a pas fini son tour : attends sa réponse ou arrête-le, puis envoie ton message.");
        std::vector<http::Issue> found;
        for (std::size_t i = 0; i < req.attachments.size(); ++i)
            if (!readAttachment(db, userId, req.attachments[i], false))
                found.push_back({"attachments[" + std::to_string(i) + "]", "Cette capture n'est pas dans ton journal."});
        if (!found.empty()) throw http::HttpError(422, "Une capture jointe est introuvable.", found);
        const auto pending = pendingOf(row.knowledge);
        if (answering) {
            if (pending.is_null())
                throw http::HttpError(409, "Ces questions ne sont plus en attente : relis la discussion.");
            std::set<std::size_t> seen;
            for (std::size_t i = 0; i < req.answers->size(); ++i) {
                const auto& a = (*req.answers)[i];
                // The range test comes before the insert, so seen holds valid indexes only. With
                // two pending questions, indexes 0, 0, 2 give two issues: the second 0 is a repeat
                // and 2 is out of range.
                if (a.index >= pending["items"].size() || !seen.insert(a.index).second)
                    found.push_back({"answers[" + std::to_string(i) + "].index", "Cette question n'est pas en attente."});
                else if (a.selected.empty() && a.other.empty())
                    found.push_back({"answers[" + std::to_string(i) + "]", "Choisis une réponse ou écris la tienne."});
            }
            if (!found.empty()) throw http::HttpError(422, "Tes réponses ne conviennent pas.", found);
        }
        auto scope = readScope(db, userId, req.scope);
        // Later lines win: ids named in the request replace the page that was read, and the
        // conversation of an entry narrows the turn to that entry whatever was sent.
        if (!req.entryIds.empty()) scope.entryIds = req.entryIds;
        if (req.conversation != "journal") scope.entryIds = {"je_" + req.conversation.substr(6)};
        // The counter lives in the knowledge and gives each message its label: after two messages
        // the next is "M3". finish carries it over when a turn replaces the knowledge.
        const int message = row.knowledge.value("messages", 0) + 1;
        row.knowledge["messages"] = message;
        row.knowledge["scope"] = scope.state;
        const auto label = "M" + std::to_string(message);
        if (answering) {
            json items = json::array();
            for (const auto& a : *req.answers) {
                std::string text;
                // Joins the choices and the free text with a separator placed only between parts:
                // choices A and B with other C give "A · B · C".
                for (const auto& s : a.selected) text += (text.empty() ? "" : " · ") + s;
                if (!a.other.empty()) text += (text.empty() ? "" : " · ") + a.other;
                items.push_back({{"question", pending["items"][a.index]["question"]}, {"answer", text}});
            }
            appendEvent(db, userId, req.conversation, row, now, "answers", {{"label", label}, {"items", items}});
        }
        // A message with both answers and text makes two events under the same label; one with
        // answers alone makes no trader event.
        if (!req.text.empty() || !req.attachments.empty())
            appendEvent(db, userId, req.conversation, row, now, "trader",
                        {{"label", label},
                         {"text", req.text},
                         {"attachments", req.attachments},
                         {"intent", req.intent},
                         {"scope", scope.state["widen"] == true ? json::array() : scope.state["scope"]["labels"]}});
        row.status = "running";
        row.phase = "Lecture de ton message…";
        row.startedAt = now;
        row.error.reset();
        // All that the worker needs from the request is kept in the row, because the queue carries
        // only the key. Keys written here must match those read in runTurn and recover.
        row.input = {{"boot", boot_},
                     {"intent", req.intent},
                     {"text", req.text},
                     {"attachments", req.attachments},
                     {"answered", answering},
                     {"answers", answering ? answersJson(*req.answers) : json::array()},
                     {"entryIds", scope.entryIds},
                     {"timeZone", scope.state["timeZone"]}};
        saveConversation(db, userId, req.conversation, row);
        return stateJson(db, userId, req.conversation);
    });
    // Queued only after the write. A worker that took the key earlier could find a row that is not
    // running yet and return, leaving the turn with nobody to run it.
    turns_.push(keyOf(userId, req.conversation));
    return answer;
}

// Only asks for the stop and does not wait: runTurn notices it at its next pause or in finish, so
// the returned state may still say running. A conversation with no running turn is simply read.
json JournalAgentService::stop(const std::string& userId, const std::string& conversation) {
    const bool running = store_.read([&](SQLite::Database& db) {
        checkConversation(db, userId, conversation);
        return loadConversation(db, userId, conversation).status == "running";
    });
    if (running) turns_.askStop(keyOf(userId, conversation));
    return read(userId, conversation);
}

// Plays one turn in three stages: plan it from the stored input, save its steps one at a time with
// a pause before each, then record the outcome in finish. Exceptions are left to runGuarded.
void JournalAgentService::runTurn(const std::string& key, std::stop_token shutdown) {
    const auto [userId, conversation] = splitKey(key);
    const auto started = clock_.nowMs();
    const auto plan = store_.write([&](SQLite::Database& db) -> std::optional<JournalTurnPlan> {
        auto row = loadConversation(db, userId, conversation);
        // A queued key does not prove that a turn is still due, since the row may have been ended
        // in the meantime.
        if (row.status != "running") return std::nullopt;
        // A running row without input cannot be planned, so it is failed at once; otherwise send
        // would keep refusing messages.
        if (row.input.is_null()) {
            endFailed(db, userId, conversation, row, clock_.nowMs(), kCannotFinish);
            return std::nullopt;
        }
        JournalTurnInput in;
        in.userId = userId;
        in.conversation = conversation;
        in.intent = row.input.at("intent");
        in.text = row.input.at("text");
        in.attachments = row.input.at("attachments").get<std::vector<std::string>>();
        in.answered = row.input.at("answered");
        in.answers = answersFrom(row.input.at("answers"));
        in.scopeEntryIds = row.input.at("entryIds").get<std::vector<std::string>>();
        in.scope = row.knowledge.value("scope", json::object());
        in.timeZone = row.input.value("timeZone", "UTC");
        in.nowMs = started;
        // The plan holds the reply, proposals and new knowledge before any step is shown. The row
        // is not saved here, so a turn stopped midway leaves the previous knowledge in place.
        return planJournalTurn(db, row.knowledge, in);
    });
    if (!plan) return;
    const tavro::agent::SimulatedAgent costs;

    // Ends the turn in one write, as complete or as stopped. Both ways record the calls and their
    // cost; only a complete turn stores the reply, knowledge, proposals and questions.
    auto finish = [&](bool complete) {
        store_.write([&](SQLite::Database& db) {
            // Catches a stop asked after the last pause. The captured flag itself is changed, so
            // the branches below follow the new value.
            if (complete) complete = !turns_.stopAsked(key);
            // Loaded again, because each step has saved its own events and phase since the plan
            // was made.
            auto row = loadConversation(db, userId, conversation);
            const auto now = clock_.nowMs();
            std::int64_t cost = 0;
            for (const auto& call : plan->calls) {
                ai::recordCall(db, {userId, kService, call.task, ai::assistantModel, call.inputTokens,
                                    call.outputTokens, call.costMicroUsd, now - started, now});
                row.inputTokens += call.inputTokens;
                row.outputTokens += call.outputTokens;
                cost += call.costMicroUsd;
            }
            row.calls += static_cast<std::int64_t>(plan->calls.size());
            row.costMicroUsd += cost;
            if (complete) {
                // Both were set by send for this message, so they are kept aside while the plan's
                // knowledge replaces the rest. Without this the labels could repeat and the scope
                // shown could be lost.
                const auto messages = row.knowledge.value("messages", 0);
                const auto scope = row.knowledge.value("scope", json(nullptr));
                row.knowledge = plan->knowledge;
                row.knowledge["messages"] = messages;
                row.knowledge["scope"] = scope;
                appendEvent(db, userId, conversation, row, now, "agent",
                            {{"text", plan->reply}, {"references", plan->references}, {"byCode", false}});
                // The stored proposals are read again for each planned one, so if a plan holds two
                // of the same kind, the second makes the first stale.
                for (const auto& planned : plan->proposals) {
                    // A newer proposal of the same kind overtakes the older pending ones.
                    for (auto old : proposalsOf(db, userId, conversation))
                        if (old.kind == planned.kind && old.status == "pending") {
                            old.status = "stale";
                            saveProposal(db, userId, old);
                        }
                    Proposal p{newJournalId("jp_"), conversation, planned.kind, "pending", now,
                               planned.summary, planned.payload, planned.preview, nullptr, std::nullopt,
                               std::nullopt};
                    saveProposal(db, userId, p);
                    appendEvent(db, userId, conversation, row, now, "proposal",
                                {{"proposalId", p.id}, {"proposalKind", p.kind}, {"text", p.summary}});
                }
                // Looks at the row after it took the plan's knowledge, so the questions announced
                // are those of this turn.
                if (const auto pending = pendingOf(row.knowledge); !pending.is_null())
                    appendEvent(db, userId, conversation, row, now, "questions",
                                {{"questionsId", pending["id"]}, {"items", pending["items"]}});
            } else {
                appendEvent(db, userId, conversation, row, now, "notice",
                            {{"text", "Tour arrêté à ta demande : l'agent n'a rien retenu de ce tour."},
                             {"proposalId", nullptr}});
            }
            // Rounds to the nearest second: 1400 ms gives 1900 / 1000 = 1, and 1500 ms gives 2000
            // / 1000 = 2.
            const auto seconds = (now - started + 500) / 1000;
            appendEvent(db, userId, conversation, row, now, "cost",
                        {{"text", costs.costLine(static_cast<std::int64_t>(plan->calls.size()), cost, seconds)}});
            row.status = complete ? "idle" : "stopped";
            row.phase = "";
            row.input = nullptr;
            saveConversation(db, userId, conversation, row);
        });
    };

    // Runs once more than there are steps, so a pause also precedes the reply: three steps make
    // four pauses. The break below comes before the index, which would be out of range on the last
    // round.
    for (std::size_t i = 0; i <= plan->steps.size(); ++i) {
        // A false result means a shutdown or a stop by the user, and the shutdown is tested first.
        // A shutdown writes nothing, so the row stays running with this run's mark, which the next
        // run will not recognise as its own.
        if (!turns_.pause(key, shutdown)) {
            if (shutdown.stop_requested()) return;  // left running: the next start ends it
            finish(false);
            return;
        }
        if (i == plan->steps.size()) break;
        const auto& step = plan->steps[i];
        // Each step is a write of its own, so a client that reads between two pauses sees the turn
        // advance.
        store_.write([&](SQLite::Database& db) {
            auto row = loadConversation(db, userId, conversation);
            appendEvent(db, userId, conversation, row, clock_.nowMs(), step.kind, {{"text", step.text}});
            row.phase = step.phase;
            saveConversation(db, userId, conversation, row);
        });
    }
    finish(true);
}

// Keeps a failed turn from ending the worker thread and from leaving its conversation stuck. The
// user gets a general text while the cause goes to the log. A second failure, while marking the
// row, is logged as well and goes no further.
void JournalAgentService::runGuarded(const std::string& key, std::stop_token shutdown) {
    try {
        runTurn(key, shutdown);
    } catch (const std::exception& e) {
        log::error(std::string("journal agent: a turn failed: ") + e.what());
        try {
            const auto [userId, conversation] = splitKey(key);
            store_.write([&](SQLite::Database& db) {
                auto row = loadConversation(db, userId, conversation);
                // The status is checked again because the error may have come after the turn was
                // already closed.
                if (row.status == "running") endFailed(db, userId, conversation, row, clock_.nowMs(), kCannotFinish);
            });
        } catch (const std::exception& again) {
            log::error(std::string("journal agent: the failed turn could not be marked: ") + again.what());
        }
    }
}

// Closes the turns that an earlier run left at running. Their keys were in that run's queue, so no
// worker would pick them up now.
void JournalAgentService::recover() {
    store_.write([&](SQLite::Database& db) {
        for (const auto& [userId, conversation] : runningTurns(db)) {
            auto row = loadConversation(db, userId, conversation);
            // A request may arrive before the worker gets here. Its turn carries this run's mark
            // and has its key queued, so it must be left alone.
            if (!row.input.is_null() && row.input.value("boot", "") == boot_) continue;
            endFailed(db, userId, conversation, row, clock_.nowMs(), kEngineStopped);
        }
    });
}

// Goes through the same guarded path as work, so a turn run by hand is closed on errors just as in
// the worker.
bool JournalAgentService::runNext(std::stop_token shutdown) {
    return turns_.runNext(shutdown, [this](const std::string& key, std::stop_token s) { runGuarded(key, s); });
}

// Recovers first, then serves the queue. A failed recovery is logged and does not stop new turns
// from being run.
void JournalAgentService::work(std::stop_token stop) {
    try {
        recover();
    } catch (const std::exception& e) {
        log::error(std::string("journal agent: the interrupted turns could not be ended: ") + e.what());
    }
    turns_.work(stop, [this](const std::string& key, std::stop_token s) { runGuarded(key, s); });
}

// Carries out a proposal. A prefill or a view only hands data back for the client to open and may
// be applied again; a batch changes entries and is applied once. Refusals are thrown from inside
// the write, except when the proposal is found stale.
json JournalAgentService::apply(const std::string& userId, const std::string& proposalId,
                                const std::string& conversation, const json& edits) {
    const auto now = clock_.nowMs();
    struct Outcome {
        json answer;
        // Set when the proposal was just marked stale: the text of the 409 to throw once the write
        // is over.
        std::optional<std::string> stale;
    };
    const auto outcome = store_.write([&](SQLite::Database& db) -> Outcome {
        checkConversation(db, userId, conversation);
        auto p = loadProposal(db, userId, proposalId);
        // A proposal of another conversation is answered like an unknown one, so the id alone is
        // not enough.
        if (!p || p->conversation != conversation) throw http::HttpError(404, kUnknownProposal);
        if (p->status == "dismissed") throw http::HttpError(409, "Cette proposition est écartée : rien n'a été fait.");
        if (p->status == "stale") throw http::HttpError(409, p->kind == "batch" ? kStaleBatch : kStalePrefill);
        auto row = loadConversation(db, userId, conversation);
        const auto shape = loadShape(db, userId);
        json result;
        std::string notice;
        // Returns an outcome instead of throwing, so the write ends normally with the stale status
        // saved. Callers must return its result at once.
        auto markStale = [&](const char* text) {
            p->status = "stale";
            saveProposal(db, userId, *p);
            saveConversation(db, userId, conversation, row);
            return Outcome{nullptr, std::string(text)};
        };
        // Opening an entry form again is allowed: an applied prefill gives the same values without
        // changing its status or adding a second notice.
        if (p->kind == "prefill") {
            const auto& pl = p->payload;
            const auto templateId = pl.at("templateId").get<std::string>();
            const JournalTemplate* t = nullptr;
            // The pointer refers into shape, which lives until the end of this write.
            for (const auto& x : shape.templates)
                if (x.id == templateId) t = &x;
            const auto* version = t ? shape.version(templateId, pl.at("templateVersion").get<int>()) : nullptr;
            if (!t || t->archived || !version) {
                // Only a pending prefill turns stale. One already applied keeps its status and its
                // recorded result, and just gets the 409.
                if (p->status == "pending") return markStale(kStalePrefill);
                throw http::HttpError(409, "Le modèle de cette entrée n'est plus disponible.");
            }
            // Nothing is written to the journal here. The computed figures are worked out now from
            // the template version named in the payload, not taken from the proposal.
            result = {{"entry",
                       {{"templateId", templateId},
                        {"templateVersion", pl.at("templateVersion")},
                        {"eventMs", pl.at("eventMs")},
                        {"values", pl.at("values")},
                        {"tags", pl.at("tags")},
                        {"attachments", pl.at("attachments")}}},
                      {"toConfirm", pl.at("toConfirm")},
                      {"missing", pl.at("missing")},
                      {"computed", computedJson(computeFigures(*version, pl.at("values")))}};
            if (p->status == "pending") {
                p->status = "applied";
                p->appliedMs = now;
                p->result = {{"kind", "prefill"}, {"historyBatchId", nullptr}, {"entries", nullptr}};
                notice = "Entrée pré-remplie ouverte dans le formulaire : rien n'est enregistré avant ton clic.";
            }
        } else if (p->kind == "batch") {
            // A second run would add or remove the tag again under a new history batch.
            if (p->status == "applied") throw http::HttpError(409, "Ce lot est déjà appliqué.");
            std::set<std::string> excluded;
            if (edits.is_object() && edits.contains("exclude")) {
                if (!edits["exclude"].is_array() ||
                    !std::all_of(edits["exclude"].begin(), edits["exclude"].end(), [](const json& e) { return e.is_string(); }))
                    throw http::HttpError(422, "Les modifications ne conviennent pas.",
                                          {{"edits.exclude", "Une liste d'entrées est attendue."}});
                // Ids that are not part of the batch have no effect, since this set is only
                // consulted while going through the proposal's own changes.
                for (const auto& e : edits["exclude"]) excluded.insert(e.get<std::string>());
            }
            const auto tag = p->payload.at("tag").get<std::string>();
            const bool adding = p->payload.at("action") == "add";
            std::vector<std::pair<JournalEntry, EntryInput>> changes;
            // First pass: check each included entry and prepare its new input, writing none. One
            // stale entry therefore refuses the whole batch before anything is changed.
            for (const auto& c : p->payload.at("changes")) {
                const auto id = c.at("entryId").get<std::string>();
                // Skipped before the staleness check, so an entry that changed since can be
                // excluded and the rest still applied.
                if (excluded.contains(id)) continue;
                const auto e = readEntry(db, userId, id);
                // Staleness by revision: the entry must still be as the agent read it.
                if (!e || e->status == "deleted" || e->updatedMs != c.at("updatedMs").get<std::int64_t>())
                    return markStale(kStaleBatch);
                auto in = entryInputOf(*e);
                if (adding)
                    in.tags.push_back(tag);
                else
                    in.tags.erase(std::remove(in.tags.begin(), in.tags.end(), tag), in.tags.end());
                changes.emplace_back(*e, std::move(in));
            }
            // Reached when the proposal's entries are all excluded; the proposal stays pending and
            // can be applied with another choice.
            if (changes.empty())
                throw http::HttpError(422, "Aucune entrée n'est incluse : coche au moins une entrée.");
            // Second pass: the updates share one batch id, which ties them together in the history
            // as a single change. The same id is returned and kept in the proposal's result.
            const auto batchId = newHistoryBatchId();
            for (const auto& [e, in] : changes) {
                ChangeMark mark;
                mark.batchId = batchId;
                mark.actor = "agent";
                mark.label = "Agent du journal";
                mark.summary = std::string(adding ? "Étiquette « " + tag + " » ajoutée" : "Étiquette « " + tag + " » retirée") +
                               " à l'entrée « " + e.title + " » (proposition de l'agent).";
                updateEntry(db, userId, shape, e.id, in, now, &mark);
            }
            result = {{"historyBatchId", batchId}, {"entries", changes.size()}};
            p->status = "applied";
            p->appliedMs = now;
            p->result = {{"kind", "batch"}, {"historyBatchId", batchId}, {"entries", changes.size()}};
            notice = "Lot appliqué : " + std::to_string(changes.size()) +
                     (changes.size() > 1 ? " entrées modifiées" : " entrée modifiée") + ", en un lot annulable.";
        } else if (p->kind == "view") {
            // Hands the view and filters back for the client to show. The journal is not changed,
            // so no notice is added and an applied view can be opened again.
            result = {{"name", p->payload.value("name", json(nullptr))},
                      {"view", p->payload.at("view")},
                      {"filters", p->payload.at("filters")}};
            if (p->status == "pending") {
                p->status = "applied";
                p->appliedMs = now;
                p->result = {{"kind", "view"}, {"historyBatchId", nullptr}, {"entries", nullptr}};
            }
        } else {
            // Among the kinds the schema allows, 'structure' and 'rule_draft' end here, with their
            // status untouched.
            throw http::HttpError(409, "Cette proposition ne s'applique pas sur ce moteur.");
        }
        // The proposal, the notice and the row are saved before the answer is built, because
        // stateJson reads them back from the database.
        saveProposal(db, userId, *p);
        if (!notice.empty())
            appendEvent(db, userId, conversation, row, now, "notice", {{"text", notice}, {"proposalId", p->id}});
        saveConversation(db, userId, conversation, row);
        return {{{"proposal", proposalJson(*p)}, {"result", result}, {"agent", stateJson(db, userId, conversation)}},
                std::nullopt};
    });
    // Thrown outside the write, after the stale status has been stored, so a later attempt is
    // refused by the status check at the top.
    if (outcome.stale) throw http::HttpError(409, *outcome.stale);
    return outcome.answer;
}

// Puts a pending proposal aside without touching the journal or the conversation's events. The
// answer carries the new state, so the client needs no second read.
json JournalAgentService::dismiss(const std::string& userId, const std::string& proposalId,
                                  const std::string& conversation) {
    const auto now = clock_.nowMs();
    return store_.write([&](SQLite::Database& db) {
        checkConversation(db, userId, conversation);
        auto p = loadProposal(db, userId, proposalId);
        if (!p || p->conversation != conversation) throw http::HttpError(404, kUnknownProposal);
        // An applied, stale or already dismissed proposal keeps its status, so dismissing twice
        // gives a 409 the second time.
        if (p->status != "pending") throw http::HttpError(409, "Cette proposition n'est plus en attente.");
        p->status = "dismissed";
        p->dismissedMs = now;
        saveProposal(db, userId, *p);
        return json{{"proposal", proposalJson(*p)}, {"agent", stateJson(db, userId, conversation)}};
    });
}

}  // namespace tavro::journal::agent
