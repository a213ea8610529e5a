/*
 * Turns the records of the daily analysis into JSON, with absent values written as null so that
 * the keys are present in every case. Market lists are also summed up here into counts and a total
 * volume, and a source's freshness is added to a finished record as the last step.
 */
#include "daily/daily_records.h"

namespace tavro::daily {

bool webAddress(const std::string& url) {
    std::string_view rest;
    if (url.rfind("https://", 0) == 0)
        rest = std::string_view(url).substr(8);
    else if (url.rfind("http://", 0) == 0)
        rest = std::string_view(url).substr(7);
    else
        return false;
    const auto host = rest.substr(0, rest.find_first_of("/?#"));
    if (host.empty()) return false;
    // The cast matters where char is signed: without it, the bytes of accented letters would be
    // negative and be refused as control characters.
    for (const char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == '"' || c == '<' || c == '>' || c == '\\')
            return false;
    return true;
}

namespace {

nlohmann::json optionalText(const std::optional<std::string>& v) {
    return v ? nlohmann::json(*v) : nlohmann::json(nullptr);
}

nlohmann::json optionalLink(const std::optional<std::string>& v) {
    return v && webAddress(*v) ? nlohmann::json(*v) : nlohmann::json(nullptr);
}

}  // namespace

// The volume is added before the counted test, so it covers every listed market, while up, down
// and flat add up to the counted ones only.
Breadth breadthOf(const std::vector<Quote>& markets) {
    Breadth b;
    for (const auto& q : markets) {
        ++b.listed;
        b.volumeCents += q.volumeCents;
        if (!counted(q)) continue;
        ++b.counted;
        switch (direction(q.changeMicros)) {
            case Direction::up:
                ++b.up;
                break;
            case Direction::down:
                ++b.down;
                break;
            case Direction::flat:
                ++b.flat;
                break;
        }
    }
    return b;
}

// Takes the record by value and adds two keys to it, so the record must be an object and must not
// use "fetchedMs" or "error" itself.
nlohmann::json freshnessJson(const Freshness& f, nlohmann::json record) {
    record["fetchedMs"] = f.fetchedMs ? nlohmann::json(*f.fetchedMs) : nlohmann::json(nullptr);
    record["error"] = optionalText(f.error);
    return record;
}

nlohmann::json boardMarketJson(const Quote& q) {
    // A market without reference or volume is listed but not counted: no change.
    return {{"coin", q.coin},
            {"price", q.price},
            {"change24h", counted(q) ? optionalText(q.change24h) : nlohmann::json(nullptr)},
            {"volume24hUsd", q.volume24hUsd}};
}

// With no reference price, the current one stands in for it, so prevDayPrice is never null; the
// change is still written as it is, null when absent.
nlohmann::json quoteJson(const Quote& q) {
    return {{"coin", q.coin},
            {"price", q.price},
            {"prevDayPrice", q.prevDayPrice.value_or(q.price)},
            {"change24h", optionalText(q.change24h)},
            {"volume24hUsd", q.volume24hUsd}};
}

nlohmann::json boardJson(const Freshness& f, const std::vector<Quote>& mainMarkets) {
    const auto b = breadthOf(mainMarkets);
    auto list = nlohmann::json::array();
    for (const auto& q : mainMarkets) list.push_back(boardMarketJson(q));
    // The volume is kept in whole cents and written with two decimals: 123456 becomes 1234.56.
    return freshnessJson(f, {{"network", kNetwork},
                             {"listed", b.listed},
                             {"counted", b.counted},
                             {"up", b.up},
                             {"down", b.down},
                             {"flat", b.flat},
                             {"volume24hUsd", decimalText(b.volumeCents, 2)},
                             {"markets", list}});
}

nlohmann::json moverJson(const Mover& m) {
    return {{"id", m.coin.id},
            {"symbol", m.coin.symbol},
            {"name", m.coin.name},
            {"rank", m.coin.rank},
            {"priceUsd", m.priceUsd},
            {"change24h", optionalText(m.change24h)},
            {"url", optionalLink(m.coin.url)}};
}

nlohmann::json agendaEventJson(const AgendaEvent& e) {
    return {{"timeMs", e.timeMs},
            {"country", e.country},
            {"title", e.title},
            {"name", e.name},
            {"importance", e.importance},
            {"forecast", optionalText(e.forecast)},
            {"previous", optionalText(e.previous)},
            {"actual", optionalText(e.actual)},
            {"actualSource", optionalText(e.actualSource)},
            {"actualUrl", optionalLink(e.actualUrl)}};
}

// The link is written as given here; the news listing drops items whose link is not a web address
// before calling this.
nlohmann::json newsItemJson(const NewsItem& n) {
    return {{"title", n.title},    {"url", n.url},           {"publishedMs", n.publishedMs},
            {"source", n.source},  {"category", n.category}, {"language", n.language},
            {"licence", n.licence}};
}

}  // namespace tavro::daily
