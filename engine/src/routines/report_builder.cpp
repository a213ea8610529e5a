/*
 * Assembles a report as a list of JSON blocks, with an optional summary drawn from them.
 * buildReport resolves the assets to markets, then calls one builder per requested block id; each
 * market builder returns its JSON and, for some, ready French sentences. Those sentences are
 * gathered in block order, and the summary is made from them after the other blocks are done, so
 * its numbers come from the same computation as the rows. Figures travel as decimal text in the
 * rows and get French formatting only in sentences.
 */
#include "routines/report_builder.h"

#include <algorithm>
#include <cmath>

#include "ai/simulated_models.h"
#include "ai/token_count.h"
#include "decimal/decimal.h"
#include "market/market_directory.h"
#include "routines/market_figures.h"
#include "routines/report_feeds.h"

namespace tavro::routines {
namespace {

using nlohmann::json;

// An absent figure becomes an explicit null, so a row keeps the same keys whatever data the market
// has.
json orNull(const std::optional<std::string>& v) { return v ? json(*v) : json(nullptr); }

std::optional<std::string> price(const market::MarketSpec& m, std::optional<std::int64_t> ticks) {
    if (!ticks) return std::nullopt;
    return priceText(m, *ticks);
}

std::optional<std::string> pct(std::optional<double> v, int digits = 2) {
    if (!v) return std::nullopt;
    return pctText(*v, digits);
}

// The starting price is the divisor, so a missing or non-positive one gives no change instead of
// an infinite one.
std::optional<std::string> change(std::optional<std::int64_t> from, std::optional<std::int64_t> to) {
    if (!from || !to || *from <= 0) return std::nullopt;
    return pctText(changePct(*from, *to));
}

json marketSource(std::int64_t at) {
    return json::array({{{"name", "Hyperliquid (simulé)"},
                         {"detail", "bougies, prix et funding du marché simulé du moteur local"},
                         {"asOfMs", at},
                         {"url", nullptr}}});
}

// The French writing of a decimal text, for the summary's sentences.
std::string french(std::string text) {
    // The sign is taken off before grouping, otherwise it would count as a digit and "-123" would
    // get a separator right after the minus.
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) text.erase(0, 1);
    const auto dot = text.find('.');
    std::string whole = text.substr(0, dot);
    std::string grouped;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        // A separator goes in wherever a multiple of three digits remains: "12345.67" becomes 12
        // 345,67, with a narrow no-break space.
        if (i > 0 && (whole.size() - i) % 3 == 0) grouped += "\u202f";
        grouped += whole[i];
    }
    if (dot != std::string::npos) grouped += "," + text.substr(dot + 1);
    return (negative ? "\u2212" : "") + grouped;
}

// Adds a plus to positive values; french already writes the minus, and a zero gets no sign. "1.25"
// gives +1,25 % and "0.00" gives 0,00 %.
std::string signedPct(const std::string& text) {
    const bool negative = !text.empty() && text[0] == '-';
    const bool zero = text.find_first_not_of("-0.") == std::string::npos;
    return (zero ? "" : negative ? "" : "+") + french(text) + "\u00a0%";
}

struct Built {
    json block;
    std::vector<std::string> facts;  // sentences the summary may use, numbers from the block
};

// Gives each market a row even when it has no price, in which case the price and its changes are
// null. Only a missing price makes the block partial; a missing older price just leaves that
// change null.
Built variationsBlock(const std::vector<const market::MarketSpec*>& ms, std::int64_t at) {
    json rows = json::array();
    std::vector<std::string> facts;
    int missing = 0;
    for (const auto* m : ms) {
        const auto v = variation(*m, at);
        const auto p = price(*m, v.price);
        const auto c24 = change(v.prevDay, v.price);
        rows.push_back({{"asset", m->coin},
                        {"price", orNull(p)},
                        {"change1hPct", orNull(change(v.ago1h, v.price))},
                        {"change24hPct", orNull(c24)},
                        {"change7dPct", orNull(change(v.ago7d, v.price))}});
        if (!v.price) ++missing;
        // The sentence quotes both figures, so a market without a price or a 24 h reference adds
        // none.
        if (p && c24)
            facts.push_back(std::string(m->coin) + " est à " + french(*p) + ", " + signedPct(*c24) +
                            " sur 24 h.");
    }
    json b = {{"id", "variations"}, {"status", missing == 0 ? "ok" : "partial"}, {"rows", rows}};
    b["note"] = missing == 0 ? json(nullptr) : json("le marché simulé n'avait pas de prix pour certains marchés");
    b["sources"] = marketSource(at);
    return {b, facts};
}

// The span is found once and shared, so every row describes the same session. A market without
// candles in it gets no row, and the status follows from how many rows are left.
Built previousSessionBlock(const std::vector<const market::MarketSpec*>& ms, std::int64_t at,
                           const std::string& session) {
    const auto span = previousSession(at, session);
    json rows = json::array();
    std::vector<std::string> facts;
    for (const auto* m : ms) {
        const auto r = sessionRange(*m, span);
        if (!r) continue;
        rows.push_back({{"asset", m->coin},
                        {"high", priceText(*m, r->high)},
                        {"low", priceText(*m, r->low)},
                        {"close", priceText(*m, r->close)},
                        {"closeInRangePct", orNull(pct(r->closeInRangePct, 1))}});
        if (r->closeInRangePct)
            facts.push_back(std::string(m->coin) + " a fini la session à " +
                            french(pctText(*r->closeInRangePct, 1)) + "\u00a0% de son range.");
    }
    // The empty case is tested first: with no markets at all, the row count would equal the market
    // count and the block would pass for "ok".
    json b = {{"id", "previous_session"},
              {"status", rows.empty() ? "unavailable" : rows.size() == ms.size() ? "ok" : "partial"},
              {"note", rows.empty() ? json("aucune bougie pendant la session") : json(nullptr)},
              {"session", span.session},
              {"startMs", span.startMs},
              {"endMs", span.endMs},
              {"untilMs", span.untilMs},
              {"complete", span.complete},
              {"rows", rows},
              {"sources", marketSource(at)}};
    return {b, facts};
}

Built keyLevelsBlock(const std::vector<const market::MarketSpec*>& ms, std::int64_t at) {
    json rows = json::array();
    for (const auto* m : ms) {
        // The same close fills the price column and selects the swings, so the swing levels lie on
        // either side of the price shown.
        const auto p = closeBefore(*m, at);
        const auto l = levels(*m, at, p);
        rows.push_back({{"asset", m->coin},
                        {"price", orNull(price(*m, p))},
                        {"previousDayHigh", orNull(price(*m, l.previousDayHigh))},
                        {"previousDayLow", orNull(price(*m, l.previousDayLow))},
                        {"previousWeekHigh", orNull(price(*m, l.previousWeekHigh))},
                        {"previousWeekLow", orNull(price(*m, l.previousWeekLow))},
                        {"dayOpen", orNull(price(*m, l.dayOpen))},
                        {"weekOpen", orNull(price(*m, l.weekOpen))},
                        {"swingHigh", orNull(price(*m, l.swingHigh))},
                        {"swingLow", orNull(price(*m, l.swingLow))}});
    }
    return {{{"id", "key_levels"}, {"status", "ok"}, {"note", nullptr}, {"rows", rows},
             {"sources", marketSource(at)}},
            {}};
}

// The price passed in is the divisor of the average range. Each figure is null by itself when its
// candles are absent, and only a market with a ratio of today to the average adds a sentence.
Built volatilityBlock(const std::vector<const market::MarketSpec*>& ms, std::int64_t at) {
    json rows = json::array();
    std::vector<std::string> facts;
    for (const auto* m : ms) {
        const auto v = volatility(*m, at, closeBefore(*m, at));
        rows.push_back({{"asset", m->coin},
                        {"averageRangePct", orNull(pct(v.averageRangePct))},
                        {"todayRangePct", orNull(pct(v.todayRangePct))},
                        {"todayVsAveragePct", orNull(pct(v.todayVsAveragePct, 0))}});
        if (v.todayVsAveragePct)
            facts.push_back("Pour " + std::string(m->coin) + ", la journée fait " +
                            french(pctText(*v.todayVsAveragePct, 0)) +
                            "\u00a0% de l'amplitude habituelle.");
    }
    return {{{"id", "volatility"}, {"status", "ok"}, {"note", nullptr}, {"rows", rows},
             {"sources", marketSource(at)}},
            facts};
}

Built fundingBlock(const std::vector<const market::MarketSpec*>& ms, std::int64_t at) {
    json rows = json::array();
    std::vector<std::string> facts;
    for (const auto* m : ms) {
        const auto units = fundingUnitsNow(*m, at);
        // 10^-8 per hour is 10^-6 % per hour; a year is 8760 hours.
        const auto hourly = decimal::Decimal(units, 6).trimmed().text();
        // Multiplying the integer units before rescaling avoids compounding the rounding of the
        // hourly figure: 1250 units are 0.00125 % per hour, and 1250 × 8760 = 10950000 units read
        // with 6 decimals are 10.95 % a year. This is a simple yearly sum, without compounding.
        const auto yearly = decimal::Decimal(units * 8760, 6).rescaled(2)->text();
        rows.push_back({{"asset", m->coin}, {"hourlyPct", hourly}, {"annualizedPct", yearly}});
        facts.push_back("Le funding de " + std::string(m->coin) + " est de " + french(hourly) +
                        "\u00a0% par heure.");
    }
    return {{{"id", "funding"}, {"status", "ok"}, {"note", nullptr}, {"rows", rows},
             {"sources", marketSource(at)}},
            facts};
}

Built openInterestBlock(const std::vector<const market::MarketSpec*>& ms, std::int64_t at) {
    json rows = json::array();
    // The volume is rounded to whole dollars; pctText serves here just to print a number without
    // decimals and adds no percent sign.
    for (const auto* m : ms)
        rows.push_back({{"asset", m->coin},
                        {"openInterest", nullptr},
                        {"openInterestUsd", nullptr},
                        {"volumeUsd", pctText(std::round(volume24hUsd(*m, at)), 0)}});
    return {{{"id", "open_interest"},
             {"status", "partial"},
             {"note", "le marché simulé ne tient pas d'open interest : seul le volume est calculé"},
             {"rows", rows},
             {"sources", marketSource(at)}},
            {}};
}

}  // namespace

std::string summaryModelName() { return ai::assistantModel; }

// Blocks come out in the order of the settings, and an id that matches no branch is passed over
// without an error. The market builders get the resolved markets, while the feed blocks get the
// asset codes as written and the 24 hours before at.
BuiltReport buildReport(const Settings& s, std::int64_t at, const SourceReading& reading) {
    // Codes that findMarket does not know are left out here, so the builders can dereference every
    // pointer. The pointers are borrowed and must stay valid until the last block is built.
    std::vector<const market::MarketSpec*> ms;
    for (const auto& a : s.assets)
        if (const auto* m = market::findMarket(a)) ms.push_back(m);
    BuiltReport out;
    std::vector<std::string> facts;
    bool wantsSummary = false;
    for (const auto& id : s.blocks) {
        Built b;
        if (id == "variations")
            b = variationsBlock(ms, at);
        else if (id == "previous_session")
            b = previousSessionBlock(ms, at, s.trigger.kind == "session" ? s.trigger.session : "");
        else if (id == "key_levels")
            b = keyLevelsBlock(ms, at);
        else if (id == "volatility")
            b = volatilityBlock(ms, at);
        else if (id == "funding")
            b = fundingBlock(ms, at);
        else if (id == "open_interest")
            b = openInterestBlock(ms, at);
        else if (id == "news" || id == "agenda")
            // Titles give the summary no sentence: only the code's figures can carry a number.
            b.block = feedBlock(id, s.assets, at - kDayMs, at, reading);
        else if (id == "summary") {
            // Only noted for now: blocks listed after the summary can still add sentences to it.
            wantsSummary = true;
            continue;
        } else
            continue;
        // Sentence order follows block order, so when the summary is cut to its limit, the blocks
        // listed first are the ones that keep their sentences.
        facts.insert(facts.end(), b.facts.begin(), b.facts.end());
        out.blocks.push_back(b.block);
    }
    if (wantsSummary) {
        // The simulated model keeps the figures' own sentences, at most 2 lines for a short
        // report and 5 for a detailed one; it adds no number of its own.
        const std::size_t max = s.length == "short" ? 2 : 5;
        // The min keeps the end iterator within facts when there are fewer sentences than the
        // limit.
        std::vector<std::string> lines(facts.begin(), facts.begin() + std::min(max, facts.size()));
        // The input count is taken over all the sentences, the output count over the kept lines
        // alone. With 6 facts and a short report, 6 lines are counted as input and 2 as output.
        std::string prompt;
        for (const auto& f : facts) prompt += f + "\n";
        std::string written;
        for (const auto& l : lines) written += l + "\n";
        out.summarised = true;
        out.inputTokens = ai::countTokens(prompt) + 40;
        out.outputTokens = ai::countTokens(written);
        // Without any sentence the lead keeps its default value, and the summary block carries a
        // note and an empty list of lines.
        if (!lines.empty()) out.lead = lines.front();
        // Inserted at the front, so the summary opens the report wherever its id stands in the
        // settings, and there is one summary even if the id is listed twice.
        out.blocks.insert(out.blocks.begin(),
                          json{{"id", "summary"},
                               {"status", "ok"},
                               {"note", lines.empty() ? json("aucun chiffre à résumer") : json(nullptr)},
                               {"lines", lines},
                               {"model", summaryModelName()},
                               {"sources", json::array()}});
    }
    return out;
}

}  // namespace tavro::routines
