#pragma once
// The query engine: the entries of a view narrowed by its filters, one sorted page of them, the
// summary of figures over all of them, and the category groups or calendar days of the view.
#include <SQLiteCpp/Database.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "journal/journal_model.h"
#include "journal/journal_query_spec.h"
#include "journal/journal_zone.h"

namespace tavro::journal {

struct Summary {
    std::int64_t entries = 0, trades = 0, withR = 0, withoutR = 0, wins = 0, losses = 0,
                 breakeven = 0;
    std::optional<double> winRatePct, meanR, totalR, maxDrawdownR;
    bool lowSample = true;
    int threshold = 0;
    std::int64_t rNetCount = 0;
    std::optional<double> rNetMean, rNetTotal;
};

// Adds entries in event order, one at a time.
class SummaryBuilder {
  public:
    void add(bool isTrade, std::optional<double> r, std::optional<double> rNet);
    Summary build() const;

  private:
    Summary s_;
    long double sumR_ = 0, sumNet_ = 0, cumR_ = 0, peak_ = 0, maxDrawdown_ = 0;
};

// Whether an R counts as a win (+1), a loss (−1) or breakeven (0): the band is what shows as
// "0,0 R" at one decimal, so a result never reads as zero yet counts as a win.
int resultOf(double r);

nlohmann::json summaryJson(const Summary& s);

struct QueryRequest {
    ViewSpec view;
    Filters filters;
    Sort sort;
    std::int64_t offset = 0;
    std::int64_t limit = 100;
};

struct QueryOutcome {
    std::int64_t total = 0;
    std::vector<JournalEntry> page;
    Summary summary;
    std::optional<std::int64_t> fromMs, toMs;
    nlohmann::json groups;  // null unless a category view
    nlohmann::json days;    // null unless a calendar view
    std::optional<std::pair<std::int64_t, std::int64_t>> range;
};

QueryOutcome runQuery(SQLite::Database& db, const std::string& userId, const JournalShape& shape,
                      const QueryRequest& request, const Zone& zone);

// The French words that describe a query's scope.
std::vector<std::string> scopeLabels(SQLite::Database& db, const std::string& userId,
                                     const JournalShape& shape, const QueryRequest& request,
                                     const Zone& zone);

// The `QueryResult` answer.
nlohmann::json queryResultJson(const QueryOutcome& q, const std::vector<std::string>& labels,
                               const JournalShape& shape, const Zone& zone);

// Escapes LIKE's wildcards and the escape character itself (escape '\').
std::string likeEscaped(std::string_view text);

}  // namespace tavro::journal
