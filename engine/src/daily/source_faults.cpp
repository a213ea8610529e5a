/*
 * Simulates failing sources through one database row per source. The command-line tools write or
 * delete that row, and readingOf derives from it what a reader would see at a given instant. No
 * row means the source answers, so healing is simply a deletion, and nothing is recorded for good
 * readings.
 */
#include "daily/source_faults.h"

#include <SQLiteCpp/Statement.h>

#include <ostream>

namespace tavro::daily {

namespace {

constexpr std::int64_t kMinuteMs = 60'000;

// Only the fault tool asks this. A source missing from the list cannot be made to fail from the
// command line, so a new source must be added here too.
bool knownSource(std::string_view s) {
    for (const auto* known :
         {"hyperliquid", "xyz", "flx", "coingecko", "calendar", "bls", "summary", "amf", "bce",
          "fed", "coindesk", "theblock", "lesechos", "journalducoin"})
        if (s == known) return true;
    return false;
}

}  // namespace

Freshness readingOf(store::Store& store, std::string_view source, std::int64_t nowMs) {
    const auto minute = nowMs / kMinuteMs * kMinuteMs;
    return store.read([&](store::Connection& c) -> Freshness {
        auto q = c.prepare(
            "SELECT error, since_ms, never_read FROM daily_source_faults WHERE source = ?");
        q->bind(1, std::string(source));
        // Without a row, or when the fault begins after nowMs, the reading succeeds at the current
        // minute boundary. Asking about an instant before the fault therefore still gives a good
        // reading.
        if (!q->executeStep() || q->getColumn(1).getInt64() > nowMs) return {minute, std::nullopt};
        Freshness f;
        f.error = q->getColumn(0).getString();
        // When never_read is set, fetchedMs stays empty while the error is still reported.
        if (q->getColumn(2).getInt() == 0) {
            const auto since = q->getColumn(1).getInt64();
            // Subtracting 1 gives the last boundary strictly before the fault. A fault at 630,000
            // leaves the reading of 600,000; one at exactly 600,000 spoils that reading too,
            // leaving 540,000.
            f.fetchedMs = (since - 1) / kMinuteMs * kMinuteMs;
        }
        return f;
    });
}

void addFaultTools(app::ToolRegistry& tools) {
    tools.add({"daily", "fault"},
              "daily fault --source S --error TEXT [--never-read yes]  make a simulated source's "
              "readings fail from now on (tests)",
              [](app::ToolContext& ctx) {
                  std::string error;
                  if (!ctx.args.parse({"--source", "--error", "--never-read"}, error) ||
                      !ctx.args.value("--source") || !ctx.args.value("--error")) {
                      ctx.err << error << "\n";
                      return 2;
                  }
                  const auto source = *ctx.args.value("--source");
                  if (!knownSource(source)) {
                      ctx.err << "unknown source: " << source << "\n";
                      return 2;
                  }
                  // Only the exact word "yes" turns this on; any other value counts as no.
                  const auto never = ctx.args.value("--never-read").value_or("no") == "yes";
                  ctx.store.write([&](SQLite::Database& db) {
                      // A second fault on the same source replaces the first, start time included,
                      // so the last good reading moves forward. The values are positional, so the
                      // bindings must follow the table's column order, and the conflict clause
                      // needs source to be unique.
                      SQLite::Statement s(
                          db,
                          "INSERT INTO daily_source_faults VALUES (?, ?, ?, ?) "
                          "ON CONFLICT(source) DO UPDATE SET error = excluded.error, "
                          "since_ms = excluded.since_ms, never_read = excluded.never_read");
                      s.bind(1, source);
                      s.bind(2, *ctx.args.value("--error"));
                      // The start comes from the context's clock, and must be on the same time
                      // base as the nowMs given to readingOf.
                      s.bind(3, static_cast<std::int64_t>(ctx.clock.nowMs()));
                      s.bind(4, never ? 1 : 0);
                      s.exec();
                  });
                  ctx.out << "fault set on " << source << "\n";
                  return 0;
              });
    tools.add({"daily", "heal"}, "daily heal --source S  let a simulated source answer again",
              [](app::ToolContext& ctx) {
                  std::string error;
                  if (!ctx.args.parse({"--source"}, error) || !ctx.args.value("--source")) {
                      ctx.err << error << "\n";
                      return 2;
                  }
                  const auto source = *ctx.args.value("--source");
                  ctx.store.write([&](SQLite::Database& db) {
                      // Deleting a row that does not exist is no error, so healing a working
                      // source, or an unknown name, also reports success.
                      SQLite::Statement s(db, "DELETE FROM daily_source_faults WHERE source = ?");
                      s.bind(1, source);
                      s.exec();
                  });
                  ctx.out << "fault cleared on " << source << "\n";
                  return 0;
              });
}

}  // namespace tavro::daily
