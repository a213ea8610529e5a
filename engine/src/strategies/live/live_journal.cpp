/*
 * Turns a closed live trade into a draft journal entry. The user's settings can rule the strategy
 * out, a trade template is picked from the journal, and that template's fields are filled by their
 * role rather than their name. The result then goes through the journal's own input reader before
 * it is created. A missing template or a refused input gives no entry and leaves the trade itself
 * alone.
 */
#include "strategies/live/live_journal.h"

#include "http/error.h"
#include "journal/journal_entry_input.h"
#include "journal/journal_figures.h"
#include "journal/journal_store.h"

namespace tavro::live {

using nlohmann::json;

namespace {

// The template the setting names, else the first trade template; none when the journal has no
// usable one.
const journal::TemplateVersion* tradeTemplate(const journal::JournalShape& shape,
                                              const json& chosen) {
    // A chosen template that has since been archived, has no version or is not for trades falls
    // through to the first usable one instead of switching automatic entries off. The pointer
    // returned leads into shape, which must outlive it.
    const auto usable = [](const journal::JournalTemplate& t) {
        return !t.archived && t.latest && t.latest->isTrade;
    };
    if (chosen.is_string())
        if (const auto* t = shape.templateById(chosen.get<std::string>()); t && usable(*t))
            return &*t->latest;
    for (const auto& t : shape.templates)
        if (usable(t)) return &*t.latest;
    return nullptr;
}

}  // namespace

std::optional<std::string> journalClosedTrade(SQLite::Database& db, const std::string& userId,
                                              const ClosedTrade& closed, std::int64_t nowMs) {
    const auto settings = journal::readSettings(db, userId)["autoEntries"];
    // Checked before the journal's shape is loaded, so a strategy switched off costs only the
    // settings read.
    for (const auto& off : settings.value("disabledStrategies", json::array()))
        if (off == closed.strategyId) return std::nullopt;
    const auto shape = journal::loadShape(db, userId);
    const auto* version = tradeTemplate(shape, settings.value("templateId", json(nullptr)));
    if (!version) return std::nullopt;

    const auto& t = closed.trade;
    const int dir = t.value("side", "long") == "short" ? -1 : 1;
    // The record carries no risk amount, so it is worked back from R, which is net result over
    // risk: a net of 150 at 1.5 R means 100 was at risk, and so does -80 at -0.8 R. A trade at
    // exactly 0 R cannot be worked back; risk stays 0 and the field is left unfilled.
    const double risk = t.value("riskPct", 0.0) > 0 && t.value("r", 0.0) != 0
                            ? t["net"].get<double>() / t["r"].get<double>()
                            : 0.0;
    json values = json::object();
    for (const auto& f : version->fields) {
        // Fields without a role are the user's own and stay empty for them to complete, which is
        // one reason the entry is a draft.
        if (f.archived || !f.role) continue;
        const auto& role = *f.role;
        if (role == "asset" && f.type == "text") values[f.id] = closed.market;
        else if (role == "timeframe" && f.type == "text") values[f.id] = closed.timeframe;
        else if (role == "side" && f.options) {
            // Option ids belong to the template, so the side is matched by direction, 1 for long
            // and -1 for short. The first match wins; with none, the field stays unset.
            for (const auto& o : *f.options)
                if (journal::sideDirection(f, o.id) == dir) {
                    values[f.id] = o.id;
                    break;
                }
        } else if (role == "opened_at") values[f.id] = t["openedAt"];
        else if (role == "closed_at") values[f.id] = t["closedAt"];
        else if (role == "entry_price") values[f.id] = t["entryPrice"];
        else if (role == "stop_price") values[f.id] = t["stop"];
        else if (role == "exit_price") values[f.id] = t["exitPrice"];
        else if (role == "size") values[f.id] = t["size"];
        else if (role == "fees") values[f.id] = t["fees"];
        else if (role == "funding") values[f.id] = 0;
        else if (role == "risk_amount" && risk > 0) values[f.id] = risk;
        else if (role == "pnl") values[f.id] = t["net"];
        else if (role == "strategy")
            values[f.id] = {{"strategyId", closed.strategyId}, {"version", closed.version}};
    }
    // The entry is dated by the trade's close, not by nowMs, so a step that runs late does not
    // shift it.
    const json body = {{"templateId", version->templateId},
                       {"templateVersion", version->version},
                       {"eventMs", t["closedAt"]},
                       {"values", values},
                       {"status", "draft"},
                       {"links", {{"strategy", {{"strategyId", closed.strategyId}, {"version", closed.version}}}}}};
    // Only HttpError, the refusal of an input, is swallowed. Any other exception reaches the
    // caller, whose write also holds the trade.
    try {
        const auto input = journal::readEntryInput(body, shape, journal::ownedLookup(db, userId), nullptr);
        return journal::createEntry(db, userId, shape, input, "tavro_auto", nowMs).id;
    } catch (const http::HttpError&) {
        // A template whose fields this trade cannot fill leaves the trade in the run alone.
        return std::nullopt;
    }
}

}  // namespace tavro::live
