/*
 * Builds one user's spend report from the call log with five queries inside one store read: the
 * total, the months, the current month's uses and models, and a count of rows with a negative
 * time. The first four share one column fragment and one row filter, so their figures mean the
 * same thing. The current month comes from nowMs, not from the database's clock.
 */
#include "ai/usage_report.h"

#include <date/date.h>

#include <chrono>
#include <cstdio>

namespace tavro::ai {
namespace {

// The sums every grouping shares; rows before the epoch are the unreadable ones.
constexpr const char* kFigures =
    "COALESCE(SUM(cost_micro_usd), 0), COUNT(*), COALESCE(SUM(failed), 0)";
// Its user id is parameter 1 wherever this is used, so a month filter after it binds at 2.
constexpr const char* kReadable = "user_id = ? AND at >= 0";

// Reads the three columns of kFigures in their order, from column first: 0 for the total, 1 after
// a month or model, 2 after service and task.
UsageFigures figuresAt(SQLite::Statement& q, int first) {
    return {q.getColumn(first).getInt64(), q.getColumn(first + 1).getInt64(),
            q.getColumn(first + 2).getInt64()};
}

std::string sql(std::initializer_list<std::string_view> parts) {
    std::string s;
    for (auto p : parts) s += p;
    return s;
}

}  // namespace

std::string utcMonth(std::int64_t ms) {
    // Floor rounds down before 1970 too, so -1 ms falls in 1969-12.
    const auto day = date::floor<date::days>(
        date::sys_time<std::chrono::milliseconds>(std::chrono::milliseconds(ms)));
    const date::year_month_day ymd{day};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()));
    return text;
}

UsageReport readUsage(store::Store& store, const std::string& userId, std::int64_t nowMs) {
    UsageReport r;
    r.asOfMs = nowMs;
    r.month = utcMonth(nowMs);
    store.read([&](SQLite::Database& db) {
        SQLite::Statement total(
            db, sql({"SELECT ", kFigures, ", MIN(at) FROM ai_calls WHERE ", kReadable}));
        total.bind(1, userId);
        if (total.executeStep()) {
            r.total = figuresAt(total, 0);
            // An aggregate without GROUP BY returns a row even for no calls: the sums are then 0,
            // but MIN(at) is NULL and sinceMs stays empty.
            if (!total.getColumn(3).isNull()) r.sinceMs = total.getColumn(3).getInt64();
        }

        // SQLite's own calendar gives the UTC month; whole seconds are enough to place a call.
        SQLite::Statement months(
            db, sql({"SELECT strftime('%Y-%m', at / 1000, 'unixepoch') AS m, ", kFigures,
                     " FROM ai_calls WHERE ", kReadable, " GROUP BY m ORDER BY m"}));
        months.bind(1, userId);
        while (months.executeStep())
            r.months.push_back({months.getColumn(0).getString(), figuresAt(months, 1)});

        // Compared as text with utcMonth's result, so both must keep the same form: 1767225600000
        // ms is "2026-01" in each.
        const std::string thisMonth = sql({" FROM ai_calls WHERE ", kReadable,
                                           " AND strftime('%Y-%m', at / 1000, 'unixepoch') = ?"});
        // ORDER BY counts columns from 1, so 3 is the cost and 4 the calls; the names settle ties.
        SQLite::Statement uses(
            db, sql({"SELECT service, task, ", kFigures, thisMonth,
                     " GROUP BY service, task ORDER BY 3 DESC, 4 DESC, service, task"}));
        uses.bind(1, userId);
        uses.bind(2, r.month);
        while (uses.executeStep())
            r.uses.push_back(
                {uses.getColumn(0).getString(), uses.getColumn(1).getString(), figuresAt(uses, 2)});

        // With a single name column in front, the cost moves to position 2 and the calls to 3.
        SQLite::Statement models(db, sql({"SELECT model, ", kFigures, thisMonth,
                                          " GROUP BY model ORDER BY 2 DESC, 3 DESC, model"}));
        models.bind(1, userId);
        models.bind(2, r.month);
        while (models.executeStep())
            r.models.push_back({models.getColumn(0).getString(), figuresAt(models, 1)});

        SQLite::Statement unreadable(db,
                                     "SELECT COUNT(*) FROM ai_calls WHERE user_id = ? AND at < 0");
        unreadable.bind(1, userId);
        if (unreadable.executeStep()) r.unreadable = unreadable.getColumn(0).getInt64();
    });
    return r;
}

}  // namespace tavro::ai
