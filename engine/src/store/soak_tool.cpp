/*
 * Registers the `seed soak` command, which checks its count and then inserts rows through separate
 * calls to the store's write(), so each row is committed before its id is printed.
 */
#include "store/soak_tool.h"

#include <charconv>
#include <ostream>

#include "app/areas.h"

namespace tavro::store {

void installSoakTool(app::Areas& areas) {
  areas.tools.add({"seed", "soak"}, "seed soak --count N", [](app::ToolContext& ctx) {
    std::string error;
    if (!ctx.args.parse({"--count"}, error)) {
      ctx.err << "tavro-engine: " << error << "\n";
      return 2;
    }
    const auto text = ctx.args.value("--count").value_or("1000");
    long count = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), count);
    // from_chars stops at the first character it cannot use, so "12x" fails the end check; an
    // overflowing number sets ec, and "0" fails the last test.
    if (ec != std::errc() || p != text.data() + text.size() || count < 1) {
      ctx.err << "tavro-engine: --count needs a positive number\n";
      return 2;
    }
    for (long i = 0; i < count; ++i) {
      const auto id = ctx.store.write([&](SQLite::Database& db) {
        SQLite::Statement ins(db, "INSERT INTO soak_rows(payload, written_at) VALUES (?, ?)");
        // The letter cycles with the row: 0 gives 'a', 25 gives 'z', 26 gives 'a' again.
        ins.bind(1, std::string(512, static_cast<char>('a' + i % 26)));
        ins.bind(2, static_cast<std::int64_t>(ctx.clock.nowMs()));
        ins.exec();
        return db.getLastInsertRowid();
      });
      // endl flushes, so a killed process does not take ids of committed rows with it in a buffer.
      ctx.out << id << std::endl;
    }
    return 0;
  });
}

}  // namespace tavro::store
