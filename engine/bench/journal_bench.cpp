// The journal's query engine over a seeded journal of 100 000 entries: a filtered, sorted page
// of 100 with its summary, the calendar month, the category view, and the export of 10 000
// entries. Each figure comes with a reference: the plain chronological page over the same
// journal, so the ratios say what the filters, sorts and groups cost on top.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>

#include "journal/journal_export.h"
#include "journal/journal_query.h"
#include "journal/journal_seed.h"
#include "journal/journal_store.h"
#include "store/store.h"

using namespace tavro;
using namespace tavro::journal;
using nlohmann::json;

namespace {

// 2026-05-28 20:26:40 UTC in milliseconds. A fixed instant keeps the seeded entries and the
// calendar's anchor the same from one run to the next.
constexpr std::int64_t kNow = 1'780'000'000'000;
const std::string kUser = "0b6f3c9e-6d1a-4f0e-9a57-3c2d1e0f4a11";

// Owns a folder and the store opened in it for as long as the object lives. The folder's name
// carries the entry count and the process id, so the journals of 100 000 and 10 000 entries, or
// two processes running at once, never share a database.
struct Seeded {
    std::filesystem::path dir;
    std::unique_ptr<store::Store> store;
    explicit Seeded(std::int64_t entries) {
        dir = std::filesystem::temp_directory_path() /
              ("tavro-journal-bench-" + std::to_string(entries) + "-" + std::to_string(::getpid()));
        // A folder left by an earlier process with the same id would otherwise be opened again,
        // and the seeding would add to its entries.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        store = std::make_unique<store::Store>(dir / "tavro.db");
        seedJournal(*store, kUser, entries, kNow);
    }
    ~Seeded() {
        // The store is closed by hand because members are destroyed only after the destructor's
        // body, which would delete the folder under an open database.
        store.reset();
        std::filesystem::remove_all(dir);
    }
};

// Seeds a journal on the first request for its size and gives the same one afterwards. The library
// may call a benchmark function several times to settle its iteration count, and without the map
// each call would seed again. The static map dies at process exit, and the folders go with it.
Seeded& journal(std::int64_t entries) {
    static std::map<std::int64_t, std::unique_ptr<Seeded>> made;
    // A size not seen before gets a null pointer here, filled on the next line. If the seeding
    // throws, the slot stays null and a later call tries again.
    auto& slot = made[entries];
    if (!slot) slot = std::make_unique<Seeded>(entries);
    return *slot;
}

QueryRequest request(const JournalShape& shape, const json& view, const json& filters, const json& sort) {
    std::vector<tavro::http::Issue> issues;
    QueryRequest q;
    q.view = readViewSpec(view, issues);
    q.filters = readFilters(filters, shape, issues);
    q.sort = readSort(sort, shape, issues);
    // The three readers report into one list. Throwing on its first problem stops a mistyped
    // filter or sort from being timed as some other query.
    if (!issues.empty()) throw std::logic_error("bench: bad request " + issues.front().path);
    return q;
}

void runQuery(benchmark::State& state, const std::function<QueryRequest(const JournalShape&)>& make) {
    auto& j = journal(100'000);
    const auto zone = *Zone::find("Europe/Paris");
    std::int64_t total = 0;
    for (auto _ : state) {
        j.store->read([&](SQLite::Database& db) {
            const auto shape = loadShape(db, kUser);
            // Qualified because the function being defined here has the same name.
            const auto outcome = tavro::journal::runQuery(db, kUser, shape, make(shape), zone);
            // `make(shape)` runs a second time for the labels, so the measured time holds two
            // request builds as well as the shape's loading, the query and the JSON.
            const auto body = queryResultJson(outcome, scopeLabels(db, kUser, shape, make(shape), zone), shape, zone);
            total = outcome.total;
            benchmark::DoNotOptimize(body);
        });
    }
    state.counters["matching"] = static_cast<double>(total);
    state.counters["queries/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Finds a field's id by its label in the latest version of the "trade" starter template; the first
// match wins and an unknown label gives an empty string. Callers need it because a sort key names
// the field by id, which is known only once the shape is loaded.
std::string fieldId(const JournalShape& shape, const std::string& label) {
    for (const auto& t : shape.templates)
        if (t.starter == "trade")
            for (const auto& f : t.latest->fields)
                if (f.label == label) return f.id;
    return "";
}

void ChronologicalPage(benchmark::State& state) {
    runQuery(state, [](const JournalShape& shape) {
        return request(shape, {{"kind", "chronological"}}, json::object(), {{"key", "event"}, {"dir", "desc"}});
    });
}
BENCHMARK(ChronologicalPage)->Unit(benchmark::kMillisecond);

void FilteredSortedPage(benchmark::State& state) {
    runQuery(state, [](const JournalShape& shape) {
        return request(shape, {{"kind", "chronological"}},
                       {{"statuses", {"saved"}}, {"tags", {"plan-respecté"}}, {"rMin", -1}, {"text", "btc"}},
                       {{"key", "r"}, {"dir", "desc"}});
    });
}
BENCHMARK(FilteredSortedPage)->Unit(benchmark::kMillisecond);

void FieldSortedPage(benchmark::State& state) {
    runQuery(state, [](const JournalShape& shape) {
        return request(shape, {{"kind", "chronological"}}, {{"result", "win"}},
                       {{"key", "field:" + fieldId(shape, "Prix d'entrée")}, {"dir", "asc"}});
    });
}
BENCHMARK(FieldSortedPage)->Unit(benchmark::kMillisecond);

void CalendarMonth(benchmark::State& state) {
    runQuery(state, [](const JournalShape& shape) {
        // Forty days before `kNow` is 18 April 2026, so the month shown is a whole one already
        // past. The `LL` matters: 40 × 86 400 000 is 3 456 000 000, more than a 32-bit int holds.
        return request(shape, {{"kind", "calendar"}, {"calendar", {{"mode", "month"}, {"anchorMs", kNow - 40LL * 86400000}}}},
                       json::object(), {{"key", "event"}, {"dir", "desc"}});
    });
}
BENCHMARK(CalendarMonth)->Unit(benchmark::kMillisecond);

void CategoryGroups(benchmark::State& state) {
    runQuery(state, [](const JournalShape& shape) {
        // `front()` needs at least one category in the shape, so the seeding has to keep creating
        // one.
        return request(shape, {{"kind", "category"}, {"categoryId", shape.categories.front().id}}, json::object(),
                       {{"key", "event"}, {"dir", "desc"}});
    });
}
BENCHMARK(CategoryGroups)->Unit(benchmark::kMillisecond);

void Export10k(benchmark::State& state) {
    auto& j = journal(10'000);
    const auto zone = *Zone::find("Europe/Paris");
    std::size_t bytes = 0;
    for (auto _ : state) {
        j.store->read([&](SQLite::Database& db) {
            // The shape is loaded inside the iteration, so its cost is part of the export's time.
            const auto zip = buildExport(db, kUser, loadShape(db, kUser), zone, true);
            bytes = zip->size();
            benchmark::DoNotOptimize(zip);
        });
    }
    state.counters["zipBytes"] = static_cast<double>(bytes);
    state.SetItemsProcessed(state.iterations() * 10'000);  // entries per second
}
BENCHMARK(Export10k)->Unit(benchmark::kMillisecond);

}  // namespace
