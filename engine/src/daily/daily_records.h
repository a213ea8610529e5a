#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "daily/agenda_calendar.h"
#include "daily/coin_universe.h"
#include "daily/market_snapshot.h"
#include "daily/news_feed.h"
#include "daily/source_faults.h"

namespace tavro::daily {

// The one encoder of each record of the daily analysis. Every link written is a web address
// (checked here: an optional one that is not reads as null).

inline constexpr const char* kNetwork = "simulation locale du moteur";

// Whether `url` is an absolute http(s) address with a host.
bool webAddress(const std::string& url);

struct Breadth {
    int listed = 0, counted = 0, up = 0, down = 0, flat = 0;
    std::int64_t volumeCents = 0;
};
Breadth breadthOf(const std::vector<Quote>& markets);

nlohmann::json freshnessJson(const Freshness& f, nlohmann::json record);
nlohmann::json boardMarketJson(const Quote& q);
nlohmann::json quoteJson(const Quote& q);
nlohmann::json boardJson(const Freshness& f, const std::vector<Quote>& mainMarkets);
nlohmann::json moverJson(const Mover& m);
nlohmann::json agendaEventJson(const AgendaEvent& e);
nlohmann::json newsItemJson(const NewsItem& n);

}  // namespace tavro::daily
