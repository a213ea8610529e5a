/*
 * Turns a journal query into one SQL condition, then computes from it the statistics, the category
 * groups or calendar days, and the requested page. runQuery builds the condition once and walks
 * the matches in event order, feeding each row to the summary builders, whose drawdown depends on
 * that order. Sorted by event or R, the page is cut from the same walk; for other sorts a second
 * statement with the same condition fetches it. Clause text and bound values grow side by side and
 * must keep the same order. scopeLabels words the request in French, and queryResultJson joins
 * labels and results.
 */
#include "journal/journal_query.h"

#include <SQLiteCpp/Statement.h>

#include <cmath>
#include <map>
#include <set>
#include <unordered_map>
#include <sstream>
#include <variant>

#include "journal/journal_catalogue.h"
#include "journal/journal_entry_input.h"
#include "journal/journal_records.h"
#include "journal/journal_store.h"

namespace tavro::journal {
namespace {

using nlohmann::json;
using Bound = std::variant<std::int64_t, double, std::string>;

// Rounds to eight decimals, halves away from zero, so that sums show no binary residue: 2/3
// becomes 0.66666667.
double rounded(long double v) { return static_cast<double>(std::round(v * 1e8L) / 1e8L); }

// A WHERE clause and its bound values, in order.
struct Where {
    // Must start with a bare condition, since add puts AND in front of whatever it appends.
    std::string sql;
    // Values bind by position: each is pushed in the order in which its ? appears in sql.
    std::vector<Bound> binds;

    // The parentheses keep an OR inside one clause from reaching across the AND to its neighbours.
    void add(const std::string& clause) { sql += " AND (" + clause + ")"; }
    void bind(Bound b) { binds.push_back(std::move(b)); }
    // Three values give "?, ?, ?"; zero gives an empty string.
    std::string placeholders(std::size_t n) {
        std::string out;
        for (std::size_t i = 0; i < n; ++i) out += i ? ", ?" : "?";
        return out;
    }
};

// SQLite numbers its parameters from 1. The visit picks the bind overload for an integer, a real
// or a text, so each value keeps its own SQL type.
void bindAll(SQLite::Statement& q, const std::vector<Bound>& binds, int first = 1) {
    int i = first;
    for (const auto& b : binds) {
        std::visit([&](const auto& v) { q.bind(i, v); }, b);
        ++i;
    }
}

// The closing parenthesis is left to fieldCondition, which may first append a test on the value.
constexpr const char* kValueExists =
    "EXISTS (SELECT 1 FROM journal_entry_values v WHERE v.entry_id = e.id AND v.field_id = ?";

// Each condition asks whether a stored value of the entry passes a test. Negation stands before
// EXISTS, not inside it, so "neq" also matches an entry with no value in the field. The value must
// have the JSON type that the field type calls for, as get throws on another.
void fieldCondition(Where& w, const FieldCondition& c) {
    const std::string exists = kValueExists;
    const auto close = [](const std::string& s) { return s + ")"; };
    // Bound first because its ? is already in kValueExists, ahead of the one for the compared
    // value.
    w.bind(c.fieldId);
    if (c.op == "empty") return w.add("NOT " + close(exists));
    if (c.op == "not_empty") return w.add(close(exists));
    const bool textual = c.type == "text" || c.type == "longtext";
    if (textual) {
        // The asked text is folded here, so equality holds only against a v.txt in the same folded
        // form.
        const auto folded = foldCase(c.value.get<std::string>());
        if (c.op == "contains") {
            // With the wildcards escaped, a search for 5% binds %5\%% and looks for a real percent
            // sign.
            w.bind("%" + likeEscaped(folded) + "%");
            return w.add(close(exists + " AND v.txt LIKE ? ESCAPE '\\'"));
        }
        w.bind(folded);
        return w.add((c.op == "neq" ? "NOT " : "") + close(exists + " AND v.txt = ?"));
    }
    if (c.type == "choice") {
        if (c.op == "in") {
            for (const auto& id : c.value) w.bind(id.get<std::string>());
            return w.add(close(exists + " AND v.txt IN (" + w.placeholders(c.value.size()) + ")"));
        }
        w.bind(c.value.get<std::string>());
        return w.add("NOT " + close(exists + " AND v.txt = ?"));  // neq
    }
    if (c.type == "multichoice") {
        w.bind(c.value.get<std::string>());
        return w.add(close(exists + " AND v.txt = ?"));
    }
    if (c.type == "boolean") {
        // Booleans are compared as numbers in the num column, 1 for true and 0 for false.
        w.bind(c.value.get<bool>() ? 1.0 : 0.0);
        return w.add(close(exists + " AND v.num = ?"));
    }
    // "neq" maps to "=" because the NOT before EXISTS turns it round. An operator outside this
    // table makes at() throw.
    static const std::map<std::string, std::string> ops{
        {"gt", ">"}, {"gte", ">="}, {"lt", "<"}, {"lte", "<="}, {"eq", "="}, {"neq", "="}};
    w.bind(c.value.get<double>());
    w.add((c.op == "neq" ? "NOT " : "") + close(exists + " AND v.num " + ops.at(c.op) + " ?"));
}

// Whether the rarest asked tag holds so few entries that reading them by id beats walking the
// user's whole journal in event order: its rows are counted, then at most twice as many of the
// user's entries. The answer only picks the plan; the rows and their order stay the same.
bool driveFromTag(SQLite::Database& db, const std::string& userId, const std::vector<std::string>& tags) {
    if (tags.empty()) return false;
    // -1 marks that no tag has been counted yet; 0 is a real count, for a tag without entries.
    std::int64_t rarest = -1;
    SQLite::Statement count(db, "SELECT COUNT(*) FROM journal_entry_tags WHERE tag = ?");
    for (const auto& t : tags) {
        count.bind(1, t);
        count.executeStep();
        const auto n = count.getColumn(0).getInt64();
        if (rarest < 0 || n < rarest) rarest = n;
        // The statement is reused for the next tag, and SQLite refuses a new bind until it is
        // reset.
        count.reset();
    }
    // The inner LIMIT stops the count early. If the rarest tag has 3 rows, at most 7 entries are
    // counted, and only a full 7 answers true.
    SQLite::Statement entries(
        db, "SELECT COUNT(*) FROM (SELECT 1 FROM journal_entries WHERE user_id = ? LIMIT ?)");
    entries.bind(1, userId);
    entries.bind(2, static_cast<std::int64_t>(2 * rarest + 1));
    entries.executeStep();
    return entries.getColumn(0).getInt64() > 2 * rarest;
}

// Filters are joined by AND, while the alternatives inside one filter are joined by OR or IN.
// runQuery uses the one result for both its scan and its page, so the total and the page speak of
// the same rows.
Where buildWhere(const std::string& userId, const QueryRequest& req,
                 const std::optional<std::pair<std::int64_t, std::int64_t>>& range, bool byTag) {
    Where w;
    const auto& f = req.filters;
    // "+" keeps the planner off the event index, so it reads the tag's few entries by id and
    // sorts them instead.
    w.sql = byTag ? "+e.user_id = ?" : "e.user_id = ?";
    w.bind(userId);
    {
        // The set drops repeated statuses. With none at all the clause becomes IN (), which SQLite
        // takes as false, so nothing matches.
        std::set<std::string> statuses(f.statuses.begin(), f.statuses.end());
        std::string list;
        for (const auto& s : statuses) {
            list += list.empty() ? "?" : ", ?";
            w.bind(s);
        }
        w.add("e.status IN (" + list + ")");
    }
    if (req.view.kind == "table" && req.view.templateId) {
        w.bind(*req.view.templateId);
        w.add("e.template_id = ?");
    }
    // Dates form a half-open interval, start included and end excluded, so two adjoining periods
    // share no entry.
    if (f.fromMs) {
        w.bind(*f.fromMs);
        w.add("e.event_ms >= ?");
    }
    if (f.toMs) {
        w.bind(*f.toMs);
        w.add("e.event_ms < ?");
    }
    // Added to the filter's own dates, not put in their place: what remains is the overlap of the
    // two.
    if (range) {
        w.bind(range->first);
        w.bind(range->second);
        w.add("e.event_ms >= ? AND e.event_ms < ?");
    }
    if (!f.templateIds.empty()) {
        for (const auto& t : f.templateIds) w.bind(t);
        w.add("e.template_id IN (" + w.placeholders(f.templateIds.size()) + ")");
    }
    if (!f.sources.empty()) {
        for (const auto& s : f.sources) w.bind(s);
        w.add("e.source IN (" + w.placeholders(f.sources.size()) + ")");
    }
    // One clause per tag, so an entry must carry all the tags asked for.
    for (const auto& tag : f.tags) {
        w.bind(tag);
        w.add("e.id IN (SELECT entry_id FROM journal_entry_tags WHERE tag = ?)");
    }
    // Inside one category a single listed value is enough, and a null id asks for entries without
    // a value in it; separate categories must all match. At least one id is needed, as an empty
    // clause is not valid SQL.
    for (const auto& c : f.categories) {
        std::vector<std::string> ids;
        bool none = false;
        for (const auto& v : c.valueIds)
            if (v)
                ids.push_back(*v);
            else
                none = true;
        std::string clause;
        if (!ids.empty()) {
            w.bind(c.categoryId);
            for (const auto& id : ids) w.bind(id);
            clause = "e.id IN (SELECT entry_id FROM journal_entry_values WHERE category_id = ? AND "
                     "txt IN (" + w.placeholders(ids.size()) + "))";
        }
        if (none) {
            w.bind(c.categoryId);
            clause += std::string(clause.empty() ? "" : " OR ") +
                      "e.id NOT IN (SELECT entry_id FROM journal_entry_values WHERE category_id = ?)";
        }
        w.add(clause);
    }
    // These bounds repeat those of resultOf and must change together with them, or the filter
    // would disagree with the wins and losses in the summary. A null R fails every comparison, so
    // such trades come only under "no_r".
    if (f.result == "win") w.add("e.is_trade = 1 AND e.r >= 0.05");
    if (f.result == "loss") w.add("e.is_trade = 1 AND e.r <= -0.05");
    if (f.result == "breakeven") w.add("e.is_trade = 1 AND e.r > -0.05 AND e.r < 0.05");
    if (f.result == "no_r") w.add("e.is_trade = 1 AND e.r IS NULL");
    // A null R fails this test and the next, so setting either bound leaves out the entries
    // without R.
    if (f.rMin) {
        w.bind(*f.rMin);
        w.add("e.r >= ?");
    }
    if (f.rMax) {
        w.bind(*f.rMax);
        w.add("e.r <= ?");
    }
    // Strategies are alternatives. One given without a version matches whatever version the entry
    // names.
    if (!f.strategies.empty()) {
        std::string clause;
        for (const auto& s : f.strategies) {
            clause += clause.empty() ? "" : " OR ";
            w.bind(s.strategyId);
            if (s.version) {
                w.bind(static_cast<std::int64_t>(*s.version));
                clause += "(e.strategy_id = ? AND e.strategy_version = ?)";
            } else {
                clause += "e.strategy_id = ?";
            }
        }
        w.add(clause);
    }
    // Splits the folded text on whitespace. Two words give two LIKE tests joined by AND, so both
    // must occur in the same search row, in any order. Blank text gives no word and adds no
    // clause.
    std::istringstream words(foldCase(f.text));
    std::string likes;
    for (std::string word; words >> word;) {
        w.bind("%" + likeEscaped(word) + "%");
        likes += likes.empty() ? "" : " AND ";
        likes += "text LIKE ? ESCAPE '\\'";
    }
    if (!likes.empty()) w.add("e.id IN (SELECT entry_id FROM journal_entry_search WHERE " + likes + ")");
    for (const auto& c : f.fields) fieldCondition(w, c);
    return w;
}

// Values put in joinBinds belong after those of the WHERE and before LIMIT, where ORDER BY stands
// in the statement. Each order ends on the id, so that equal keys fall the same way from one page
// to the next. A key not named here sorts by event.
std::string orderBy(const Sort& s, std::vector<Bound>& joinBinds) {
    const std::string dir = s.descending ? " DESC" : " ASC";
    if (s.key == "r") return "e.r" + dir + " NULLS LAST, e.event_ms DESC, e.id DESC";
    if (s.key == "created") return "e.created_ms" + dir + ", e.id" + dir;
    if (s.key == "updated") return "e.updated_ms" + dir + ", e.id" + dir;
    // MIN reduces a field with several stored values to the smallest, giving one sort key per
    // entry.
    if (s.key == "field") {
        // One field holds numbers or texts, never both: COALESCE gives the one it has.
        joinBinds.push_back(s.fieldId);
        return "(SELECT MIN(COALESCE(v.num, v.txt)) FROM journal_entry_values v WHERE v.entry_id = "
               "e.id AND v.field_id = ?)" + dir + " NULLS LAST, e.event_ms DESC, e.id DESC";
    }
    return "e.event_ms" + dir + ", e.id" + dir;
}

// A matching row as the summary's pass reads it, in event order: what the page's order needs.
struct PassRow {
    std::int64_t eventMs;
    double r;
    bool hasR;
    // Offsets into one shared string instead of pointers, since that string may move in memory
    // while it grows.
    std::size_t idAt, idLength;
};

// The page of rows read in event order (then id), ordered as `orderBy` orders it in SQL: by
// event, or by R with the rows without one last either way, then the latest event and id.
std::vector<std::string> pageOf(std::vector<PassRow>& rows, const std::string& idText,
                                const Sort& sort, std::size_t offset, std::size_t limit) {
    const auto id = [&](const PassRow& row) {
        return std::string_view(idText).substr(row.idAt, row.idLength);
    };
    std::vector<std::string> out;
    if (offset >= rows.size()) return out;
    // Subtracting after the check above keeps the unsigned difference from wrapping round.
    const auto count = std::min(limit, rows.size() - offset);
    // With 5 rows, offset 1 and limit 2, descending order takes indexes 3 and 2.
    if (sort.key == "event") {
        // The pass is already in (event, id) order: descending reads it from the end.
        for (std::size_t k = offset; k < offset + count; ++k)
            out.emplace_back(id(sort.descending ? rows[rows.size() - 1 - k] : rows[k]));
        return out;
    }
    // Must stay in step with the "r" case of orderBy. R is compared only when both rows have one,
    // and the id settles the last tie.
    const auto before = [&](const PassRow& a, const PassRow& b) {
        if (a.hasR != b.hasR) return a.hasR;
        if (a.hasR && a.r != b.r) return sort.descending ? a.r > b.r : a.r < b.r;
        if (a.eventMs != b.eventMs) return a.eventMs > b.eventMs;
        return id(a) > id(b);
    };
    const auto end = rows.begin() + static_cast<std::ptrdiff_t>(offset + count);
    // Only the first offset + count rows get their final places; the others are left in no set
    // order, so rows has lost its event order after this.
    std::partial_sort(rows.begin(), end, rows.end(), before);
    for (auto it = rows.begin() + static_cast<std::ptrdiff_t>(offset); it != end; ++it)
        out.emplace_back(id(*it));
    return out;
}

// Cuts the day key apart and turns it round: 2024-03-05 gives 05/03/2024.
std::string frenchDate(int day) {
    const auto key = dayKeyOf(day);  // YYYY-MM-DD
    return key.substr(8, 2) + "/" + key.substr(5, 2) + "/" + key.substr(0, 4);
}

// In French the plural starts above one, so 0 and 1 keep the bare word.
std::string counted(std::int64_t n, const std::string& word) {
    return std::to_string(n) + " " + word + (n > 1 ? "s" : "");
}

}  // namespace

// Puts a backslash before the two LIKE wildcards and before the backslash itself: a_b becomes
// a\_b. This works only where the statement also says ESCAPE '\', as the ones here do.
std::string likeEscaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '%' || c == '_' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

// The edges belong to the outer results: 0.05 is a win, -0.05 a loss, and 0.049 counts as
// breakeven.
int resultOf(double r) {
    if (r >= 0.05) return 1;
    if (r <= -0.05) return -1;
    return 0;
}

// Rows must be added in event order, because the drawdown follows the running sum of R. An entry
// that is no trade raises only the entry count. A trade without R is counted as such and its net R
// is ignored.
void SummaryBuilder::add(bool isTrade, std::optional<double> r, std::optional<double> rNet) {
    ++s_.entries;
    if (!isTrade) return;
    ++s_.trades;
    if (!r) {
        ++s_.withoutR;
        return;
    }
    ++s_.withR;
    switch (resultOf(*r)) {
        case 1: ++s_.wins; break;
        case -1: ++s_.losses; break;
        default: ++s_.breakeven;
    }
    sumR_ += *r;
    cumR_ += *r;
    // The peak is raised before the drop is measured, so a new high counts as no drop. A running
    // sum of 3, then 1, then 2 gives a drawdown of 2.
    peak_ = std::max(peak_, cumR_);
    maxDrawdown_ = std::max(maxDrawdown_, peak_ - cumR_);
    if (rNet) {
        ++s_.rNetCount;
        sumNet_ += *rNet;
    }
}

// Works on a copy, so the builder itself stays unchanged.
Summary SummaryBuilder::build() const {
    Summary s = s_;
    s.threshold = kLowSampleThreshold;
    // Judged on the trades with R, not on all entries, since the rates and means rest on those
    // trades alone.
    s.lowSample = s.withR < kLowSampleThreshold;
    // Also guards the divisions. Breakeven trades stay in the divisor: 3 wins, 1 loss and 4
    // breakeven give a win rate of 37.5.
    if (s.withR > 0) {
        s.winRatePct = rounded(static_cast<long double>(s.wins) * 100 / s.withR);
        s.meanR = rounded(sumR_ / s.withR);
        s.totalR = rounded(sumR_);
        s.maxDrawdownR = rounded(maxDrawdown_);
    }
    // Net R has its own count as divisor, since a trade may have R but no net R.
    if (s.rNetCount > 0) {
        s.rNetMean = rounded(sumNet_ / s.rNetCount);
        s.rNetTotal = rounded(sumNet_);
    }
    return s;
}

// The keys are the same in every answer; a figure that is not set comes out as null, not as 0.
json summaryJson(const Summary& s) {
    auto opt = [](const std::optional<double>& v) { return v ? json(*v) : json(nullptr); };
    return {{"entries", s.entries},
            {"trades", s.trades},
            {"withR", s.withR},
            {"withoutR", s.withoutR},
            {"wins", s.wins},
            {"losses", s.losses},
            {"breakeven", s.breakeven},
            {"winRatePct", opt(s.winRatePct)},
            {"meanR", opt(s.meanR)},
            {"totalR", opt(s.totalR)},
            {"maxDrawdownR", opt(s.maxDrawdownR)},
            {"lowSample", s.lowSample},
            {"threshold", s.threshold},
            {"rNet", {{"count", s.rNetCount}, {"meanR", opt(s.rNetMean)}, {"totalR", opt(s.rNetTotal)}}}};
}

QueryOutcome runQuery(SQLite::Database& db, const std::string& userId, const JournalShape& shape,
                      const QueryRequest& req, const Zone& zone) {
    QueryOutcome out;
    std::vector<int> calendar;
    if (req.view.kind == "calendar" && req.view.calendarMode) {
        calendar = calendarDays(zone, *req.view.calendarMode, req.view.anchorMs);
        // The end is the start of the day after the last one, so the exclusive bound still takes
        // in the whole last day. It must be set before buildWhere, which reads it.
        out.range = {zone.startOfDay(calendar.front()), zone.startOfDay(calendar.back() + 1)};
    }
    const auto where = buildWhere(userId, req, out.range, driveFromTag(db, userId, req.filters.tags));
    out.fromMs = req.filters.fromMs;
    out.toMs = req.filters.toMs;
    // Reports the overlap that the condition applies: a filter from 100 with a range from 200
    // gives 200. A bound the filter lacks is taken from the range.
    if (out.range) {
        out.fromMs = std::max(out.fromMs.value_or(out.range->first), out.range->first);
        out.toMs = std::min(out.toMs.value_or(out.range->second), out.range->second);
    }

    // One pass in event order gives the total, the summary and its drawdown, and the groups or
    // days of the view.
    const bool grouped = req.view.kind == "category" && req.view.categoryId;
    // The category's values by entry, read once through its own index.
    std::unordered_map<std::string, std::vector<std::string>> valuesOf;
    if (grouped) {
        // This may read entries that the filters leave out; they have no effect, as the scan looks
        // up only the ids it has matched.
        SQLite::Statement v(db, "SELECT entry_id, txt FROM journal_entry_values WHERE category_id = ?");
        v.bind(1, *req.view.categoryId);
        while (v.executeStep()) {
            auto& list = valuesOf[v.getColumn(0).getString()];
            auto value = v.getColumn(1).getString();
            // A value stored twice for one entry would otherwise count that entry twice in the
            // group.
            if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(std::move(value));
        }
    }
    // SummaryBuilder and pageOf both rely on this order; the id settles equal times.
    std::string scan = "SELECT e.event_ms, e.is_trade, e.r, e.r_net, e.id FROM journal_entries e WHERE " +
                       where.sql + " ORDER BY e.event_ms, e.id";
    SQLite::Statement q(db, scan);
    bindAll(q, where.binds);

    // Sorted by event or by R, the page comes from the same pass: each matching row's sort keys are
    // kept, and the page is ordered here exactly as the SQL would order it.
    const bool pageFromPass = req.sort.key == "event" || req.sort.key == "r";
    std::vector<PassRow> rows;
    std::string rowIds;

    SummaryBuilder all;
    std::map<std::string, SummaryBuilder> byValue;
    SummaryBuilder noValue;
    std::map<int, SummaryBuilder> byDay;
    while (q.executeStep()) {
        const auto eventMs = q.getColumn(0).getInt64();
        const bool trade = q.getColumn(1).getInt() != 0;
        const std::optional<double> r =
            q.getColumn(2).isNull() ? std::nullopt : std::optional(q.getColumn(2).getDouble());
        const std::optional<double> rNet =
            q.getColumn(3).isNull() ? std::nullopt : std::optional(q.getColumn(3).getDouble());
        all.add(trade, r, rNet);
        if (pageFromPass) {
            // The text pointer is good only until the statement moves on, so the bytes are copied
            // into rowIds before the next step.
            const auto* id = q.getColumn(4).getText();
            const auto length = static_cast<std::size_t>(q.getColumn(4).getBytes());
            // The size of rowIds is taken before the append, so it marks where this id begins. The
            // 0 given for a missing R is never compared, as hasR is tested first.
            rows.push_back({eventMs, r.value_or(0), r.has_value(), rowIds.size(), length});
            rowIds.append(id, length);
        }
        if (grouped) {
            // An entry with several values is added to the group of each, so the groups may sum to
            // more than the total.
            const auto found = valuesOf.find(q.getColumn(4).getString());
            if (found == valuesOf.end())
                noValue.add(trade, r, rNet);
            else
                for (const auto& id : found->second) byValue[id].add(trade, r, rNet);
        }
        // Keyed by the day in the given zone, the numbering that calendar uses, so the lookup
        // further down finds it.
        if (!calendar.empty()) byDay[zone.localDay(eventMs)].add(trade, r, rNet);
    }
    out.summary = all.build();
    out.total = out.summary.entries;

    if (grouped) {
        out.groups = json::array();
        // If the category is not in shape, the group without a value is the only one returned.
        if (const auto* cat = shape.category(*req.view.categoryId)) {
            for (const auto& v : cat->values) {
                const auto found = byValue.find(v.id);
                // A live value is listed even with no matching entry, an archived one only while
                // matching entries still carry it.
                if (v.archived && found == byValue.end()) continue;
                const auto summary = found == byValue.end() ? SummaryBuilder().build() : found->second.build();
                out.groups.push_back({{"valueId", v.id},
                                      {"label", v.label},
                                      {"color", v.color},
                                      {"archived", v.archived},
                                      {"summary", summaryJson(summary)}});
            }
        }
        out.groups.push_back({{"valueId", nullptr},
                              {"label", "Sans valeur"},
                              {"color", "faint"},
                              {"archived", false},
                              {"summary", summaryJson(noValue.build())}});
    }
    if (!calendar.empty()) {
        out.days = json::array();
        // Walks the calendar, not byDay, so a day without entries still gets its cell, with zero
        // counts.
        for (const int day : calendar) {
            const auto found = byDay.find(day);
            const auto s = found == byDay.end() ? SummaryBuilder().build() : found->second.build();
            out.days.push_back({{"day", dayKeyOf(day)},
                                {"entries", s.entries},
                                {"trades", s.trades},
                                {"totalR", s.totalR ? json(*s.totalR) : json(nullptr)},
                                {"withoutR", s.withoutR}});
        }
    }

    std::vector<std::string> ids;
    if (pageFromPass) {
        ids = pageOf(rows, rowIds, req.sort, static_cast<std::size_t>(req.offset),
                     static_cast<std::size_t>(req.limit));
    } else {
        std::vector<Bound> orderBinds;
        const auto order = orderBy(req.sort, orderBinds);
        // Starts from the same values as the scan, then follows the statement text: ORDER BY,
        // LIMIT, OFFSET. Another order would bind values to the wrong places.
        std::vector<Bound> pageBinds = where.binds;
        for (const auto& b : orderBinds) pageBinds.push_back(b);
        pageBinds.emplace_back(req.limit);
        pageBinds.emplace_back(req.offset);
        SQLite::Statement page(db, "SELECT e.id FROM journal_entries e WHERE " + where.sql +
                                       " ORDER BY " + order + " LIMIT ? OFFSET ?");
        bindAll(page, pageBinds);
        while (page.executeStep()) ids.push_back(page.getColumn(0).getString());
    }
    // Full entries are loaded for the ids of the page alone, however many rows matched.
    out.page = readEntries(db, userId, ids);
    return out;
}

// Labels come in a fixed order: the view, the dates, then the other filters. A template, category
// or strategy that cannot be found gets a "retiré" wording, so an outdated request can still be
// described.
std::vector<std::string> scopeLabels(SQLite::Database& db, const std::string& userId,
                                     const JournalShape& shape, const QueryRequest& req,
                                     const Zone& zone) {
    std::vector<std::string> labels;
    const auto& v = req.view;
    if (v.kind == "chronological") labels.push_back("Vue chronologique");
    if (v.kind == "calendar")
        labels.push_back(v.calendarMode == "week" ? "Calendrier, semaine" : "Calendrier, mois");
    if (v.kind == "category") {
        const auto* c = v.categoryId ? shape.category(*v.categoryId) : nullptr;
        labels.push_back("Par catégorie : " + (c ? c->name : std::string("catégorie retirée")));
    }
    if (v.kind == "table") {
        const auto* t = v.templateId ? shape.templateById(*v.templateId) : nullptr;
        labels.push_back("Tableau : " + (t ? t->name : std::string("modèle retiré")));
    }
    const auto& f = req.filters;
    // The end is exclusive, so one millisecond is taken off before naming the day: an end at
    // midnight on 1 April reads 31/03.
    if (f.fromMs && f.toMs)
        labels.push_back("du " + frenchDate(zone.localDay(*f.fromMs)) + " au " +
                         frenchDate(zone.localDay(*f.toMs - 1)));
    else if (f.fromMs)
        labels.push_back("depuis le " + frenchDate(zone.localDay(*f.fromMs)));
    else if (f.toMs)
        labels.push_back("jusqu'au " + frenchDate(zone.localDay(*f.toMs - 1)));
    if (!f.templateIds.empty()) {
        std::string names;
        for (const auto& id : f.templateIds) {
            const auto* t = shape.templateById(id);
            names += (names.empty() ? "" : ", ") + (t ? t->name : std::string("modèle retiré"));
        }
        labels.push_back("modèles : " + names);
    }
    // A label is given only when a single status is asked for; with two the list is not narrowed
    // in a way worth naming.
    std::set<std::string> statuses(f.statuses.begin(), f.statuses.end());
    if (statuses.size() == 1) labels.push_back(*statuses.begin() == "draft" ? "brouillons" : "entrées enregistrées");
    if (!f.sources.empty()) {
        std::string names;
        for (const auto& s : f.sources) names += (names.empty() ? "" : ", ") + sourceLabel(s);
        labels.push_back("sources : " + names);
    }
    if (!f.tags.empty()) {
        std::string names;
        for (const auto& t : f.tags) names += (names.empty() ? "#" : ", #") + t;
        labels.push_back("étiquettes : " + names);
    }
    for (const auto& c : f.categories) {
        const auto* cat = shape.category(c.categoryId);
        std::string names;
        for (const auto& id : c.valueIds) {
            // The default is right for a null id. A real id that still has it after the search
            // matched no value and is shown as removed.
            std::string label = "sans valeur";
            if (id && cat)
                for (const auto& val : cat->values)
                    if (val.id == *id) label = val.label;
            if (id && label == "sans valeur") label = "valeur retirée";
            names += (names.empty() ? "" : ", ") + label;
        }
        labels.push_back((cat ? cat->name : std::string("Catégorie retirée")) + " : " + names);
    }
    // The result must be one of these four keys, as at() throws on another.
    static const std::map<std::string, std::string> results{
        {"win", "gagnants"}, {"loss", "perdants"}, {"breakeven", "neutres"}, {"no_r", "sans R"}};
    if (f.result) labels.push_back(results.at(*f.result));
    // Writes a number the French way: -1.5 becomes −1,5, with a comma and a true minus sign. The
    // stream's default precision keeps six significant digits.
    auto number = [](double d) {
        std::ostringstream s;
        s << d;
        auto text = s.str();
        for (auto& c : text)
            if (c == '.') c = ',';
        if (!text.empty() && text[0] == '-') text = "\u2212" + text.substr(1);
        return text;
    };
    if (f.rMin) labels.push_back("R ≥ " + number(*f.rMin));
    if (f.rMax) labels.push_back("R ≤ " + number(*f.rMax));
    for (const auto& s : f.strategies) {
        // Asking for the user id as well keeps the name of another user's strategy out of the
        // label; such an id reads as removed.
        SQLite::Statement q(db, "SELECT name FROM strategies WHERE id = ? AND user_id = ?");
        q.bind(1, s.strategyId);
        q.bind(2, userId);
        std::string name = q.executeStep() ? q.getColumn(0).getString() : "stratégie retirée";
        if (s.version) name += " · v" + std::to_string(*s.version);
        labels.push_back("stratégie : " + name);
    }
    // Text made only of blanks adds no clause in buildWhere, so it gets no label either.
    if (f.text.find_first_not_of(" \t\r\n") != std::string::npos)
        labels.push_back("recherche « " + f.text + " »");
    // Field conditions are counted, not spelled out: two of them give "2 conditions sur les
    // champs".
    if (!f.fields.empty()) labels.push_back(counted(static_cast<std::int64_t>(f.fields.size()), "condition") + " sur les champs");
    return labels;
}

// Groups, days and range are added only when runQuery has filled them, so a plain list has none of
// these keys. The scope repeats the total beside the dates applied and the labels, describing what
// the summary covers.
json queryResultJson(const QueryOutcome& q, const std::vector<std::string>& labels,
                     const JournalShape& shape, const Zone& zone) {
    json entries = json::array();
    for (const auto& e : q.page) entries.push_back(listedEntryJson(e, shape, zone));
    json out = {{"total", q.total},
                {"offset", 0},
                {"entries", entries},
                {"summary", summaryJson(q.summary)},
                {"scope",
                 {{"entries", q.total},
                  {"fromMs", q.fromMs ? json(*q.fromMs) : json(nullptr)},
                  {"toMs", q.toMs ? json(*q.toMs) : json(nullptr)},
                  {"labels", labels}}}};
    if (!q.groups.is_null()) out["groups"] = q.groups;
    if (!q.days.is_null()) out["days"] = q.days;
    if (q.range) out["range"] = {{"fromMs", q.range->first}, {"toMs", q.range->second}};
    return out;
}

}  // namespace tavro::journal
