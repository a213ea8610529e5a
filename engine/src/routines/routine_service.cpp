/*
 * Answers requests about routines and their reports, and moves both forward on a scheduler tick.
 * Requests that take an id or a body check it before any database work. `fire` stores a `running`
 * report that carries its own build plan, and a later tick completes it through `finish`; a trial
 * calls `finish` at once and stores no report. A routine's cursor links one tick to the next: due
 * runs are looked for after it, and it moves to now once they are handled. Scheduled, alert,
 * manual and trial runs draw on one daily limit per owner.
 */
#include "routines/routine_service.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "ai/call_log.h"
#include "daily/news_feed.h"
#include "daily/source_faults.h"
#include "http/error.h"
#include "routines/alert_watch.h"
#include "routines/market_figures.h"
#include "routines/report_builder.h"
#include "routines/routine_catalog.h"
#include "routines/routine_ids.h"
#include "routines/routine_schedule.h"

namespace tavro::routines {
namespace {

using nlohmann::json;
using SQLite::Database;

constexpr const char* kUnknownRoutine = "Cette routine n'existe pas.";
constexpr const char* kUnknownReport = "Ce rapport n'existe pas.";
// Caps the reports written for one routine after a long stop. With 50 runs due, the 30 oldest are
// passed over and the last 20 are handled.
constexpr int kMaxMissedPerRound = 20;
// How far an idle routine's cursor may lag before a tick writes it again, which spares a row
// update on each tick.
constexpr std::int64_t kCursorStepMs = 30'000;

// Copies the report and drops what a list does not show. Erasing an absent key does nothing, so a
// report without one of these fields passes through unchanged.
json summaryOf(const json& report) {
    json s = report;
    for (const char* k : {"blocks", "finishedMs", "timeZone", "length", "aiCalls", "aiCostUsd"})
        s.erase(k);
    return s;
}

// `scheduledMs` stays in the document as null for manual and trial runs, so readers find the key
// whatever fired the report.
json plainFiredBy(const std::string& kind, const std::string& label,
                  std::optional<std::int64_t> scheduledMs) {
    return {{"kind", kind},
            {"label", label},
            {"scheduledMs", scheduledMs ? json(*scheduledMs) : json(nullptr)}};
}

json scheduledFiredBy(const Trigger& t, std::int64_t at) {
    if (t.kind == "session")
        return plainFiredBy("session",
                            "Avant l'ouverture de " + std::string(sessionLabel(t.session)), at);
    return plainFiredBy("schedule", "À heure fixe", at);
}

// A feed source of the health: `ok`, or `unavailable` with its fault.
json feedSource(const char* id, const char* label, const std::optional<std::string>& fault,
                const char* note) {
    return {{"id", id}, {"label", label}, {"state", fault ? "unavailable" : "ok"},
            {"note", fault ? *fault : note}};
}

// The news are unavailable only when every news source fails.
std::optional<std::string> newsFault(store::Store& store, std::int64_t now) {
    std::string faults;
    for (const auto& s : daily::NewsFeed::sources()) {
        const auto f = daily::readingOf(store, s.id, now);
        if (!f.error) return std::nullopt;
        // Builds one sentence from the faults, such as "A : x ; B : y". One source without a fault
        // has already returned above, so this text is used when they have all failed.
        faults += (faults.empty() ? "" : " ; ") + s.name + " : " + *f.error;
    }
    return faults;
}

}  // namespace

RoutineService::RoutineService(store::Store& store, const clock::Clock& clock,
                               ServiceOptions options)
    : store_(store), clock_(clock), options_(options) {}

// The day starts at UTC midnight, not at midnight in the routine's zone, so one limit covers an
// owner whose routines use several zones.
int RoutineService::runsToday(Database& db, const std::string& owner, std::int64_t now) {
    return runsSince(db, owner, utcDayStart(now));
}

// Builds the view of a routine that the list and the editing calls return. It reads the last
// report and the statistics through the caller's `db`, so inside a write it describes the row just
// stored.
json RoutineService::item(Database& db, const RoutineRow& r, std::int64_t now) {
    json routine = settingsJson(r.settings);
    routine["id"] = r.id;
    routine["owner"] = r.owner;
    routine["enabled"] = r.enabled;
    routine["createdMs"] = r.createdMs;
    routine["updatedMs"] = r.updatedMs;
    // The next run is null for a disabled routine, for an alert that is not paused, and for a
    // schedule with no run found. A paused alert shows the end of its pause instead.
    json next = nullptr;
    if (r.enabled && !r.settings.trigger.isAlert()) {
        // The `routines::` prefix is needed: inside the class, the member `nextRuns` hides the
        // free function of the same name.
        const auto runs = routines::nextRuns(r.settings.trigger, now, 1);
        if (!runs.empty()) next = runs.front();
    } else if (r.enabled && r.pauseUntilMs && *r.pauseUntilMs > now) {
        next = *r.pauseUntilMs;
    }
    json last = nullptr;
    if (const auto l = lastReportOf(db, r.id))
        last = {{"id", (*l)["id"]}, {"createdMs", (*l)["createdMs"]}, {"kind", (*l)["kind"]},
                {"status", (*l)["status"]}};
    const auto stats = statsOf(db, r.id, now - 30 * kDayMs);
    return {{"routine", routine},
            {"nextRunMs", next},
            {"description", triggerDescription(r.settings.trigger)},
            {"lastReport", last},
            {"stats",
             {{"reports30", stats.reports}, {"missed30", stats.missed}, {"aiCostUsd30", stats.aiCostUsd}}}};
}

json RoutineService::list(const std::string& owner) {
    const auto now = clock_.nowMs();
    return store_.read([&](Database& db) {
        json items = json::array();
        for (const auto& r : routinesOf(db, owner)) items.push_back(item(db, r, now));
        return json{{"routines", items}};
    });
}

json RoutineService::create(const std::string& owner, const json& body) {
    const auto settings = readSettings(body);
    const auto now = clock_.nowMs();
    return store_.write([&](Database& db) {
        // The count and the insert share one write callback, so the limit is checked against the
        // rows the new one joins. With the default of 20, the twentieth routine is accepted and
        // the next one gets a 409.
        if (routineCount(db, owner) >= options_.maxRoutines)
            throw http::HttpError(409, std::to_string(options_.maxRoutines) +
                                           " routines au plus pour l'instant : supprime-en une pour en créer une autre.");
        RoutineRow r;
        r.id = newRoutineId();
        r.owner = owner;
        r.settings = settings;
        // Starting the cursor at the creation time keeps the first tick from finding runs that
        // were due before the routine existed.
        r.createdMs = r.updatedMs = r.cursorMs = now;
        insertRoutine(db, r);
        return item(db, r, now);
    });
}

json RoutineService::save(const std::string& owner, const std::string& id, const json& body) {
    if (!isRoutineId(id)) throw http::HttpError(404, kUnknownRoutine);
    const auto settings = readSettings(body);
    const auto now = clock_.nowMs();
    return store_.write([&](Database& db) {
        auto r = routineOf(db, owner, id);
        if (!r) throw http::HttpError(404, kUnknownRoutine);
        // A new trigger starts from now: the old one's pause and memory do not carry over.
        if (triggerJson(r->settings.trigger) != triggerJson(settings.trigger)) {
            r->pauseUntilMs.reset();
            r->watch = nullptr;
        }
        r->settings = settings;
        r->updatedMs = now;
        // Runs are looked for after the cursor, so moving it to now keeps an edited schedule from
        // firing for times already past. `max` stops it from going back if the clock reads earlier
        // than the stored mark.
        r->cursorMs = std::max(r->cursorMs, now);
        updateRoutine(db, *r);
        return item(db, *r, now);
    });
}

json RoutineService::setEnabled(const std::string& owner, const std::string& id, bool enabled) {
    if (!isRoutineId(id)) throw http::HttpError(404, kUnknownRoutine);
    const auto now = clock_.nowMs();
    return store_.write([&](Database& db) {
        auto r = routineOf(db, owner, id);
        if (!r) throw http::HttpError(404, kUnknownRoutine);
        // Asking for the state the routine already has writes nothing, so `updatedMs` and the
        // cursor stay as they were.
        if (r->enabled != enabled) {
            r->enabled = enabled;
            r->updatedMs = now;
            // A paused routine's runs are neither run nor missed.
            r->cursorMs = std::max(r->cursorMs, now);
            // Without a watch, `tick` measures the alert as soon as it is enabled again, with no
            // memory from before. An unexpired `pauseUntilMs` is kept.
            if (!enabled) r->watch = nullptr;
            updateRoutine(db, *r);
        }
        return item(db, *r, now);
    });
}

json RoutineService::remove(const std::string& owner, const std::string& id) {
    if (!isRoutineId(id)) throw http::HttpError(404, kUnknownRoutine);
    return store_.write([&](Database& db) {
        if (!deleteRoutine(db, owner, id)) throw http::HttpError(404, kUnknownRoutine);
        return json{{"deleted", id}};
    });
}

// Gives the fields shared by run, skipped and missed reports. `now` is the time the report is
// dated, which `scheduledRound` sets to the planned time for a missed run. A `run` has no finish
// time yet; the other kinds are finished when created.
json RoutineService::newReport(const RoutineRow& r, const std::string& kind,
                               const std::string& status, const json& firedBy, std::int64_t now) {
    return {{"id", newReportId()},
            {"routineId", r.id},
            {"routineName", r.settings.name},
            {"template", r.settings.templateId},
            {"kind", kind},
            {"status", status},
            {"firedBy", firedBy},
            {"createdMs", now},
            {"read", false},
            {"note", nullptr},
            {"lead", nullptr},
            {"assets", r.settings.assets},
            {"trial", false},
            {"finishedMs", kind == "run" ? json(nullptr) : json(now)},
            {"timeZone", r.settings.trigger.timeZone},
            {"length", r.settings.length},
            {"blocks", json::array()},
            {"aiCalls", 0},
            {"aiCostUsd", 0}};
}

// Completes a report in place and leaves storing it to the caller. It needs the three plan fields
// that `fire` and `trial` add, and erases them, so it can't be applied twice: the second time
// `plannedBlocks` would be null and its conversion would throw. Name, assets and blocks come from
// the report itself, so editing the routine while a report is running does not change what gets
// built.
void RoutineService::finish(Database& db, const std::string& owner, json& report, std::int64_t now) {
    const auto settings = [&] {
        Settings s;
        s.name = report["routineName"];
        s.templateId = report["template"];
        s.assets = report["assets"].get<std::vector<std::string>>();
        s.length = report["length"];
        s.trigger.timeZone = report["timeZone"];
        return s;
    }();
    auto full = settings;
    full.blocks = report["plannedBlocks"].get<std::vector<std::string>>();
    full.trigger.kind = report["triggerKind"];
    full.trigger.session = report.value("triggerSession", std::string());
    report.erase("plannedBlocks");
    report.erase("triggerKind");
    report.erase("triggerSession");
    // Figures and source readings are taken at the firing time, even when the report is finished
    // some seconds later.
    const auto at = report["createdMs"].get<std::int64_t>();
    const auto built = buildReport(full, at, [&](std::string_view source) {
        return daily::readingOf(store_, source, at);
    });
    report["blocks"] = built.blocks;
    report["lead"] = built.lead ? json(*built.lead) : json(nullptr);
    report["status"] = "done";
    report["finishedMs"] = now;
    // A model call is counted and recorded when the builder made a summary. Its duration runs from
    // creation to completion: created at 10 000 and finished at 13 200 gives 3 200 ms.
    report["aiCalls"] = built.summarised ? 1 : 0;
    report["aiCostUsd"] = 0;
    if (built.summarised)
        ai::recordCall(db, {owner, "routines", "summary", summaryModelName(), built.inputTokens,
                            built.outputTokens, 0, now - report["createdMs"].get<std::int64_t>(), now});
}

// Starts a run, or records that the daily limit prevented it. A skipped report is stored as done
// with its reason and is not counted as a run, so skips do not use up the limit.
void RoutineService::fire(Database& db, const RoutineRow& r, const json& firedBy, std::int64_t now) {
    if (runsToday(db, r.owner, now) >= options_.maxRunsPerDay) {
        auto skipped = newReport(r, "skipped", "done", firedBy, now);
        skipped["note"] = "limite du jour atteinte : " + std::to_string(options_.maxRunsPerDay) +
                          " exécutions par jour au plus";
        insertReport(db, r.owner, skipped, std::nullopt);
        return;
    }
    auto report = newReport(r, "run", "running", firedBy, now);
    // The plan travels inside the stored document until `finish` consumes it. Removing one of
    // these fields here would break the tick that completes the report.
    report["plannedBlocks"] = r.settings.blocks;
    report["triggerKind"] = r.settings.trigger.kind;
    report["triggerSession"] = r.settings.trigger.session;
    countRun(db, r.owner, now);
    // The last argument is when a tick may finish the report: fired at 10 000 with the default 3
    // 000 ms, it is due at 13 000.
    insertReport(db, r.owner, report, now + options_.buildMs);
}

json RoutineService::runNow(const std::string& owner, const std::string& id) {
    if (!isRoutineId(id)) throw http::HttpError(404, kUnknownRoutine);
    const auto now = clock_.nowMs();
    return store_.write([&](Database& db) {
        const auto r = routineOf(db, owner, id);
        if (!r) throw http::HttpError(404, kUnknownRoutine);
        // `fire` would turn this case into a skipped report; checking first gives someone who
        // asked by hand a 409 and stores nothing.
        if (runsToday(db, owner, now) >= options_.maxRunsPerDay)
            throw http::HttpError(409, "Limite du jour atteinte : " +
                                           std::to_string(options_.maxRunsPerDay) +
                                           " exécutions sur " + std::to_string(options_.maxRunsPerDay) + ".");
        fire(db, *r, plainFiredBy("manual", "Lancé à la main", std::nullopt), now);
        // Reads back the report `fire` has just inserted in this same write. It is still
        // `running`, so its plan fields are removed from the answer but stay in the database.
        auto report = *lastReportOf(db, id);
        for (const char* k : {"plannedBlocks", "triggerKind", "triggerSession"}) report.erase(k);
        return json{{"report", report}};
    });
}

// Builds a report from unsaved settings. Neither the routine nor the report is stored, but the run
// is counted and can be refused by the daily limit.
json RoutineService::trial(const std::string& owner, const json& body) {
    const auto settings = readSettings(body);
    const auto started = clock_.nowMs();
    auto report = store_.write([&](Database& db) {
        if (runsToday(db, owner, started) >= options_.maxRunsPerDay)
            throw http::HttpError(409, "Limite du jour atteinte : " +
                                           std::to_string(options_.maxRunsPerDay) +
                                           " exécutions sur " + std::to_string(options_.maxRunsPerDay) + ".");
        RoutineRow r;
        // The row exists in memory only, because `newReport` takes its fields from a routine; the
        // fresh id belongs to no stored routine.
        r.id = newRoutineId();
        r.owner = owner;
        r.settings = settings;
        auto built = newReport(r, "run", "running", plainFiredBy("trial", "Essai", std::nullopt), started);
        built["trial"] = true;
        built["plannedBlocks"] = settings.blocks;
        built["triggerKind"] = settings.trigger.kind;
        built["triggerSession"] = settings.trigger.session;
        finish(db, owner, built, started);
        countRun(db, owner, started);
        return built;
    });
    // The answer waits as a report's build would, so the editor shows its work honestly.
    if (options_.trialHoldMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(options_.trialHoldMs));
    // Replaces the finish time set before the wait, which equalled the start. `max` keeps it from
    // falling before the creation time if the clock went back.
    report["finishedMs"] = std::max(clock_.nowMs(), started);
    return json{{"report", report}};
}

json RoutineService::reports(const std::string& owner, std::int64_t sinceMs, int limit,
                             const std::optional<std::string>& routineId) {
    return store_.read([&](Database& db) {
        json out = json::array();
        // Out-of-range arguments are corrected rather than refused: a negative start becomes 0, a
        // limit of 0 becomes 1 and a limit of 1000 becomes 400.
        for (const auto& r : reportsOf(db, owner, std::max<std::int64_t>(0, sinceMs),
                                       std::clamp(limit, 1, 400), routineId))
            out.push_back(summaryOf(r));
        return json{{"reports", out}};
    });
}

namespace {
// Removes the fields meant for `finish`. Apply it to a copy that is about to be returned, not to a
// document that will be stored while its report is still running.
void dropPlan(json& r) {
    for (const char* k : {"plannedBlocks", "triggerKind", "triggerSession"}) r.erase(k);
}
}  // namespace

json RoutineService::report(const std::string& owner, const std::string& id) {
    if (!isReportId(id)) throw http::HttpError(404, kUnknownReport);
    return store_.read([&](Database& db) {
        auto r = reportOf(db, owner, id);
        if (!r) throw http::HttpError(404, kUnknownReport);
        dropPlan(*r);
        return json{{"report", *r}};
    });
}

json RoutineService::markRead(const std::string& owner, const std::string& id) {
    if (!isReportId(id)) throw http::HttpError(404, kUnknownReport);
    return store_.write([&](Database& db) {
        auto r = reportOf(db, owner, id);
        if (!r) throw http::HttpError(404, kUnknownReport);
        // A report already marked as read is returned without another write.
        if (!r->value("read", false)) {
            (*r)["read"] = true;
            // Keeps the builder's due time: only `read` changes.
            SQLite::Statement q(db, "UPDATE routine_reports SET read = 1, doc = ? WHERE id = ?");
            // The document is saved before `dropPlan` runs, so a running report keeps the plan
            // that `finish` needs. The `read` column and the copy inside the document change
            // together and must stay equal.
            q.bind(1, r->dump());
            q.bind(2, id);
            q.exec();
        }
        dropPlan(*r);
        return json{{"report", *r}};
    });
}

json RoutineService::markAllRead(const std::string& owner) {
    return store_.write([&](Database& db) { return json{{"marked", routines::markAllRead(db, owner)}}; });
}

// Lists the owner's alerts, disabled ones included, with their last measurements. The overall
// `asOfMs` is the latest measurement among them, or null when none has been measured.
json RoutineService::watch(const std::string& owner) {
    return store_.read([&](Database& db) {
        json alerts = json::array();
        json asOf = nullptr;
        for (const auto& r : routinesOf(db, owner)) {
            if (!r.settings.trigger.isAlert()) continue;
            // The watch is null before the first measurement and after a trigger change or a pause
            // by the user; such an alert shows an empty market list.
            const bool measured = r.watch.is_object() && r.watch.contains("markets");
            if (measured && (asOf.is_null() || r.watch["asOfMs"].get<std::int64_t>() > asOf.get<std::int64_t>()))
                asOf = r.watch["asOfMs"];
            alerts.push_back({{"routineId", r.id},
                              {"name", r.settings.name},
                              {"kind", r.settings.trigger.kind},
                              {"enabled", r.enabled},
                              {"pauseUntilMs", r.pauseUntilMs ? json(*r.pauseUntilMs) : json(nullptr)},
                              {"lastFiredMs", r.lastFiredMs ? json(*r.lastFiredMs) : json(nullptr)},
                              {"markets", measured ? r.watch["markets"] : json::array()}});
        }
        return json{{"asOfMs", asOf}, {"alerts", alerts}};
    });
}

json RoutineService::dayPlan(const std::string& owner, const std::string& zone) {
    if (!knownZone(zone))
        throw http::HttpError(422, "Ce fuseau horaire est inconnu.", {{"zone", "Ce fuseau horaire est inconnu."}});
    const auto now = clock_.nowMs();
    const auto [start, end] = localDay(zone, now);
    json sessions = json::array();
    for (const auto& s : sessionPlaces())
        for (auto at : sessionOpenings(s, start, end))
            sessions.push_back({{"id", s.id}, {"label", s.label}, {"opensMs", at}});
    // Openings are ascending within one session but are gathered session by session, so the merged
    // list needs sorting.
    std::sort(sessions.begin(), sessions.end(),
              [](const json& a, const json& b) { return a["opensMs"] < b["opensMs"]; });
    json runs = json::array();
    store_.read([&](Database& db) {
        for (const auto& r : routinesOf(db, owner)) {
            if (!r.enabled) continue;
            // `runsBetween` excludes its start and includes its end, while the local day does the
            // opposite. Taking 1 ms off both fits them: a day [1000, 2000) becomes (999, 1999],
            // which keeps a run at midnight and leaves out the next day's.
            for (auto at : runsBetween(r.settings.trigger, start - 1, end - 1))
                runs.push_back({{"routineId", r.id}, {"atMs", at}});
        }
    });
    std::sort(runs.begin(), runs.end(), [](const json& a, const json& b) { return a["atMs"] < b["atMs"]; });
    return {{"zone", zone}, {"startMs", start}, {"endMs", end}, {"sessions", sessions}, {"runs", runs}};
}

// Previews a trigger that need not be saved. `count` is optional and defaults to 4; the range is
// checked as `long long` before the value is narrowed to `int`.
json RoutineService::nextRuns(const json& body) {
    const auto trigger = readTrigger(body);
    int count = 4;
    if (body.contains("count")) {
        if (!body["count"].is_number_integer() || body["count"].get<long long>() < 1 ||
            body["count"].get<long long>() > 20)
            throw http::HttpError(422, "Ces réglages ne conviennent pas à une routine.",
                                  {{"count", "De 1 à 20 prochaines fois."}});
        count = body["count"].get<int>();
    }
    return {{"runs", routines::nextRuns(trigger, clock_.nowMs(), count)}};
}

json RoutineService::limits(const std::string& owner) {
    const auto now = clock_.nowMs();
    const int today = store_.read([&](Database& db) { return runsToday(db, owner, now); });
    return {{"maxRoutines", options_.maxRoutines},
            {"maxRunsPerDay", options_.maxRunsPerDay},
            {"runsToday", today}};
}

// Reports the service's state for display. The scheduler counts as running when `startedMs_` is
// not negative, and its value is read once so that both scheduler fields agree.
json RoutineService::health(const std::string& owner) {
    const auto started = startedMs_.load();
    const auto now = clock_.nowMs();
    return {{"status", "ok"},
            {"service", "routines"},
            {"trading", false},
            {"phase", 1},
            {"hosted", false},
            {"ai", {{"model", summaryModelName() + " (simulation)"}, {"key", "configured"}}},
            {"scheduler",
             {{"running", started >= 0}, {"startedMs", started >= 0 ? json(started) : json(nullptr)}}},
            {"limits", limits(owner)},
            {"sources",
             json::array({json{{"id", "market"}, {"label", "Marché simulé"}, {"state", "ok"},
                               {"note", "prix, bougies et funding simulés par le moteur local"}},
              feedSource("news", "Actualités", newsFault(store_, now),
                         "titres simulés par le moteur local"),
              feedSource("agenda", "Agenda économique", daily::readingOf(store_, "calendar", now).error,
                         "calendrier économique simulé par le moteur local")})}};
}

void RoutineService::setRunning(bool running) { startedMs_ = running ? clock_.nowMs() : -1; }

// Handles the runs due after the cursor and up to now, oldest first. The caller must move the
// cursor afterwards, or the next tick would find the same runs again.
void RoutineService::scheduledRound(Database& db, RoutineRow& r, std::int64_t now) {
    const auto due = runsBetween(r.settings.trigger, r.cursorMs, now);
    const auto first = due.size() > kMaxMissedPerRound ? due.end() - kMaxMissedPerRound : due.begin();
    for (auto it = first; it != due.end(); ++it) {
        const auto firedBy = scheduledFiredBy(r.settings.trigger, *it);
        // With the default of 120 000 ms, a run found exactly two minutes late is still fired, and
        // one found a millisecond later is recorded as missed.
        if (*it < now - options_.missedAfterMs) {
            // Fell while the engine was stopped: said, never caught up.
            auto missed = newReport(r, "missed", "done", firedBy, *it);
            missed["note"] = "le service était arrêté à l'heure prévue";
            insertReport(db, r.owner, missed, std::nullopt);
        } else {
            fire(db, r, firedBy, now);
        }
    }
}

// Measures one alert and fires it if its condition is met. It changes `r` in memory and relies on
// `tick` to store the watch, the pause and the last firing.
void RoutineService::alertRound(Database& db, RoutineRow& r, std::int64_t now) {
    // Rounds down to the start of the minute, so 125 000 is measured as 120 000 wherever in that
    // minute the tick falls.
    const auto minute = now - now % kMinuteMs;
    const bool paused = r.pauseUntilMs && now < *r.pauseUntilMs;
    // Measuring goes on during a pause, with the memory from the previous round passed in and the
    // new one kept below. The pause ends at its exact time: at `pauseUntilMs` the alert is no
    // longer paused.
    const auto measure = measureAlert(r.settings, minute, r.watch.is_object() ? r.watch["memory"] : json(),
                                      paused);
    r.watch = {{"asOfMs", minute}, {"markets", measure.markets}, {"memory", measure.memory}};
    if (measure.fired) {
        fire(db, r, *measure.fired, now);
        // The pause starts even when `fire` only recorded a skip for the daily limit, so an alert
        // over the limit does not add a skipped report each minute. A cooldown of 15 minutes fired
        // at 1 000 000 lasts until 1 900 000.
        r.lastFiredMs = now;
        r.pauseUntilMs = now + static_cast<std::int64_t>(r.settings.trigger.cooldownMinutes) * kMinuteMs;
    }
}

void RoutineService::tick() {
    const auto now = clock_.nowMs();
    store_.write([&](Database& db) {
        // Reports already due are completed before new ones are fired. With a positive `buildMs`,
        // a report fired below waits for a later tick.
        for (auto& [owner, report] : dueReports(db, now)) {
            finish(db, owner, report, now);
            updateReport(db, report);
        }
        for (auto& r : everyRoutine(db)) {
            // A clock that has not advanced past the cursor leaves nothing to look for.
            if (r.cursorMs >= now) continue;
            // An alert is measured when the minute number has changed since the cursor, however
            // short the gap, or at once when it has no watch yet. Several ticks within one minute
            // therefore measure it once.
            const bool measure = r.enabled && r.settings.trigger.isAlert() &&
                                 (now / kMinuteMs > r.cursorMs / kMinuteMs || !r.watch.is_object());
            const bool due = r.enabled && !r.settings.trigger.isAlert() &&
                             !runsBetween(r.settings.trigger, r.cursorMs, now).empty();
            // Nothing to do: the mark moves at most every 30 s, close enough to tell a missed
            // run (minutes late) from one taken on time.
            if (!measure && !due && now - r.cursorMs < kCursorStepMs) continue;
            if (measure) alertRound(db, r, now);
            if (due) scheduledRound(db, r, now);
            // Moves after the rounds because `scheduledRound` uses the old cursor as its lower
            // bound. Disabled routines get here too, so their cursor keeps up and the time spent
            // disabled is not searched later.
            r.cursorMs = now;
            updateRoutine(db, r);
        }
    });
}

void RoutineService::erase(const std::string& owner) {
    store_.write([&](Database& db) { eraseOwner(db, owner); });
}

}  // namespace tavro::routines
