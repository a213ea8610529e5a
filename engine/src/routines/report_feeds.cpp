/*
 * Builds the `news` and `agenda` blocks of a report as JSON, each with its items, its sources, a
 * status and a French note. feedBlock chooses the builder, and both builders ask `reading` how
 * each source stood at the report's instant. A `fetchedMs` says up to when a source's data may be
 * used, while an `error` only adds a fault to the note, so a source can have both. From these the
 * status becomes "unavailable", "partial" or "ok". marketsNamed ties a news title to the report's
 * markets.
 */
#include "routines/report_feeds.h"

#include <algorithm>

#include "daily/agenda_calendar.h"
#include "daily/news_feed.h"
#include "daily/paris_time.h"
#include "strategies/agent/french_reader.h"
#include "strategies/agent/french_text.h"

namespace tavro::routines {
namespace {

using nlohmann::json;

// An empty optional becomes an explicit JSON null, so the key stays present in the block.
json orNull(const std::optional<std::string>& v) { return v ? json(*v) : json(nullptr); }
json orNull(const std::optional<std::int64_t>& v) { return v ? json(*v) : json(nullptr); }

std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : " ; ") + p;
    return out;
}

// Collects market and economy titles apart, caps each list on its own so that neither crowds out
// the other, then merges them into one list, newest first.
json newsBlock(const std::vector<std::string>& assets, std::int64_t fromMs, std::int64_t toMs,
               const SourceReading& reading) {
    struct Candidate {
        daily::NewsItem item;
        std::vector<std::string> named;
    };
    std::vector<Candidate> market, economy;
    std::vector<std::string> faults;
    std::vector<daily::Freshness> readings;
    bool anyRead = false;
    for (const auto& s : daily::NewsFeed::sources()) {
        const auto f = reading(s.id);
        // Pushed for each source before any test, so that `readings[i]` matches `sources()[i]` in
        // the loop that lists the sources.
        readings.push_back(f);
        if (f.error) faults.push_back(s.name + " : " + *f.error);
        if (f.fetchedMs) {
            anyRead = true;
            // A failing source gives what it had published by its last good reading.
            for (auto& item : daily::NewsFeed::published(s, fromMs, std::min(toMs, *f.fetchedMs))) {
                // The title has to be read here, before `item` is moved into one of the lists.
                auto named = marketsNamed(item.title, assets);
                // The category is tested first: an economy title stays in the economy list even if
                // it names a market, and any other title is dropped when it names none of
                // `assets`.
                if (s.category == "economy")
                    economy.push_back({std::move(item), std::move(named)});
                else if (!named.empty())
                    market.push_back({std::move(item), std::move(named)});
            }
        }
    }
    // Strictly greater, as the sort and the merge require. On equal times the stable sort keeps
    // the order of the sources, and the merge puts the market item before the economy one.
    const auto newest = [](const Candidate& a, const Candidate& b) {
        return a.item.publishedMs > b.item.publishedMs;
    };
    std::stable_sort(market.begin(), market.end(), newest);
    std::stable_sort(economy.begin(), economy.end(), newest);
    // Cutting after the sort keeps the newest items. The `min` stops `resize` from padding a short
    // list with empty candidates: 14 market and 3 economy items become 10 and 3.
    market.resize(std::min(market.size(), kMarketNewsItems));
    economy.resize(std::min(economy.size(), kEconomyNewsItems));
    std::vector<Candidate> kept;
    // Both lists must already be in `newest` order, and trimming their tails keeps them so.
    std::merge(market.begin(), market.end(), economy.begin(), economy.end(), std::back_inserter(kept),
               newest);
    auto items = json::array();
    for (const auto& c : kept) {
        json item = {{"title", c.item.title},
                     {"source", c.item.source},
                     {"url", c.item.url},
                     {"publishedMs", c.item.publishedMs},
                     {"aiInput", true}};
        if (!c.named.empty()) item["assets"] = c.named;
        items.push_back(std::move(item));
    }
    // The sources shown: those with an item kept, and those that failed.
    auto sources = json::array();
    const auto& all = daily::NewsFeed::sources();
    for (std::size_t i = 0; i < all.size(); ++i) {
        const auto& s = all[i];
        const bool gave = std::any_of(kept.begin(), kept.end(),
                                      [&](const Candidate& c) { return c.item.sourceId == s.id; });
        // A source that answered without fault but has no item kept is left out.
        if (!gave && !readings[i].error) continue;
        sources.push_back({{"name", s.name},
                           {"detail", s.category == "economy"
                                          ? "titres d'économie simulés par le moteur local"
                                          : "titres crypto simulés par le moteur local"},
                           {"asOfMs", orNull(readings[i].fetchedMs)},
                           {"url", s.homeUrl}});
    }
    const char* kind =
        "titres simulés par le moteur local, pas de vraies actualités : ceux qui nomment ces "
        "marchés et l'actualité économique, du plus récent au plus ancien";
    json b = {{"id", "news"}, {"items", items}, {"sources", sources}};
    // Needs every source to be without a reading. One source with an earlier reading is enough for
    // "partial", and sources that all answer without fault give "ok" even if no title was kept.
    if (!anyRead) {
        b["status"] = "unavailable";
        b["note"] = "aucune source d'actualités ne répond : " + joined(faults);
    } else if (!faults.empty()) {
        b["status"] = "partial";
        b["note"] = std::string(kind) + " ; sans les titres récents de " + joined(faults);
    } else {
        b["status"] = "ok";
        b["note"] = kind;
    }
    return b;
}

bool sameDay(const daily::ParisDate& a, const daily::ParisDate& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day;
}

// Depends on two sources: without a calendar reading there is no agenda, while a missing BLS
// reading only affects the published values and makes the block "partial".
json agendaBlock(std::int64_t fromMs, std::int64_t toMs, const SourceReading& reading) {
    const auto calendar = reading("calendar");
    const auto bls = reading("bls");
    auto sources = json::array({{{"name", daily::AgendaCalendar::source},
                                 {"detail", "calendrier économique simulé par le moteur local"},
                                 {"asOfMs", orNull(calendar.fetchedMs)},
                                 {"url", daily::AgendaCalendar::sourceUrl}},
                                {{"name", "BLS (simulation locale)"},
                                 {"detail", "valeurs publiées simulées des grands indicateurs américains"},
                                 {"asOfMs", orNull(bls.fetchedMs)},
                                 {"url", "https://www.bls.gov/"}}});
    json b = {{"id", "agenda"}, {"events", json::array()}, {"sources", sources}};
    // Returns before any day is read, so `events` stays an empty array and both sources are still
    // listed.
    if (!calendar.fetchedMs) {
        b["status"] = "unavailable";
        b["note"] = "le calendrier économique ne répond pas : " + calendar.error.value_or("");
        return b;
    }
    const auto last = daily::parisDate(toMs);
    auto day = daily::parisDate(fromMs);
    // Walks Paris calendar days, starting with the one that holds `fromMs`; the guard bounds the
    // walk to eight days. A range from Monday to Wednesday reads three.
    for (int guard = 0; guard < 8; ++guard, day = daily::addDays(day, 1)) {
        // Published values as of the agency's last good reading.
        for (const auto& e : daily::AgendaCalendar::day(day, bls.fetchedMs.value_or(0),
                                                        bls.fetchedMs.has_value())) {
            // Only the lower bound is filtered. Events later than `toMs` on its own day stay,
            // which is how the block shows what is still to come today.
            if (e.timeMs < fromMs) continue;
            b["events"].push_back({{"timeMs", e.timeMs},
                                   {"country", e.country},
                                   {"name", e.name},
                                   {"importance", e.importance},
                                   {"forecast", orNull(e.forecast)},
                                   {"previous", orNull(e.previous)},
                                   {"actual", orNull(e.actual)},
                                   {"source", daily::AgendaCalendar::source},
                                   {"url", daily::AgendaCalendar::sourceUrl}});
        }
        // Tested after the day's events are added, so the last day is included.
        if (sameDay(day, last)) break;
    }
    std::vector<std::string> faults;
    if (calendar.error) faults.push_back("le calendrier ne répond plus : " + *calendar.error);
    if (bls.error) faults.push_back("valeurs publiées sans les derniers relevés du BLS : " + *bls.error);
    b["status"] = faults.empty() ? "ok" : "partial";
    b["note"] = "calendrier simulé par le moteur local, pas un vrai agenda : les événements de la "
                "période et ceux encore à venir aujourd'hui (heure de Paris)" +
                (faults.empty() ? std::string() : " ; " + joined(faults));
    return b;
}

}  // namespace

// Works in two passes: the first gathers the distinct market codes found in the title, the second
// walks `assets` to keep only the report's markets in the report's order. A title naming SOL then
// BTC, with assets BTC, ETH, SOL, gives BTC, SOL.
std::vector<std::string> marketsNamed(std::string_view title, const std::vector<std::string>& assets) {
    std::vector<std::string> found;
    const auto tokens = agent::tokenize(title);
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].number) continue;
        // The span runs from `i` to `i`, so each word is looked up alone; an empty code means it
        // names no market.
        const auto code = agent::marketCode(agent::span(title, tokens, i, i));
        if (!code.empty() && std::find(found.begin(), found.end(), code) == found.end())
            found.push_back(code);
    }
    std::vector<std::string> out;
    for (const auto& a : assets)
        if (std::find(found.begin(), found.end(), a) != found.end()) out.push_back(a);
    return out;
}

json feedBlock(const std::string& blockId, const std::vector<std::string>& assets, std::int64_t fromMs,
               std::int64_t toMs, const SourceReading& reading) {
    // Any id other than "news" gives the agenda, so callers must pass only these two ids. `assets`
    // plays no part in the agenda.
    return blockId == "news" ? newsBlock(assets, fromMs, toMs, reading) : agendaBlock(fromMs, toMs, reading);
}

}  // namespace tavro::routines
