/*
 * Carries a trader's message through to a finished agent turn, and turns a ready draft into a
 * saved version. `send` stores the message and a running turn in one write transaction, then
 * queues the strategy id; the queue hands it to `runGuarded`, and `runTurn` asks the model for a
 * plan, plays its steps and stores the outcome. The conversation row is the shared state: each
 * transaction loads it afresh, passes it to `appendEvent`, changes it and saves it last. No row is
 * carried from one transaction to be saved in another, since a different call may have changed it
 * in between.
 */
#include "strategies/agent/agent_service.h"

#include <algorithm>
#include <random>

#include "ai/call_log.h"
#include "http/error.h"
#include "ids/path_param.h"
#include "log/log.h"
#include "strategies/agent/agent_records.h"
#include "strategies/agent/agent_store.h"
#include "strategies/library/strategy_store.h"

namespace tavro::agent {
namespace {

using nlohmann::json;

constexpr const char* kService = "rules.agent";
// The spend page counts the agent as one use, whichever step of a turn made the call.
constexpr const char* kTask = "agent";
constexpr const char* kTrashed =
    "Cette stratégie est passée à la corbeille pendant ce tour : l'agent n'en a rien retenu. "
    "Renvoie ton message pour reprendre.";
constexpr const char* kCannotFinish =
    "L'agent n'a pas pu finir son tour : renvoie ton message pour réessayer.";
constexpr const char* kEngineStopped =
    "Le moteur s'est arrêté pendant ce tour : l'agent n'en a rien retenu. Renvoie ton message "
    "pour reprendre.";

// Four random draws written one after the other in decimal. The mark is only compared for
// equality, so its length and format do not matter.
std::string randomMark() {
    std::random_device rd;
    std::string out;
    for (int i = 0; i < 4; ++i) out += std::to_string(rd());
    return out;
}

// Joins the chosen labels, then the trader's own words, with a separator only once something is
// already there: choices A and B with the words C give "A · B · C".
std::string answerText(const Answer& a) {
    std::string out;
    for (const auto& s : a.selected) out += (out.empty() ? "" : " · ") + s;
    if (!a.other.empty()) out += (out.empty() ? "" : " · ") + a.other;
    return out;
}

// The form in which answers wait inside the stored turn input. `answersFrom` reads the same three
// keys back, so the two must change together.
json answersJson(const std::vector<Answer>& answers) {
    json out = json::array();
    for (const auto& a : answers)
        out.push_back({{"index", a.index}, {"selected", a.selected}, {"other", a.other}});
    return out;
}

// `at` throws on a missing key; inside a turn, `runGuarded` catches that and ends the turn as
// failed.
std::vector<Answer> answersFrom(const json& j) {
    std::vector<Answer> out;
    for (const auto& a : j)
        out.push_back({a.at("index").get<std::size_t>(),
                       a.at("selected").get<std::vector<std::string>>(), a.at("other")});
    return out;
}

// Questions an answer may not leave behind: each answer names a pending question once, with its
// own options or words of its own.
void checkAnswers(const QuestionSet& set, const std::vector<Answer>& answers) {
    std::vector<http::Issue> issues;
    std::set<std::size_t> seen;
    for (std::size_t i = 0; i < answers.size(); ++i) {
        const auto& a = answers[i];
        const auto path = "answers[" + std::to_string(i) + "]";
        // The bound is tested before the insertion, so an index out of range never enters `seen`.
        // With three pending questions, index 3 is refused, and so is a second answer to index 0.
        if (a.index >= set.items.size() || !seen.insert(a.index).second) {
            issues.push_back({path + ".index", "Cette question n'est pas en attente."});
            // Going on would read `items` with an index that may be out of range.
            continue;
        }
        const auto& q = set.items[a.index];
        for (const auto& s : a.selected)
            if (std::none_of(q.options.begin(), q.options.end(),
                             [&](const Option& o) { return o.label == s; }))
                issues.push_back(
                    {path + ".selected", "« " + s + " » n'est pas une réponse proposée."});
        // Only the listed choices are counted: a single-choice question accepts one option
        // together with words of the trader's own.
        if (!q.multiSelect && a.selected.size() > 1)
            issues.push_back({path + ".selected", "Une seule réponse à cette question."});
        if (a.selected.empty() && a.other.empty())
            issues.push_back({path, "Choisis une réponse ou écris la tienne."});
    }
    // Pending questions left without an answer raise no issue; only the answers given are judged.
    if (!issues.empty()) throw http::HttpError(422, "Tes réponses ne conviennent pas.", issues);
}

// Ends the running turn as failed, keeping nothing of it, with the reason in the conversation.
void endFailed(SQLite::Database& db, const std::string& id, ConversationRow& row, std::int64_t now,
               const std::string& text) {
    appendEvent(db, id, row, now, "error", {{"text", text}});
    // The start time is kept, the phase is cleared and the reason is stored with the turn. The
    // row's knowledge is left as the caller loaded it.
    row.turn = {"failed", "", row.turn.startedAt, text};
    row.input = nullptr;
    saveConversation(db, id, row);
}

}  // namespace

AgentService::AgentService(store::Store& store, const clock::Clock& clock,
                           std::unique_ptr<AgentModel> model, std::chrono::milliseconds pace)
    : store_(store),
      clock_(clock),
      model_(std::move(model)),
      pace_(pace),
      boot_(randomMark()),
      turns_(pace) {}

// Takes the caller's open database so that the row, events, files and versions are read in the
// same transaction, including what the caller has just written there. The values are positional
// and must follow the field order of `StateView`.
json AgentService::state(SQLite::Database& db, const std::string& strategyId,
                         const std::string& name) {
    StateView view{strategyId,
                   name,
                   model_->id(),
                   loadConversation(db, strategyId),
                   readEvents(db, strategyId),
                   rules::filesIn(db, strategyId),
                   readVersions(db, strategyId)};
    return agentStateJson(view);
}

json AgentService::read(const std::string& userId, const std::string& strategyId) {
    return store_.read([&](SQLite::Database& db) {
        const auto name = strategyName(db, userId, strategyId);
        if (!name) throw http::HttpError(404, ids::texts::unknownStrategy);
        return state(db, strategyId, *name);
    });
}

json AgentService::send(const std::string& userId, const std::string& strategyId,
                        const SendRequest& req) {
    // An empty answer list counts as no answer, so it cannot carry a message on its own.
    const bool answering = req.answers && !req.answers->empty();
    if (req.text.empty() && req.files.empty() && !answering)
        throw http::HttpError(422, "Écris un message, joins un fichier ou réponds aux questions.");
    const auto now = clock_.nowMs();
    auto answer = store_.write([&](SQLite::Database& db) {
        const auto name = strategyName(db, userId, strategyId);
        if (!name) throw http::HttpError(404, ids::texts::unknownStrategy);
        auto row = loadConversation(db, strategyId);
        // Tested in the same write transaction that later sets the status to running, so a second
        // message cannot slip in between and start another turn.
        if (row.turn.status == "running")
            throw http::HttpError(409,
                                  "L'agent n'a pas fini son tour : attends sa réponse ou "
                                  "arrête-le, puis envoie ton message.");
        // The ids were checked for their form only. This lookup is limited to the strategy, so a
        // well-formed id of a file held elsewhere ends up among the issues.
        const auto known = readFileBytes(db, strategyId, req.files);
        std::vector<http::Issue> issues;
        for (std::size_t i = 0; i < req.files.size(); ++i)
            if (std::none_of(known.begin(), known.end(),
                             [&](const auto& f) { return f.first.id == req.files[i]; }))
                issues.push_back({"files[" + std::to_string(i) + "]",
                                  "Ce fichier n'est pas dans cette stratégie."});
        if (!issues.empty())
            throw http::HttpError(422, "Un fichier joint est introuvable.", issues);
        auto& k = row.knowledge;
        if (answering) {
            if (!k.questions)
                throw http::HttpError(
                    409, "Ces questions ne sont plus en attente : relis la discussion.");
            checkAnswers(*k.questions, *req.answers);
        }
        // The counter is saved with the message, before the turn runs, so a number is not reused
        // when the turn fails or is stopped: if M3 is stopped, the next message is M4.
        const int message = ++k.messages;
        const auto label = "M" + std::to_string(message);
        if (answering) {
            json items = json::array();
            // `checkAnswers` has already bounded each index, which makes this direct access valid.
            // The question's wording is copied into the event, so the event stays readable once
            // the set is replaced. The set itself stays in the knowledge, where the model finds it
            // beside the answers.
            for (const auto& a : *req.answers)
                items.push_back({{"question", k.questions->items[a.index].question},
                                 {"answer", answerText(a)}});
            appendEvent(db, strategyId, row, now, "answers", {{"label", label}, {"items", items}});
        } else if (k.questions) {
            // A message sent without answering sets the questions aside; what they asked stays
            // pending.
            for (auto& p : k.points)
                if (p.status == status::asked) p.status = status::toAsk;
            k.questions.reset();
        }
        // A message made only of answers adds no trader event. When there are both, the two events
        // share one label.
        if (!req.text.empty() || !req.files.empty())
            appendEvent(db, strategyId, row, now, "trader",
                        {{"label", label}, {"text", req.text}, {"files", req.files}});
        row.turn = {"running", "Lecture de ton message…", now, std::nullopt};
        // Everything the turn will need is stored with the row, because the queue carries only the
        // strategy id. The boot mark lets `recover` tell this process's turns from those of an
        // earlier run.
        row.input = {{"boot", boot_},
                     {"userId", userId},
                     {"message", message},
                     {"text", req.text},
                     {"files", req.files},
                     {"answered", answering},
                     {"answers", answering ? answersJson(*req.answers) : json::array()}};
        saveConversation(db, strategyId, row);
        touchStrategy(db, strategyId, now);
        return state(db, strategyId, *name);
    });
    // Queued only after the transaction has ended. Pushed earlier, the id could reach `runTurn`
    // before the running status was visible; the turn would be dropped there and stay running with
    // nothing to play it.
    turns_.push(strategyId);
    return answer;
}

// The stop is asked outside the read, since the turn needs transactions of its own to end. The
// state is then read again, so the reply shows whatever the turn has become by then.
json AgentService::stop(const std::string& userId, const std::string& strategyId) {
    bool running = store_.read([&](SQLite::Database& db) {
        if (!strategyName(db, userId, strategyId))
            throw http::HttpError(404, ids::texts::unknownStrategy);
        return loadConversation(db, strategyId).turn.status == "running";
    });
    // A turn being played stops at its next step; give it that long before answering.
    if (running) turns_.askStop(strategyId);
    return read(userId, strategyId);
}

json AgentService::validate(const std::string& userId, const std::string& strategyId,
                            const std::optional<std::string>& changeNote) {
    // The readiness check, the saving of the version and the notice are separate steps on the
    // store. The lock keeps a second validation from starting between them.
    std::lock_guard one(validating_);
    const auto draft = store_.read([&](SQLite::Database& db) {
        if (!strategyName(db, userId, strategyId))
            throw http::HttpError(404, ids::texts::unknownStrategy);
        const auto row = loadConversation(db, strategyId);
        if (row.turn.status == "running")
            throw BlockedValidation({"L'agent travaille encore : attends la fin de son tour."});
        const auto ready = readiness(row.knowledge, false);
        // The draft is dereferenced just below, so `readiness` must report ready only when there
        // is one. The lambda returns a copy, which stays usable after the read ends.
        if (!ready.ready) throw BlockedValidation(ready.blocking);
        return *row.knowledge.draft;
    });
    const auto now = clock_.nowMs();
    std::optional<int> version;
    try {
        version = rules::saveVersion(store_, userId, strategyId, draft.strategy,
                                     changeNote.value_or(""), true, now);
    } catch (const rules::InvalidRules& e) {
        // Rules refused at saving are reported like a draft that is not ready, one line per issue.
        // The path is added only when there is one: message X at path a.b gives "Règles : X
        // (a.b)".
        std::vector<std::string> blocking;
        for (const auto& i : e.issues())
            blocking.push_back("Règles : " + i.message +
                               (i.path.empty() ? "" : " (" + i.path + ")"));
        throw BlockedValidation(blocking);
    }
    if (!version) throw http::HttpError(404, ids::texts::unknownStrategy);
    auto agent = store_.write([&](SQLite::Database& db) {
        const auto name = strategyName(db, userId, strategyId);
        if (!name) throw http::HttpError(404, ids::texts::unknownStrategy);
        // Loaded again rather than kept from the first read: a message sent in the meantime has
        // changed the row, and saving the older copy would erase it. The draft is tested again for
        // the same reason.
        auto row = loadConversation(db, strategyId);
        if (row.knowledge.draft) row.knowledge.draft->version = *version;
        appendEvent(
            db, strategyId, row, now, "notice",
            {{"text",
              "Version " + std::to_string(*version) +
                  " validée : ses règles sont figées. Un backtest la mesure dans Stratégies."}});
        saveConversation(db, strategyId, row);
        return state(db, strategyId, *name);
    });
    return {{"version", *version}, {"agent", agent}};
}

// Plays one stored turn. The model's plan is made first, outside the transactions here; its steps
// are then shown one by one, and its result reaches the knowledge only through `finish(true)`.
// Exceptions are left to `runGuarded`.
void AgentService::runTurn(const std::string& id, std::stop_token shutdown) {
    const auto started = clock_.nowMs();
    struct Loaded {
        ConversationRow row;
        std::string name;
        TurnInput input;
    };
    // Read in a write transaction, so that a turn that cannot go on is ended in the same step:
    // nothing else would ever end it while this process runs.
    const auto loaded = store_.write([&](SQLite::Database& db) -> std::optional<Loaded> {
        auto row = loadConversation(db, id);
        // A queued id whose turn is no longer running is dropped without a trace.
        if (row.turn.status != "running") return std::nullopt;
        if (row.input.is_null()) {
            endFailed(db, id, row, clock_.nowMs(), kCannotFinish);
            return std::nullopt;
        }
        const auto name = strategyName(db, row.input.at("userId").get<std::string>(), id);
        if (!name) {
            endFailed(db, id, row, clock_.nowMs(), kTrashed);
            return std::nullopt;
        }
        TurnInput in;
        in.message = row.input.at("message");
        in.text = row.input.at("text");
        in.files = readFileBytes(db, id, row.input.at("files").get<std::vector<std::string>>());
        in.answered = row.input.at("answered");
        in.answers = answersFrom(row.input.at("answers"));
        in.strategyName = *name;
        in.nowMs = started;
        return Loaded{std::move(row), *name, std::move(in)};
    });
    if (!loaded) return;
    const auto userId = loaded->row.input.at("userId").get<std::string>();
    const auto plan = model_->plan(loaded->row.knowledge, loaded->input);

    // Closes the turn in one transaction, whether it is kept or stopped, so the spend, the events,
    // the knowledge and the status change together.
    auto finish = [&](bool complete) {
        store_.write([&](SQLite::Database& db) {
            // A stop asked after the last pause still wins: it is read inside the transaction
            // that would keep the turn, so the turn is either kept before the stop or not at all.
            if (complete) complete = !turns_.stopAsked(id);
            auto row = loadConversation(db, id);
            const auto now = clock_.nowMs();
            std::int64_t in = 0, out = 0, cost = 0;
            // Runs before the outcome is looked at: a stopped turn is charged for its calls too,
            // in the call log as well as in the conversation's totals.
            for (const auto& call : plan.calls) {
                ai::recordCall(db, {userId, kService, kTask, model_->id(), call.inputTokens,
                                    call.outputTokens, call.costMicroUsd, 0, now});
                in += call.inputTokens;
                out += call.outputTokens;
                cost += call.costMicroUsd;
            }
            row.spend.calls += static_cast<std::int64_t>(plan.calls.size());
            row.spend.inputTokens += in;
            row.spend.outputTokens += out;
            row.spend.costMicroUsd += cost;
            if (complete) {
                // The plan's knowledge replaces the old one whole. The questions published below
                // are read from it, so they are the new set and not the one just answered.
                row.knowledge = plan.after;
                appendEvent(db, id, row, now, "agent", {{"text", plan.reply}});
                if (row.knowledge.questions) {
                    json items = json::array();
                    for (const auto& q : row.knowledge.questions->items)
                        items.push_back(questionItemJson(q));
                    appendEvent(db, id, row, now, "questions",
                                {{"questionsId", row.knowledge.questions->id}, {"items", items}});
                }
                // Reached only when the turn is kept; after a stop, the files it read are not
                // marked.
                markFilesSent(db, id, plan.filesRead);
            } else {
                appendEvent(
                    db, id, row, now, "notice",
                    {{"text", "Tour arrêté à ta demande : l'agent n'a rien retenu de ce tour."}});
            }
            // Rounds to the nearest second: 1499 ms gives 1999 / 1000 = 1, and 1500 ms gives 2000
            // / 1000 = 2.
            const auto seconds = (now - started + 500) / 1000;
            appendEvent(db, id, row, now, "cost",
                        {{"text", model_->costLine(static_cast<std::int64_t>(plan.calls.size()),
                                                   cost, seconds)}});
            // Leaving the running status is what lets `send` accept the next message.
            row.turn = {complete ? "idle" : "stopped", "", row.turn.startedAt, std::nullopt};
            row.input = nullptr;
            saveConversation(db, id, row);
        });
    };

    // A pause before each step and one before the reply; a stop asked during any of them ends
    // the turn keeping nothing.
    for (std::size_t i = 0; i <= plan.steps.size(); ++i) {
        if (!turns_.pause(id, shutdown)) {
            // `pause` returns false for a shutdown as well as for a stop, so the token tells them
            // apart. On shutdown nothing more is written, not even the spend.
            if (shutdown.stop_requested()) return;  // left running: the next start ends it
            finish(false);
            return;
        }
        if (i == plan.steps.size()) break;
        const auto& step = plan.steps[i];
        // Each step has its own transaction, so a reader sees the progress as it happens. These
        // events stay in the conversation if the turn is stopped later; only the knowledge is left
        // untouched.
        store_.write([&](SQLite::Database& db) {
            auto row = loadConversation(db, id);
            appendEvent(db, id, row, clock_.nowMs(), step.kind, {{"text", step.text}});
            row.turn.phase = step.phase;
            saveConversation(db, id, row);
        });
    }
    finish(true);
}

void AgentService::recover() {
    store_.write([&](SQLite::Database& db) {
        for (const auto& id : runningTurns(db)) {
            auto row = loadConversation(db, id);
            // A message may arrive before the worker starts. Its turn bears this process's mark
            // and is queued here, so ending it would lose a turn that is about to run.
            if (!row.input.is_null() && row.input.value("boot", "") == boot_) continue;
            endFailed(db, id, row, clock_.nowMs(), kEngineStopped);
        }
    });
}

// Keeps a failing turn from taking the worker down with it, and ends that turn so the conversation
// can accept messages again.
void AgentService::runGuarded(const std::string& id, std::stop_token shutdown) {
    try {
        runTurn(id, shutdown);
    } catch (const std::exception& e) {
        log::error(std::string("agent: a turn failed: ") + e.what());
        try {
            store_.write([&](SQLite::Database& db) {
                auto row = loadConversation(db, id);
                // The status is read again because the exception may have come after the turn had
                // already ended; that ending must not be overwritten.
                if (row.turn.status == "running")
                    endFailed(db, id, row, clock_.nowMs(), kCannotFinish);
            });
        } catch (const std::exception& again) {
            // The store itself may be what failed. The row then stays running until `recover` ends
            // it in a later run, whose mark differs.
            log::error(std::string("agent: the failed turn could not be marked: ") + again.what());
        }
    }
}

// Plays a turn behind the same guard as `work`, but does not call `recover` first.
bool AgentService::runNext(std::stop_token shutdown) {
    return turns_.runNext(shutdown,
                          [this](const std::string& id, std::stop_token s) { runGuarded(id, s); });
}

void AgentService::work(std::stop_token stop) {
    // Interrupted turns are ended before the queue is served. If that fails, the error is logged
    // and the new turns still run.
    try {
        recover();
    } catch (const std::exception& e) {
        log::error(std::string("agent: the interrupted turns could not be ended: ") + e.what());
    }
    turns_.work(stop, [this](const std::string& id, std::stop_token s) { runGuarded(id, s); });
}

}  // namespace tavro::agent
