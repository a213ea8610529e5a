/*
 * Keeps the account of credits spent on past fills and of how far each trader's reading has got.
 * The state is in two tables: past_fill_credits, summed by day or by month, and
 * past_fill_progress, one row per address. A read grants what the trader still lacks, cut to what
 * the day and the month have left, then records both the credits and the new progress.
 */
#include "archive/past_fills.h"

#include <SQLiteCpp/Statement.h>
#include <date/date.h>

#include <algorithm>

#include "archive/archive_fills.h"
#include "traders/trader_service.h"

namespace tavro::archive {

namespace {

// Whole days since 1970 printed as YYYY-MM-DD, in UTC; the first seven characters are therefore
// the month used in the sums.
std::string day(std::int64_t ms) { return date::format("%F", date::sys_days{date::days{ms / traders::kDayMs}}); }

std::int64_t sumWhere(SQLite::Database& db, const std::string& sql, const std::string& value) {
    SQLite::Statement q(db, sql);
    q.bind(1, value);
    return q.executeStep() ? q.getColumn(0).getInt64() : 0;
}

}  // namespace

std::int64_t pastFillsNeeded(const traders::TraderUniverse& u, const traders::WalletStyle& w, int periodDays,
                             std::int64_t nowMs) {
    // Fills of the period beyond the newest kFillCap count as past; a wallet at or under that cap
    // needs none.
    const auto fills = walletFills(u, w, nowMs - periodDays * traders::kDayMs, nowMs);
    return std::max<std::int64_t>(0, static_cast<std::int64_t>(fills.size()) - traders::kFillCap);
}

PastFills::PastFills(store::Store& store, const clock::Clock& clock, PastFillQuotas quotas)
    : store_(store), clock_(clock), quotas_(quotas) {}

nlohmann::json PastFills::status() {
    // The clock is read once, so the day and the month shown always agree, even around midnight.
    const auto today = day(clock_.nowMs());
    const auto month = today.substr(0, 7);
    return store_.read([&](SQLite::Database& db) {
        return nlohmann::json{
            // The stand-in source needs no key; `keySource` null says none is kept anywhere.
            {"key", "configured"},
            {"keySource", nullptr},
            {"day", today},
            {"used", sumWhere(db, "SELECT COALESCE(SUM(credits), 0) FROM past_fill_credits WHERE day = ?", today)},
            {"daily", quotas_.daily},
            {"month", month},
            {"monthUsed", sumWhere(db, "SELECT COALESCE(SUM(credits), 0) FROM past_fill_credits WHERE substr(day, 1, 7) = ?", month)},
            {"monthly", quotas_.monthly},
            {"perTrader", quotas_.perTrader},
            {"firstMs", traders::kUniverseOriginMs}};
    });
}

PastFillGrant PastFills::read(const std::string& address, std::int64_t needed) {
    const auto today = day(clock_.nowMs());
    return store_.write([&](SQLite::Database& db) {
        PastFillGrant g;
        g.needed = needed;
        SQLite::Statement p(db, "SELECT fills_read FROM past_fill_progress WHERE address = ?");
        p.bind(1, address);
        const std::int64_t before = p.executeStep() ? p.getColumn(0).getInt64() : 0;
        const std::int64_t usedToday =
            sumWhere(db, "SELECT COALESCE(SUM(credits), 0) FROM past_fill_credits WHERE day = ?", today);
        const std::int64_t usedMonth = sumWhere(
            db, "SELECT COALESCE(SUM(credits), 0) FROM past_fill_credits WHERE substr(day, 1, 7) = ?", today.substr(0, 7));
        // A trader above the ceiling is refused whole, before anything is written; exactly at the
        // ceiling is still accepted.
        if (needed > quotas_.perTrader) {
            g.readSoFar = before;
            g.refusal = "Ce trader a " + std::to_string(needed) + " exécutions passées à lire, au-delà du plafond de " +
                        std::to_string(quotas_.perTrader) + " par trader : la lecture est refusée.";
            return g;
        }
        const std::int64_t want = std::max<std::int64_t>(0, needed - before);
        // With 10,000 needed, 2,000 already read and 5,000 left today, want is 8,000 and take is
        // 5,000, which brings readSoFar to 7,000. A quota already overrun makes take negative,
        // hence the floor at zero below.
        const std::int64_t take = std::min({want, quotas_.daily - usedToday, quotas_.monthly - usedMonth});
        g.read = std::max<std::int64_t>(0, take);
        g.readSoFar = before + g.read;
        g.complete = g.readSoFar >= needed;
        // An incomplete read means a quota was the smallest of the three terms. The day is named
        // when its remainder is what limited take, a tie with the month included; 5,000 left today
        // against 3,000 this month names the month.
        if (!g.complete)
            g.refusal = quotas_.daily - usedToday <= take
                            ? "Le quota du jour est atteint : la lecture reprendra demain (jour UTC) là où elle s'est arrêtée."
                            : "Le quota du mois est atteint : la lecture reprendra le mois prochain (mois UTC) là où elle s'est arrêtée.";
        // Several reads of one trader on the same day add up in a single row.
        if (g.read > 0) {
            SQLite::Statement c(db,
                                "INSERT INTO past_fill_credits(day, address, credits) VALUES (?, ?, ?)"
                                " ON CONFLICT(day, address) DO UPDATE SET credits = credits + excluded.credits");
            c.bind(1, today);
            c.bind(2, address);
            c.bind(3, static_cast<std::int64_t>(g.read));
            c.exec();
        }
        // Progress is replaced, not added, since readSoFar already includes earlier reads. The row
        // is written even when no credit was taken, so needed stays current.
        SQLite::Statement u(db,
                            "INSERT INTO past_fill_progress(address, fills_read, needed) VALUES (?, ?, ?)"
                            " ON CONFLICT(address) DO UPDATE SET fills_read = excluded.fills_read, needed = excluded.needed");
        u.bind(1, address);
        u.bind(2, static_cast<std::int64_t>(g.readSoFar));
        u.bind(3, static_cast<std::int64_t>(needed));
        u.exec();
        return g;
    });
}

}  // namespace tavro::archive
