#pragma once
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "daily/agenda_calendar.h"
#include "daily/coin_universe.h"
#include "daily/market_snapshot.h"
#include "daily/news_feed.h"

namespace tavro::daily {

// What the code collected for a summary: the writer may cite these and nothing else.
struct SummaryInputs {
    int windowHours = 24;  // the span every change is measured over
    int counted = 0, up = 0, down = 0, flat = 0;
    std::vector<Quote> leaders;  // the main markets named first (BTC, ETH)
    std::optional<Mover> gainer, loser;
    int universe = 0;
    std::optional<AgendaEvent> nextEvent;
    std::vector<NewsItem> news;  // the latest, newest first
};

struct SummaryReference {
    std::string kind;  // market mover news event
    std::string label;
    std::string title;
    std::optional<std::string> url;
    std::vector<std::string> facts;  // the texts whose numbers a sentence citing it may use
};

struct SummarySentence {
    std::string text;
    std::vector<std::string> sources;
};

struct DailySummary {
    std::string slot;
    std::int64_t writtenMs = 0;
    std::string model;
    std::optional<SummarySentence> headline;
    std::vector<SummarySentence> sentences;
    std::map<std::string, SummaryReference> references;
    std::int64_t inputTokens = 0, outputTokens = 0;
};

// The seam for a model: the simulated one here, a real provider later behind the same interface.
class SummaryModel {
  public:
    virtual ~SummaryModel() = default;
    virtual std::string id() const = 0;
    // False when the provider cannot be called (no key).
    virtual bool ready() const = 0;
    virtual DailySummary write(const std::string& slot, const SummaryInputs& inputs,
                               std::int64_t nowMs) const = 0;
};

// Writes from templates over the inputs, in French, citing each figure's reference.
class SimulatedSummaryModel final : public SummaryModel {
  public:
    std::string id() const override;
    bool ready() const override { return true; }
    DailySummary write(const std::string& slot, const SummaryInputs& inputs,
                       std::int64_t nowMs) const override;
};

// The check before a summary is kept: 3 to 6 sentences, every reference cited exists, every
// number of a sentence is among those of the references it cites, and no advice. Empty when it
// passes, else why not.
std::string checkSummary(const DailySummary& summary);

// The numbers a text holds, as digit runs ("1,23" gives "1" and "23").
std::vector<std::string> numbersIn(const std::string& text);

nlohmann::json summaryJson(const DailySummary& summary);
DailySummary summaryFromJson(const nlohmann::json& j);

}  // namespace tavro::daily
