// The journal's file import over a broker export of 50 000 trades: reading the CSV and the same
// rows as an XLSX (shared strings, serial dates), then checking every row against the trade
// template as the commit would. Rates are rows per second; the XLSX and the check are read
// against the CSV reading, the plain reference.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "journal/import/file_reader.h"
#include "journal/import/import_check.h"
#include "journal/import/import_limits.h"
#include "journal/import/import_store.h"
#include "journal/journal_store.h"
#include "store/store.h"

using namespace tavro;
using namespace tavro::journal;
using namespace tavro::journal::import;

namespace {

// Data rows, without the header. Both file makers, the checks and the rates rely on it, so
// changing it here rescales them together.
constexpr int kRows = 50000;
const std::string kUser = "0b6f3c9e-6d1a-4f0e-9a57-3c2d1e0f4a11";
const char* kAssets[] = {"BTC", "ETH", "SOL", "XRP", "DOGE"};
const char* kSetups[] = {"Cassure", "Retest", "Range", "Tendance"};

// Writes the rows as a French-style export: semicolons between fields, day before month, decimal
// commas. The semicolon is what lets decimal commas and the comma inside the tags column stand
// without quotes. `xlsxFile` repeats the same formulas, so a change to a value here belongs there
// too.
std::string csvFile() {
    std::string out = "Date;Actif;Sens;Entrée;Stop;Sortie;Taille;Frais;Setup;Étiquettes\n";
    for (int i = 0; i < kRows; ++i) {
        // The remainders keep the parts valid: days 1 to 28, hours 0 to 23, minutes 0 to 59. Row
        // 61 gives day 6, 13:01. Date and time repeat after 840 rows, the least common multiple of
        // 28, 24 and 60.
        const int day = 1 + i % 28, hour = i % 24, minute = i % 60;
        const double entry = 1000 + i % 500;
        char line[256];
        // Row 1 comes out as `02/03/2026 01:01;ETH;Vente;1001.0;991.0;999.0;2;0.60;Retest;bench,
        // lot1`; the exit is 1001 + 1 - 3. The points become commas in the loop below.
        std::snprintf(line, sizeof line,
                      "%02d/03/2026 %02d:%02d;%s;%s;%.1f;%.1f;%.1f;%d;%.2f;%s;bench, lot%d\n", day,
                      hour, minute, kAssets[i % 5], i % 2 ? "Vente" : "Achat", entry, entry - 10,
                      entry + (i % 7) - 3, 1 + i % 9, 0.5 + (i % 10) / 10.0, kSetups[i % 4], i % 3);
        std::string l = line;
        // `field` counts the semicolons passed, so 3 to 7 are the entry, stop, exit, size and
        // fees. Limiting the swap to them leaves points in other columns alone.
        for (std::size_t k = 0, field = 0; k < l.size(); ++k) {
            if (l[k] == ';')
                ++field;
            else if (l[k] == '.' && field >= 3 && field <= 7)
                l[k] = ',';  // decimal commas
        }
        out += l;
    }
    return out;
}

// Packs name and content pairs into a zip archive held in memory and returns its bytes, so no
// temporary file is needed to make the workbook.
std::string zipOf(const std::vector<std::pair<std::string, std::string>>& members) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &error);
    // The archive takes over one reference to the source and drops it in `zip_close`. The extra
    // reference keeps the buffer alive to be read back afterwards, and `zip_source_free` at the
    // end releases it.
    zip_source_keep(out);
    zip_t* archive = zip_open_from_source(out, ZIP_TRUNCATE, &error);
    for (const auto& [name, data] : members) {
        // The final 1 passed to `zip_source_buffer` hands the block to libzip, which releases it
        // with `free`, so it has to come from `malloc` and must not be freed here.
        auto* copy = static_cast<char*>(std::malloc(data.size()));
        std::memcpy(copy, data.data(), data.size());
        zip_file_add(archive, name.c_str(), zip_source_buffer(archive, copy, data.size(), 1),
                     ZIP_FL_OVERWRITE);
    }
    // The members are read and the archive written only at this point, so the buffer's size can't
    // be taken any earlier.
    zip_close(archive);
    zip_source_open(out);
    // Seeking to the end and asking for the position gives the size; the source then goes back to
    // the start, or the read would find nothing.
    zip_source_seek(out, 0, SEEK_END);
    std::string bytes(static_cast<std::size_t>(zip_source_tell(out)), '\0');
    zip_source_seek(out, 0, SEEK_SET);
    zip_source_read(out, bytes.data(), static_cast<zip_uint64_t>(bytes.size()));
    zip_source_close(out);
    zip_source_free(out);
    return bytes;
}

// Builds the rows of `csvFile` as a small workbook. Text cells hold an index into `shared`, so the
// order of that list is part of the format: 0 to 9 are the headers, 10 is Achat, 11 is Vente.
std::string xlsxFile() {
    std::vector<std::string> shared{"Date",   "Actif", "Sens",  "Entrée",     "Stop",  "Sortie",
                                    "Taille", "Frais", "Setup", "Étiquettes", "Achat", "Vente"};
    // Appending assets and then setups puts BTC to DOGE at 12 to 16 and Cassure to Tendance at 17
    // to 20, the offsets used in the row format below.
    for (auto* a : kAssets) shared.push_back(a);
    for (auto* s : kSetups) shared.push_back(s);
    std::string sheet = "<?xml version=\"1.0\"?><worksheet><sheetData><row r=\"1\">";
    for (int c = 0; c < 10; ++c) sheet += "<c t=\"s\"><v>" + std::to_string(c) + "</v></c>";
    sheet += "</row>";
    for (int i = 0; i < kRows; ++i) {
        // A spreadsheet date counts days, with the time as a fraction; 46082 is 1 March 2026. Row
        // 61 gives 46082 + 5 + 13/24 + 1/1440 = 46087.542361, the CSV's 06/03/2026 13:01.
        const double serial = 46082 + i % 28 + (i % 24) / 24.0 + (i % 60) / 1440.0;
        const double entry = 1000 + i % 500;
        char row[768];
        // Sheet rows count from 1 and the header takes the first, hence `i + 2`. Style 1 on the
        // date cell points to the second `xf` of styles.xml, whose number format 22 is a date with
        // time; without it the cell would be a plain number. The tags are written inline and so
        // bypass the shared list.
        std::snprintf(
            row, sizeof row,
            "<row r=\"%d\"><c s=\"1\"><v>%.6f</v></c><c t=\"s\"><v>%d</v></c><c "
            "t=\"s\"><v>%d</v></c>"
            "<c><v>%.1f</v></c><c><v>%.1f</v></c><c><v>%.1f</v></c><c><v>%d</v></c><c><v>%.2f</v></"
            "c>"
            "<c t=\"s\"><v>%d</v></c><c t=\"inlineStr\"><is><t>bench, lot%d</t></is></c></row>",
            i + 2, serial, 12 + i % 5, i % 2 ? 11 : 10, entry, entry - 10, entry + (i % 7) - 3,
            1 + i % 9, 0.5 + (i % 10) / 10.0, 17 + i % 4, i % 3);
        sheet += row;
    }
    sheet += "</sheetData></worksheet>";
    std::string sst = "<?xml version=\"1.0\"?><sst>";
    for (const auto& s : shared) sst += "<si><t>" + s + "</t></si>";
    sst += "</sst>";
    // The workbook names its sheet by relationship id and the rels part turns `rId1` into the
    // sheet's path, so the id and the path have to agree across these parts.
    return zipOf({{"xl/workbook.xml",
                   "<?xml version=\"1.0\"?><workbook xmlns:r=\"r\"><sheets><sheet name=\"Trades\" "
                   "r:id=\"rId1\"/></sheets></workbook>"},
                  {"xl/_rels/workbook.xml.rels",
                   "<?xml version=\"1.0\"?><Relationships><Relationship Id=\"rId1\" "
                   "Target=\"worksheets/sheet1.xml\"/></Relationships>"},
                  {"xl/sharedStrings.xml", sst},
                  {"xl/styles.xml",
                   "<?xml version=\"1.0\"?><styleSheet><cellXfs><xf numFmtId=\"0\"/><xf "
                   "numFmtId=\"22\"/></cellXfs></styleSheet>"},
                  {"xl/worksheets/sheet1.xml", sheet}});
}

// Built on the first call and kept until the process ends. Callers touch it ahead of their loop so
// that the making stays out of the timing.
const std::string& csv() {
    static const auto made = csvFile();
    return made;
}
const std::string& xlsx() {
    static const auto made = xlsxFile();
    return made;
}

void rates(benchmark::State& state, std::size_t bytes) {
    // This kind of counter takes the amount of one iteration and multiplies it by the iteration
    // count itself, while `SetBytesProcessed` below wants the total, hence its explicit product.
    state.counters["rows/s"] =
        benchmark::Counter(kRows, benchmark::Counter::kIsIterationInvariantRate);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void ImportReadCsv50k(benchmark::State& state) {
    csv();  // made before the clock runs
    for (auto _ : state) {
        const auto read = readFile(csv(), "trades.csv", serviceReadLimits());
        // The header counts as a row, so 50 001 are expected. A reader that stopped early would
        // otherwise show up as a faster one.
        if (read.sheets[0].rows.size() != kRows + 1) state.SkipWithError("rows were not kept");
    }
    rates(state, csv().size());
}
BENCHMARK(ImportReadCsv50k)->Unit(benchmark::kMillisecond);

void ImportReadXlsx50k(benchmark::State& state) {
    xlsx();
    for (auto _ : state) {
        const auto read = readFile(xlsx(), "trades.xlsx", serviceReadLimits());
        if (read.sheets[0].rows.size() != kRows + 1) state.SkipWithError("rows were not kept");
    }
    rates(state, xlsx().size());
}
BENCHMARK(ImportReadXlsx50k)->Unit(benchmark::kMillisecond);

// Every row read into the entry it would create (values, date, category values, figures'
// inputs), for the sheet each reader gave.
void check(benchmark::State& state, const std::string& bytes, const std::string& name) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("tavro-import-bench-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    {
        // The inner scope closes the store before its folder is removed at the end.
        store::Store store(dir / "tavro.db");
        auto shape = store.write([](SQLite::Database& db) {
            createStarters(db, kUser, {"trade"}, 1'780'000'000'000);
            return loadShape(db, kUser);
        });
        // Refers into `shape`, which therefore has to stay alive and unreplaced while the plan is
        // being built.
        const auto& version = *shape.templates.front().latest;
        ImportPlan plan;
        plan.templateId = version.templateId;
        plan.timeZone = "Europe/Paris";
        // Columns count from 0 in header order: Date is 0, Étiquettes is 9, and the roles below
        // take 1 to 7.
        plan.eventColumn = 0;
        plan.tagsColumn = 9;
        const std::map<std::string, int> roles{
            {"asset", 1},      {"side", 2}, {"entry_price", 3}, {"stop_price", 4},
            {"exit_price", 5}, {"size", 6}, {"fees", 7}};
        // The plan is keyed by field id, so each role is turned into the id of the template's
        // field. The trade template has to have a field for all seven roles, as the result is
        // dereferenced directly.
        for (const auto& [role, column] : roles)
            plan.mapping[version.withRole(role)->id] = {column};
        for (const auto& f : version.fields)
            if (f.label == "Setup") plan.mapping[f.id] = {8};
        const auto read = readFile(bytes, name, serviceReadLimits());
        // Checked ahead of the first use of `sheets[0]`, and before timing starts.
        if (read.sheets.empty() || read.sheets[0].tooLarge)
            throw std::logic_error("bench: the sheet was not read");
        const auto view = viewOf(read.sheets[0], 1);
        for (auto _ : state) {
            // A new copy per iteration, so nothing a check may change in the shape carries over to
            // the next one. The copying is part of the measured time.
            auto fresh = shape;
            const auto result = checkPlan(view, plan, fresh, false, 10);
            // 50 000 here against 50 001 rows read, since the header makes no entry. A row refused
            // early would cost less and flatter the rate.
            if (result.ready != kRows) state.SkipWithError("rows were not ready");
            benchmark::DoNotOptimize(result);
        }
        rates(state, bytes.size());
    }
    std::filesystem::remove_all(dir);
}

void ImportCheckCsv50k(benchmark::State& state) { check(state, csv(), "trades.csv"); }
BENCHMARK(ImportCheckCsv50k)->Unit(benchmark::kMillisecond);

void ImportCheckXlsx50k(benchmark::State& state) { check(state, xlsx(), "trades.xlsx"); }
BENCHMARK(ImportCheckXlsx50k)->Unit(benchmark::kMillisecond);

// The commit of the same 50 000 rows: the new category values, every draft through the journal's
// entry writer with its index rows and history, and the import record, in one transaction.
void ImportCommitCsv50k(benchmark::State& state) {
    // Read once outside the loop, so the figure covers the commit alone.
    const auto read = readFile(csv(), "trades.csv", serviceReadLimits());
    const auto view = viewOf(read.sheets[0], 1);
    std::int64_t round = 0;
    for (auto _ : state) {
        // Every iteration gets an empty store of its own, numbered by `round`; committing into one
        // already filled would measure a different job. The set-up runs with the clock paused.
        state.PauseTiming();
        const auto dir =
            std::filesystem::temp_directory_path() /
            ("tavro-import-commit-" + std::to_string(::getpid()) + "-" + std::to_string(round++));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        // Held by pointer so that it can be closed below, while the clock is paused and before its
        // folder goes.
        auto store = std::make_unique<store::Store>(dir / "tavro.db");
        // Declared outside the transaction because the set-up fills the plan and the file, and the
        // timed commit uses them in a second one.
        ImportPlan plan;
        StoredFile file;
        store->write([&](SQLite::Database& db) {
            createStarters(db, kUser, {"trade"}, 1'780'000'000'000);
            const auto shape = loadShape(db, kUser);
            const auto& version = *shape.templates.front().latest;
            plan.templateId = version.templateId;
            plan.timeZone = "Europe/Paris";
            plan.eventColumn = 0;
            plan.tagsColumn = 9;
            const std::map<std::string, int> roles{
                {"asset", 1},      {"side", 2}, {"entry_price", 3}, {"stop_price", 4},
                {"exit_price", 5}, {"size", 6}, {"fees", 7}};
            for (const auto& [role, column] : roles)
                plan.mapping[version.withRole(role)->id] = {column};
            file.name = "trades.csv";
            file.kind = "csv";
            file.source = {{"kind", "upload"}};
            file.bytes = "x";
            // The file as returned by the store replaces the local one, since that is what the
            // commit is given.
            file = addFile(db, kUser, file);
        });
        state.ResumeTiming();
        store->write([&](SQLite::Database& db) {
            const auto done = commitImport(db, kUser, file, view, plan, 1'780'000'000'000);
            if (done.created != kRows) state.SkipWithError("rows were not created");
        });
        state.PauseTiming();
        store.reset();
        std::filesystem::remove_all(dir);
        state.ResumeTiming();
    }
    state.counters["rows/s"] =
        benchmark::Counter(kRows, benchmark::Counter::kIsIterationInvariantRate);
}
// Fixed at one iteration, as each one needs a new store and 50 000 inserted rows.
BENCHMARK(ImportCommitCsv50k)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
