/*
 * Lists, prices, samples, fetches, groups and checks a month of archived fills, with the objects
 * and the grouped month held as files and the results held as JSON records in the database. A
 * month goes through plan, sample, fetch and check in that order, and each refuses with a 409
 * until what it builds on is recorded. fetch itself reads no object: it records a running job, and
 * the loop in run calls step, which brings one object per call and then groups the month by
 * wallet. The requests and step share mutex_, and a single job record says which read is under
 * way.
 */
#include "archive/archive_service.h"

#include <SQLiteCpp/Statement.h>
#include <date/date.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "archive/archive_fills.h"
#include "archive/hour_reader.h"
#include "http/error.h"
#include "log/log.h"
#include "traders/trader_service.h"

namespace tavro::archive {

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty string, not an exception.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Written beside, then renamed: a file on the poste is whole or absent, even after a crash.
void writeFile(const fs::path& p, std::string_view bytes) {
    fs::create_directories(p.parent_path());
    auto tmp = p;
    tmp += ".part";
    {
        // Truncating drops what an earlier broken write left in the .part file. The inner block
        // closes the stream before the rename.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // The stream buffers, so a full disk may show only once the bytes are flushed; the test of
        // the stream has to come after.
        out.flush();
        if (!out) throw std::runtime_error("archive: cannot write " + tmp.string());
    }
    fs::rename(tmp, p);
}

// Gives -1 for an absent or unreadable file, which equals no object's size, so callers can compare
// the result with the planned size directly.
std::int64_t sizeOn(const fs::path& p) {
    std::error_code ec;
    const auto s = fs::file_size(p, ec);
    return ec ? -1 : static_cast<std::int64_t>(s);
}

// Sums the finished files at any depth. A .part file is a write that did not reach its rename, so
// it is left out; an absent folder counts 0.
std::int64_t folderBytes(const fs::path& p) {
    std::int64_t total = 0;
    std::error_code ec;
    if (!fs::exists(p, ec)) return 0;
    for (const auto& e : fs::recursive_directory_iterator(p, ec))
        if (e.is_regular_file(ec) && e.path().extension() != ".part") total += static_cast<std::int64_t>(e.file_size(ec));
    return total;
}

std::string dayText(std::int64_t ms) {
    return date::format("%F", date::sys_days{date::days{ms / traders::kDayMs}});
}

// The remainder of the day is taken first, then divided into hours: 1772694000000 leaves
// 25,200,000 ms of its day, hence "le 05/03/2026, 7 h UTC".
std::string hourLabel(std::int64_t ms) {
    const date::sys_days d{date::days{ms / traders::kDayMs}};
    return "le " + date::format("%d/%m/%Y", d) + ", " + std::to_string(ms % traders::kDayMs / kHourMs) + " h UTC";
}

json priceJson(const Prices& p) {
    return {{"transferUsdPerGb", p.transferUsdPerGb},
            {"getUsdPer10k", p.getUsdPer10k},
            {"listUsdPer1k", p.listUsdPer1k},
            {"freeTransferGbPerMonth", p.freeTransferGbPerMonth},
            {"readOn", p.readOn}};
}

const char* kBusy = "Une lecture de l'archive est déjà en cours : attends qu'elle finisse, ou arrête-la.";

}  // namespace

ArchiveService::ArchiveService(store::Store& store, const clock::Clock& clock, fs::path dataDir, int universeSize)
    : store_(store), clock_(clock), root_(std::move(dataDir) / "archive"), bucket_(universeSize) {
    // A job still marked running at construction belongs to an engine that ended during the read.
    // Marking it interrupted makes requireIdle let new requests through and step leave it alone,
    // until fetch takes it up again.
    if (auto job = record("job", ""); job && (*job)["state"] == "running" && !(*job)["interrupted"].get<bool>()) {
        (*job)["interrupted"] = true;
        put("job", "", *job);
    }
}

fs::path ArchiveService::rawDir(const std::string& month) const { return root_ / "raw" / month; }
fs::path ArchiveService::storeFile(const std::string& month) const { return root_ / "store" / (month + ".jsonl"); }

namespace {
// raw/<month>/<yyyymmdd>-<h>.jsonl for the object <dataset>/hourly/<yyyymmdd>/<h>.jsonl
std::string rawName(const std::string& key) {
    // Keeps the last two parts of the key: .../hourly/20260305/7.jsonl becomes 20260305-7.jsonl.
    // The day has to stay in the name, since the hours of all days of a month share one folder.
    const auto last = key.rfind('/');
    const auto before = key.rfind('/', last - 1);
    return key.substr(before + 1, last - before - 1) + "-" + key.substr(last + 1);
}
}  // namespace

// Gives nullopt when nothing was recorded under this kind and month, which callers read as "this
// step has not been done yet".
std::optional<json> ArchiveService::record(const std::string& kind, const std::string& month) {
    return store_.read([&](SQLite::Database& db) -> std::optional<json> {
        SQLite::Statement q(db, "SELECT body FROM archive_records WHERE kind = ? AND month = ?");
        q.bind(1, kind);
        q.bind(2, month);
        if (!q.executeStep()) return std::nullopt;
        return json::parse(q.getColumn(0).getString());
    });
}

void ArchiveService::put(const std::string& kind, const std::string& month, const json& body) {
    store_.write([&](SQLite::Database& db) {
        // The table's primary key is (kind, month), so a new record takes the place of the old
        // one: one plan, sample or check per month, and one job in all since its month is ''.
        SQLite::Statement q(db, "INSERT OR REPLACE INTO archive_records(kind, month, body) VALUES (?, ?, ?)");
        q.bind(1, kind);
        q.bind(2, month);
        q.bind(3, body.dump());
        q.exec();
    });
}

// Completes a stored plan with what is already on disk and what the rest would cost. It looks at
// the files on each call, so the answer follows a fetch without the plan being rewritten.
json ArchiveService::planAnswer(const json& p) {
    const std::string month = p["month"];
    std::int64_t keptFiles = 0, keptBytes = 0;
    for (const auto& o : p["objects"]) {
        const std::int64_t size = o[1];
        // An object counts as kept when its file has exactly the planned size. step skips files by
        // the same test, so the two must change together or the announced cost would differ from
        // what is read.
        if (sizeOn(rawDir(month) / rawName(o[0])) == size) {
            ++keptFiles;
            keptBytes += size;
        }
    }
    const std::int64_t total = p["totalBytes"];
    const std::int64_t toRead = total - keptBytes;
    const std::int64_t files = p["files"];
    const Prices prices;
    // A gigabyte is 10^9 bytes here: 50,000,000,000 bytes left to read make 50 GB, or 5.70 USD of
    // transfer at 0.114.
    const double gb = static_cast<double>(toRead) / 1e9;
    const double transfer = gb * prices.transferUsdPerGb;
    // One GET for each file not yet kept, plus the listing at up to 1000 names a request. The
    // integer division gives 1 request for 720 files and 3 for 2500.
    const double requests = static_cast<double>(files - keptFiles) / 10'000 * prices.getUsdPer10k +
                            static_cast<double>(1 + files / 1000) / 1000 * prices.listUsdPer1k;
    json out = p;
    // The object list has an entry for every placed file of the month; it stays in the database
    // for step, buildMonth and sample, and is not sent.
    out.erase("objects");
    out["keptFiles"] = keptFiles;
    out["keptBytes"] = keptBytes;
    out["toReadBytes"] = toRead;
    out["cost"] = {{"gigabytes", gb}, {"transferUsd", transfer}, {"requestsUsd", requests}, {"totalUsd", transfer + requests}};
    return out;
}

// Builds the whole answer that the other requests return too, from one read of all records plus
// the sizes on disk. It takes mutex_ itself, so callers let go of the lock first.
json ArchiveService::status() {
    std::lock_guard lock(mutex_);
    const auto all = store_.read([&](SQLite::Database& db) {
        std::map<std::string, std::vector<json>> out;
        // Within a kind the newest month comes first, and the lists of the answer keep that order.
        SQLite::Statement q(db, "SELECT kind, body FROM archive_records ORDER BY kind, month DESC");
        while (q.executeStep()) out[q.getColumn(0).getString()].push_back(json::parse(q.getColumn(1).getString()));
        return out;
    });
    const auto list = [&](const char* kind) {
        json a = json::array();
        if (const auto f = all.find(kind); f != all.end())
            for (const auto& r : f->second) a.push_back(r);
        return a;
    };
    json plans = json::array();
    if (const auto f = all.find("plan"); f != all.end())
        for (const auto& p : f->second) plans.push_back(planAnswer(p));
    json inProgress = json::array();
    // A "fetching" record is put by fetch and deleted once the month is grouped, so a month whose
    // read was stopped, interrupted or failed stays in this list.
    if (const auto f = all.find("fetching"); f != all.end())
        for (const auto& r : f->second) inProgress.push_back(r["month"]);
    // Both stay null until a first listing or a first job. Their month is '', so each kind has a
    // single row and front() is that row.
    json catalogue = nullptr, job = nullptr;
    if (const auto f = all.find("catalogue"); f != all.end()) catalogue = f->second.front();
    if (const auto f = all.find("job"); f != all.end()) job = f->second.front();
    return {{"bucket", kBucket},
            {"region", kRegion},
            {"dataset", kDataset},
            {"firstDay", bucket_.firstDay()},
            // The stand-in reads nothing outside the computer: no key is asked for or kept.
            {"keys", {{"state", "configured"}, {"source", nullptr}}},
            {"prices", priceJson(Prices{})},
            {"catalogue", catalogue},
            {"plans", plans},
            {"samples", list("sample")},
            {"months", list("month")},
            {"inProgress", inProgress},
            {"checks", list("check")},
            {"job", job},
            {"disk", {{"rawBytes", folderBytes(root_ / "raw")}, {"storeBytes", folderBytes(root_ / "store")}}},
            {"check", {{"wallets", kCheckWallets}, {"minFills", kCheckMinFills}, {"maxFills", kCheckMaxFills}}}};
}

// Refuses while a job is really advancing. An interrupted job still has the state "running" but
// does not block. Call it with mutex_ held, so that no job can start between this test and the
// work that follows.
void ArchiveService::requireIdle() {
    if (const auto job = record("job", ""); job && (*job)["state"] == "running" && !(*job)["interrupted"].get<bool>())
        throw http::HttpError(409, kBusy);
}

void ArchiveService::requireMonth(const std::string& month) {
    std::int64_t start = 0;
    int days = 0;
    if (!monthBounds(month, start, days))
        throw http::HttpError(422, "Ce mois n'est pas lisible.", {{"month", "Un mois de la forme 2026-03."}});
    const auto first = monthOf(traders::kUniverseOriginMs), last = monthOf(clock_.nowMs());
    // Text order is date order for yyyy-mm, as in "2025-12" < "2026-03", so the strings are
    // compared as they are. The current month is accepted.
    if (month < first || month > last)
        throw http::HttpError(422, "L'archive n'a pas ce mois.", {{"month", "Un mois de " + first + " à " + last + "."}});
}

json ArchiveService::listCatalogue() {
    {
        std::lock_guard lock(mutex_);
        requireIdle();
        json months = json::array();
        const auto all = bucket_.catalogue(clock_.nowMs());
        // The bucket gives the oldest month first; the answer shows the newest first.
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            months.push_back({{"month", it->month}, {"days", it->days}, {"daysInMonth", it->daysInMonth}, {"complete", it->complete}});
        put("catalogue", "", {{"listedAtMs", clock_.nowMs()}, {"months", months}});
    }
    // The inner block has ended and freed mutex_, which status locks again.
    return status();
}

// Records the month's listing, which the later steps work from instead of listing again: the
// objects to read, their sizes, the missing hours and the time of the listing.
json ArchiveService::plan(const std::string& month) {
    {
        std::lock_guard lock(mutex_);
        requireIdle();
        requireMonth(month);
        const auto idx = bucket_.list(month, clock_.nowMs());
        std::int64_t start = 0;
        int days = 0;
        // The result needs no test here, as requireMonth has already accepted the month.
        monthBounds(month, start, days);
        json objects = json::array(), missing = json::array();
        std::int64_t total = 0;
        for (const auto& o : idx.files) {
            // Stored as an array of key, size and hour; sample, planAnswer, step and buildMonth
            // read it by position, so the order is part of the format.
            objects.push_back({o.key, o.size, o.hour});
            total += o.size;
        }
        for (int h : idx.missing) missing.push_back(h);
        // Stays null for a month without any placed object, and sample then refuses, which also
        // keeps fetch from starting.
        json first = nullptr;
        if (!idx.files.empty()) {
            const auto& o = idx.files.front();
            first = {{"key", o.key}, {"label", hourLabel(start + o.hour * kHourMs)}, {"size", o.size}};
        }
        put("plan", month,
            {{"month", month},
             {"listedAtMs", clock_.nowMs()},
             {"files", static_cast<std::int64_t>(idx.files.size())},
             {"hours", idx.hours},
             {"missing", missing},
             {"missingCount", static_cast<std::int64_t>(idx.missing.size())},
             {"unplaced", idx.unplaced},
             {"unplacedCount", static_cast<std::int64_t>(idx.unplaced.size())},
             {"totalBytes", total},
             {"firstFile", first},
             {"objects", objects}});
    }
    return status();
}

// Reads the first listed hour to learn whether the month has the expected form, before anything
// larger is read. fetch demands that this record says "readable".
json ArchiveService::sample(const std::string& month) {
    {
        std::lock_guard lock(mutex_);
        requireIdle();
        requireMonth(month);
        const auto p = record("plan", month);
        if (!p || (*p)["firstFile"].is_null())
            throw http::HttpError(409, "Liste d'abord les fichiers de ce mois : l'heure à lire en vient.");
        const auto& o = (*p)["objects"][0];
        const std::string key = o[0];
        const std::int64_t size = o[1];
        const int hour = o[2];
        const auto now = clock_.nowMs();
        // This job lives in memory until finish stores it. The lock is held for the whole sample,
        // so other requests wait for it and do not see it running.
        json job = {{"kind", "sample"}, {"month", month},  {"state", "running"},      {"phase", "sample"},
                    {"done", 0},        {"total", 1},      {"bytesDone", 0},          {"bytesTotal", size},
                    {"transferred", 0}, {"capBytes", nullptr}, {"startedAtMs", now},  {"updatedAtMs", now},
                    {"finishedAtMs", nullptr}, {"error", nullptr}, {"interrupted", false}};
        const auto path = rawDir(month) / rawName(key);
        std::string bytes;
        // The hour goes to the same place a fetch would put it, so it is read once: a second
        // sample transfers 0, and planAnswer and step count the file as kept.
        if (sizeOn(path) == size) {
            bytes = readFile(path);
        } else {
            bytes = bucket_.object(month, key, now);
            writeFile(path, bytes);
            job["transferred"] = static_cast<std::int64_t>(bytes.size());
        }
        std::set<std::string> wallets;
        std::map<std::string, int> coins;
        const auto stats = readHour(bytes, [&](const ReadFill& f) {
            wallets.insert(f.wallet);
            ++coins[f.coin];
        });
        std::vector<std::pair<std::string, int>> byCount(coins.begin(), coins.end());
        // The map lists coins by name and the stable sort keeps that order between equals: ETH 5,
        // BTC 9, SOL 5 comes out as BTC, ETH, SOL.
        std::stable_sort(byCount.begin(), byCount.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
        json coinList = json::array();
        for (const auto& [c, n] : byCount) coinList.push_back({c, n});
        std::int64_t start = 0;
        int days = 0;
        monthBounds(month, start, days);
        // hour counts from the start of the month: 103 is 4 days and 7 hours, so the fifth day at
        // 7 h, and hour % 24 below gives the 7.
        const std::int64_t hourStart = start + hour * kHourMs;
        put("sample", month,
            {{"month", month},
             {"key", key},
             {"day", dayText(hourStart)},
             {"hour", hour % 24},
             {"size", static_cast<std::int64_t>(bytes.size())},
             {"readAtMs", now},
             {"stats", stats.json()},
             {"wallets", static_cast<std::int64_t>(wallets.size())},
             {"coins", coinList},
             {"readable", stats.readable()},
             {"offsetMs", stats.firstBlockMs ? json(*stats.firstBlockMs - hourStart) : json(nullptr)}});
        job["done"] = 1;
        job["bytesDone"] = static_cast<std::int64_t>(bytes.size());
        finish(job, "done", std::nullopt);
    }
    return status();
}

// Closes a job in any final state and stores it. Until this write the stored job may still say
// "running", which makes requireIdle refuse. Callers hold mutex_.
void ArchiveService::finish(json& job, const char* state, std::optional<std::string> error) {
    job["state"] = state;
    job["updatedAtMs"] = clock_.nowMs();
    job["finishedAtMs"] = clock_.nowMs();
    job["error"] = error ? json(*error) : json(nullptr);
    put("job", "", job);
}

// Checks that the month may be read and records the job; the objects come later, one for each call
// to step.
json ArchiveService::fetch(const std::string& month, std::int64_t maxBytes) {
    {
        std::lock_guard lock(mutex_);
        requireIdle();
        requireMonth(month);
        if (maxBytes <= 0)
            throw http::HttpError(422, "Le plafond doit être au-dessus de zéro.", {{"maxBytes", "Un nombre d'octets au-dessus de 0."}});
        const auto p = record("plan", month);
        if (!p) throw http::HttpError(409, "Liste d'abord les fichiers de ce mois : leur taille et leur coût se disent avant.");
        const auto s = record("sample", month);
        if (!s || !(*s)["readable"].get<bool>())
            throw http::HttpError(409, "Lis d'abord une heure du mois, et qu'elle ait la forme attendue.");
        if (record("month", month)) throw http::HttpError(409, "Ce mois est déjà lu et rangé sur le poste.");
        // Counts what is on disk now, so "done" and "bytesDone" start from the files already kept,
        // whether the read is new or resumed.
        const auto answer = planAnswer(*p);
        const auto now = clock_.nowMs();
        // The same read taken up again (after a stop or a restart, with its ceiling) keeps what it
        // already transferred: the ceiling holds for the read, not for each of its resumptions.
        const auto previous = record("job", "");
        // A resumption needs the same month and the same ceiling, after a stop or an interruption.
        // With a ceiling of 1000 and 600 already transferred, 400 remain; another ceiling starts a
        // new read at 0. A failed job is not resumed either, though its files on disk are kept.
        const bool resumes = previous && (*previous)["kind"] == "fetch" && (*previous)["month"] == month &&
                             ((*previous)["interrupted"].get<bool>() || (*previous)["state"] == "stopped") &&
                             (*previous)["capBytes"] == maxBytes;
        json job = {{"kind", "fetch"},
                    {"month", month},
                    {"state", "running"},
                    {"phase", "download"},
                    {"done", answer["keptFiles"]},
                    {"total", answer["files"]},
                    {"bytesDone", answer["keptBytes"]},
                    {"bytesTotal", answer["totalBytes"]},
                    {"transferred", resumes ? (*previous)["transferred"] : json(0)},
                    {"capBytes", maxBytes},
                    {"startedAtMs", resumes ? (*previous)["startedAtMs"] : json(now)},
                    {"updatedAtMs", now},
                    {"finishedAtMs", nullptr},
                    {"error", nullptr},
                    {"interrupted", false}};
        put("fetching", month, {{"month", month}});
        put("job", "", job);
    }
    return status();
}

json ArchiveService::stop() {
    {
        // Taken after the file under way: the stop lands between two files, never inside one.
        std::lock_guard lock(mutex_);
        // An interrupted job still says "running", so it can be stopped as well; fetch can resume
        // it afterwards all the same.
        auto job = record("job", "");
        if (!job || (*job)["state"] != "running") throw http::HttpError(409, "Aucune lecture en cours à arrêter.");
        finish(*job, "stopped", std::nullopt);
    }
    return status();
}

// Does one unit of the fetch: one object, the passage to grouping, or the grouping itself. It
// returns true when it changed the job and false when there is nothing to advance, which run uses
// to choose its pause. The lock is freed between calls, and that is when stop and status get in.
bool ArchiveService::step() {
    std::lock_guard lock(mutex_);
    auto found = record("job", "");
    if (!found) return false;
    auto& job = *found;
    if (job["state"] != "running" || job["interrupted"].get<bool>() || job["kind"] != "fetch") return false;
    const std::string month = job["month"];
    if (job["phase"] == "build") {
        try {
            // buildMonth records the month as its last act. If it throws before that, no month
            // record exists, fetch is not refused for it, and the "fetching" mark stays.
            buildMonth(job);
            store_.write([&](SQLite::Database& db) {
                SQLite::Statement q(db, "DELETE FROM archive_records WHERE kind = 'fetching' AND month = ?");
                q.bind(1, month);
                q.exec();
            });
            finish(job, "done", std::nullopt);
        } catch (const std::exception& e) {
            log::error(std::string("archive: grouping ") + month + " failed: " + e.what());
            finish(job, "failed", "Le regroupement par wallet a échoué : le détail est dans le journal du moteur.");
        }
        // Grouping works from the files on disk, so the bucket need not hold the month in memory
        // any longer, whether it succeeded or not.
        bucket_.release();
        return true;
    }
    const auto p = record("plan", month);
    if (!p) {
        finish(job, "failed", "Le plan du mois a disparu : liste de nouveau ce mois.");
        return true;
    }
    // Each call starts from the top of the list and takes the first object not on disk at its
    // planned size. The files themselves are the progress, so a resumed read needs no stored
    // position.
    for (const auto& o : (*p)["objects"]) {
        const std::string key = o[0];
        const std::int64_t size = o[1];
        const auto path = rawDir(month) / rawName(key);
        if (sizeOn(path) == size) continue;
        const std::int64_t transferred = job["transferred"];
        // Tested before reading, so the transfer does not pass the ceiling: with 900 transferred
        // and a ceiling of 1000, a file of 100 is read and one of 150 stops the job.
        if (job["capBytes"].is_number() && transferred + size > job["capBytes"].get<std::int64_t>()) {
            finish(job, "stopped",
                   "Le fichier suivant dépasserait le plafond : la lecture s'arrête avant, sans le lire.");
            return true;
        }
        try {
            const auto bytes = bucket_.object(month, key, clock_.nowMs());
            writeFile(path, bytes);
        } catch (const std::exception& e) {
            log::error(std::string("archive: writing ") + key + " failed: " + e.what());
            finish(job, "failed", "Un fichier n'a pas pu être écrit sur le poste : le détail est dans le journal du moteur.");
            return true;
        }
        // Counted once the file has its final name. If the engine ends between the rename and this
        // record, the file is still skipped next time.
        job["transferred"] = transferred + size;
        job["done"] = job["done"].get<std::int64_t>() + 1;
        job["bytesDone"] = job["bytesDone"].get<std::int64_t>() + size;
        job["updatedAtMs"] = clock_.nowMs();
        put("job", "", job);
        return true;
    }
    // Reached when every planned object is on disk. Storing the phase first lets status show the
    // grouping before the next call begins it.
    job["phase"] = "build";
    job["updatedAtMs"] = clock_.nowMs();
    put("job", "", job);
    return true;
}

// Turns the month's hourly files, grouped by block, into one file with a line per wallet. All
// fills are held in memory until the file is written.
bool ArchiveService::buildMonth(json& job) {
    const std::string month = job["month"];
    const auto p = record("plan", month);
    // The map sorts by address, so the lines of the file are in address order; check relies on
    // this to pick the same wallets each time.
    std::map<std::string, std::vector<json>> byWallet;
    HourStats total;
    std::int64_t hours = 0;
    for (const auto& o : (*p)["objects"]) {
        const auto bytes = readFile(rawDir(month) / rawName(o[0].get<std::string>()));
        ++hours;
        total.add(readHour(bytes, [&](const ReadFill& f) {
            // Six values by position: time, coin, side, price, size, trade id. check reads them
            // back by these indexes, with price and size as text.
            byWallet[f.wallet].push_back({f.timeMs, f.coin, f.side, f.px, f.sz, f.tid});
        }));
    }
    std::string out;
    for (const auto& [wallet, fills] : byWallet) {
        out += json{{"wallet", wallet}, {"fills", fills}}.dump();
        out += '\n';
    }
    // The file comes before the record: a recorded month has its grouped file whole on disk.
    writeFile(storeFile(month), out);
    put("month", month,
        {{"month", month},
         {"builtAtMs", clock_.nowMs()},
         {"hours", hours},
         {"missing", (*p)["missing"]},
         {"missingCount", (*p)["missingCount"]},
         {"stats", total.json()},
         {"wallets", static_cast<std::int64_t>(byWallet.size())},
         {"storeBytes", static_cast<std::int64_t>(out.size())}});
    return true;
}

// Compares the stored fills of a few wallets with those the public interface gives for the same
// hours, as texts in the form of fillKey.
json ArchiveService::check(const std::string& month) {
    {
        std::lock_guard lock(mutex_);
        requireIdle();
        requireMonth(month);
        if (!record("month", month)) throw http::HttpError(409, "Lis d'abord le mois entier : le contrôle compare ce qui est rangé.");
        const auto p = record("plan", month);
        const auto now = clock_.nowMs();
        json job = {{"kind", "check"}, {"month", month},  {"state", "running"},  {"phase", "check"},
                    {"done", 0},       {"total", 0},      {"bytesDone", 0},      {"bytesTotal", 0},
                    {"transferred", 0}, {"capBytes", nullptr}, {"startedAtMs", now}, {"updatedAtMs", now},
                    {"finishedAtMs", nullptr}, {"error", nullptr}, {"interrupted", false}};
        std::int64_t start = 0;
        int days = 0;
        monthBounds(month, start, days);
        // The archive covers the hours that had ended when the month was listed.
        const std::int64_t listedAt = (*p)["listedAtMs"];
        // Ends at the month's end or at the last full hour before the listing, whichever is
        // earlier: a month listed at 14:25 is compared up to 14:00.
        const std::int64_t end = std::min(start + days * traders::kDayMs, listedAt - listedAt % kHourMs);
        std::set<std::int64_t> holes;
        for (const auto& h : (*p)["missing"]) holes.insert(h.get<std::int64_t>());
        // The wallets of the sample, in address order.
        std::vector<std::pair<std::string, std::vector<std::string>>> sample;
        std::ifstream in(storeFile(month));
        for (std::string line; std::getline(in, line);) {
            // With exceptions off, a line that is not JSON gives a value that is no object, and
            // the next test passes over it.
            const auto j = json::parse(line, nullptr, false);
            if (!j.is_object() || !j.contains("fills")) continue;
            const auto n = static_cast<int>(j["fills"].size());
            // Wallets with too few or too many fills do not count towards kCheckWallets; the
            // search goes on to the next address.
            if (n < kCheckMinFills || n > kCheckMaxFills) continue;
            std::vector<std::string> keys;
            // Must give the same text as fillKey, field by field and in the same order, such as
            // 1772694000000|ETH|B|2500.5|0.4|12. A change to one side alone would make every fill
            // differ.
            for (const auto& f : j["fills"])
                keys.push_back(std::to_string(f[0].get<std::int64_t>()) + "|" + f[1].get<std::string>() + "|" +
                               f[2].get<std::string>() + "|" + f[3].get<std::string>() + "|" +
                               f[4].get<std::string>() + "|" + std::to_string(f[5].get<std::int64_t>()));
            sample.emplace_back(j["wallet"].get<std::string>(), std::move(keys));
            if (static_cast<int>(sample.size()) == kCheckWallets) break;
        }
        std::int64_t compared = 0, skipped = 0, matched = 0, onlyArchive = 0, onlyApi = 0;
        const auto& u = bucket_.universe();
        for (auto& [wallet, archived] : sample) {
            const auto* w = u.find(wallet);
            // The public interface gives a wallet's latest fills only: a month it no longer
            // publishes whole cannot be compared.
            const auto published = w ? walletFills(u, *w, start, now) : std::vector<Fill>{};
            if (!w || static_cast<int>(published.size()) > traders::kFillCap) {
                ++skipped;
                continue;
            }
            // A multiset, because each match uses up one entry: a key stored twice but published
            // once counts as one match and one onlyArchive.
            std::multiset<std::string> api;
            // Hours are numbered from the month's start, as in the plan's missing list, so fills
            // in the archive's known holes are left out and not reported as differences.
            for (const auto& f : published)
                if (f.timeMs < end && !holes.contains((f.timeMs - start) / kHourMs)) api.insert(fillKey(f));
            ++compared;
            for (const auto& k : archived) {
                if (const auto it = api.find(k); it != api.end()) {
                    ++matched;
                    api.erase(it);
                } else {
                    ++onlyArchive;
                }
            }
            // What no stored fill has used up was published but is not in the archive file.
            onlyApi += static_cast<std::int64_t>(api.size());
        }
        put("check", month,
            {{"month", month},
             {"checkedAtMs", now},
             {"compared", compared},
             {"skipped", skipped},
             {"matched", matched},
             {"onlyArchive", onlyArchive},
             {"onlyApi", onlyApi}});
        // Each wallet of the sample was either compared or skipped, so done equals total.
        job["done"] = compared + skipped;
        job["total"] = static_cast<std::int64_t>(sample.size());
        finish(job, "done", std::nullopt);
    }
    return status();
}

// The background loop that moves a fetch forward. An exception from step is logged and the loop
// goes on, so one failed step does not end the thread.
void ArchiveService::run(std::stop_token stop) {
    std::mutex m;
    std::condition_variable_any cv;
    while (!stop.stop_requested()) {
        bool worked = false;
        try {
            worked = step();
        } catch (const std::exception& e) {
            log::error(std::string("archive: step failed: ") + e.what());
            worked = false;
        }
        std::unique_lock lock(m);
        // The predicate stays false, so the wait ends on the timeout or at once when a stop is
        // requested. The pause is kTickMs after work and 250 ms when idle or after an error; m
        // guards no data and serves the wait alone.
        cv.wait_for(lock, stop, std::chrono::milliseconds(worked ? kTickMs : 250), [] { return false; });
    }
}

}  // namespace tavro::archive
