/*
 * Connects HTTP requests under /api/rules to the strategy store and the file functions, and turns
 * their empty answers into HTTP errors with French texts. Handlers for a user's own data pass the
 * request's user to the store call, where ownership is checked, so a strategy of someone else
 * answers 404 like an unknown one. Records become JSON through the shared encoders, and times come
 * from the area's clock. Beside the routes, a background worker erases trash that is due, and a
 * hook erases a user's strategies when the user is erased.
 */
#include "strategies/library/library_area.h"

#include <charconv>
#include <condition_variable>
#include <mutex>

#include "app/areas.h"
#include "http/error.h"
#include "ids/path_param.h"
#include "log/log.h"
#include "rules/utf8.h"
#include "strategies/files/strategy_files.h"
#include "strategies/library/strategy_records.h"
#include "strategies/library/strategy_seed.h"
#include "strategies/library/strategy_store.h"
#include "strategies/library/templates.h"
#include "strategies/runs/run_listing.h"

namespace tavro::rules {
namespace {

using nlohmann::json;

// Reads the version number from the path and answers 404, not 422, for anything that cannot be
// one. from_chars reports overflow through `ec` and stops at the first foreign character, so "12x"
// parses 12 but leaves `end` short of the text's end and is refused. 0 and negatives are refused
// because stored versions start at 1.
int versionParam(const http::Request& req) {
    const auto text = req.param("v");
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v < 1)
        throw http::HttpError(404, "Cette version n'existe pas.");
    return v;
}

// Checks the body of a creation request and answers the trimmed name. Problems are collected and
// thrown together as one 422, so an unknown key and a bad name are reported in the same answer.
std::string strategyName(const json& body) {
    std::vector<http::Issue> issues;
    for (const auto& [key, value] : body.items())
        if (key != "name") issues.push_back({key, "Clé inconnue : « " + key + " »."});
    std::string name;
    const auto found = body.find("name");
    if (found == body.end() || !found->is_string()) {
        issues.push_back({"name", "Donne un nom à ta stratégie."});
    } else {
        name = found->get<std::string>();
        // Trimming by hand: for "  RSI \n" `first` is 2 and the last kept index is 4, so substr(2,
        // 3) gives "RSI". A name of blanks alone has no `first` and becomes empty, which is
        // refused below.
        const auto first = name.find_first_not_of(" \t\r\n");
        name = first == std::string::npos
                   ? ""
                   : name.substr(first, name.find_last_not_of(" \t\r\n") - first + 1);
        const auto chars = codePoints(name);
        // The limit is in code points, not bytes: "Idée" counts 4, though it takes 5 bytes in
        // UTF-8. Outer tabs and newlines are already trimmed, so the last test catches inner ones.
        // Its cast matters where char is signed: the bytes of an accented letter would be negative
        // and pass for control characters.
        if (name.empty())
            issues.push_back({"name", "Donne un nom à ta stratégie."});
        else if (chars > 80)
            issues.push_back({"name", "80 caractères au plus."});
        else if (std::any_of(name.begin(), name.end(),
                             [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
            issues.push_back({"name", "Une seule ligne, sans caractère de contrôle."});
    }
    if (!issues.empty())
        throw http::HttpError(422, "Le nom de la stratégie ne convient pas.", issues);
    return name;
}

void installRoutes(app::Areas& a) {
    // The handlers capture these references, which lead to the objects behind `a` and not to
    // locals of this function, so the store and the clock must outlive the router.
    auto& store = a.store;
    const auto& clock = a.clock;
    auto& r = a.router;
    const http::RouteOptions read{};
    const http::RouteOptions small{.maxBody = 4096};

    r.get("/api/rules/templates", read, [](const http::Request&) {
        json list = json::array();
        for (const auto& t : templates()) list.push_back(templateJson(t));
        return http::Response::json({{"templates", list}, {"disclaimer", kTemplatesDisclaimer}});
    });

    r.get("/api/rules/strategies", read, [&store](const http::Request& req) {
        json list = json::array();
        for (const auto& s : listStrategies(store, req.user().value))
            list.push_back(summaryJson(s));
        return http::Response::json({{"strategies", list}});
    });

    // Creates the strategy's row only; it has no version until saveVersion writes one. The answer
    // carries the name as trimmed, which may differ from what was sent.
    r.post("/api/rules/strategies", small, [&store, &clock](const http::Request& req) {
        const auto name = strategyName(req.object());
        const auto id = createStrategy(store, req.user().value, name, clock.nowMs());
        return http::Response::json({{"strategyId", id}, {"name", name}});
    });

    // No version number is passed, so the detail shows the latest version, or none for a strategy
    // just created.
    r.get("/api/rules/strategies/{id:strategy}", read, [&store, &clock](const http::Request& req) {
        const auto detail = readStrategy(store, req.user().value, std::string(req.param("id")));
        if (!detail) throw http::HttpError(404, ids::texts::unknownStrategy);
        auto out = detailJson(*detail);
        // Comes after detailJson because it works on that object, whose `runs` is still an empty
        // array.
        runs::addRuns(store, clock.nowMs(), *detail, out);
        return http::Response::json(out);
    });

    r.get("/api/rules/strategies/{id:strategy}/versions/{v:integer}", read,
          [&store, &clock](const http::Request& req) {
              const auto id = std::string(req.param("id"));
              const auto version = versionParam(req);
              const auto detail = readStrategy(store, req.user().value, id, version);
              // Two different misses: no detail means the strategy is unknown, in the trash or
              // someone else's, while a detail without `shown` means the strategy exists but not
              // this version.
              if (!detail) throw http::HttpError(404, ids::texts::unknownStrategy);
              if (!detail->shown) throw http::HttpError(404, "Cette version n'existe pas.");
              auto out = detailJson(*detail);
              runs::addRuns(store, clock.nowMs(), *detail, out);
              return http::Response::json(out);
          });

    r.post("/api/rules/strategies/{id:strategy}/delete", small,
           [&store, &clock](const http::Request& req) {
               const auto id = std::string(req.param("id"));
               req.object();
               // Only marks the strategy as deleted; its versions and files stay until the purge,
               // so it can still be restored. A second call finds no live strategy and answers
               // 404.
               const auto trashed = trashStrategy(store, req.user().value, id, clock.nowMs());
               if (!trashed) throw http::HttpError(404, ids::texts::unknownStrategy);
               return http::Response::json({{"deleted", trashedJson(*trashed)}});
           });

    r.get("/api/rules/trash", read, [&store, &clock](const http::Request& req) {
        purgeTrash(store, clock.nowMs());  // never show what is already due for erasure
        json list = json::array();
        for (const auto& t : readTrash(store, req.user().value)) list.push_back(trashedJson(t));
        return http::Response::json({{"strategies", list}, {"purgeAfterDays", kPurgeAfterDays}});
    });

    r.post("/api/rules/trash/{id:strategy}/restore", small,
           [&store, &clock](const http::Request& req) {
               const auto id = std::string(req.param("id"));
               req.object();
               // The worker passes only every ten minutes, so a strategy can be past its delay and
               // still in the table. Purging first keeps such a strategy from being restored.
               purgeTrash(store, clock.nowMs());
               if (!restoreStrategy(store, req.user().value, id, clock.nowMs()))
                   throw http::HttpError(404, "Cette stratégie n'est pas dans ta corbeille.");
               return http::Response::json({{"restored", true}});
           });
}

void installFileRoutes(app::Areas& a) {
    auto& store = a.store;
    const auto& clock = a.clock;
    auto& r = a.router;
    // The request body is the file itself, with its name in a header, so the body limit is the
    // limit of one file: 10 * 1024 * 1024 = 10,485,760 bytes.
    const http::RouteOptions upload{.maxBody = static_cast<std::size_t>(kMaxFileBytes)};

    r.post(
        "/api/rules/strategies/{id:strategy}/files", upload,
        [&store, &clock](const http::Request& req) {
            const auto id = std::string(req.param("id"));
            const auto name = fileLabel(req.header("X-File-Name"));
            if (!name) throw http::HttpError(400, "Le nom du fichier est mal encodé.");
            const auto added =
                addFile(store, req.user().value, id, *name, req.body(), clock.nowMs());
            // `added.file` is read in the first case alone; addFile must fill it whenever the
            // outcome is `added`. The refusals put the label in their text, so the user can tell
            // which of several uploads failed.
            switch (added.outcome) {
                case AddFile::added:
                    return http::Response::json(fileJson(*added.file));
                case AddFile::unknownStrategy:
                    throw http::HttpError(404, ids::texts::unknownStrategy);
                case AddFile::unknownKind:
                    throw http::HttpError(
                        415, *name +
                                 " : ni un PDF, ni une image PNG, JPEG, GIF ou WebP, ni un texte : "
                                 "Tavro ne le garde pas.");
                case AddFile::tooLarge:
                    throw http::HttpError(413, *name + " : au-delà de 10 Mo par fichier.");
                case AddFile::totalExceeded:
                    throw http::HttpError(
                        413,
                        *name + " : les fichiers de cette stratégie dépasseraient 50 Mo au total.");
            }
            // Each case above returns or throws, so this is reached only by an outcome that has no
            // case here. A new AddFile value needs its own case.
            throw std::logic_error("rules: unknown upload outcome");
        });

    r.get("/api/rules/strategies/{id:strategy}/files/{file:file}", {},
          [&store](const http::Request& req) {
              const auto id = std::string(req.param("id"));
              const auto fileId = std::string(req.param("file"));
              const auto stored = readFile(store, req.user().value, id, fileId);
              if (!stored) throw http::HttpError(404, ids::texts::unknownFile);
              // Served as what its bytes were found to be, never sniffed again, never run.
              auto answer = http::Response::raw(stored->bytes, stored->file.mediaType);
              answer.header("X-Content-Type-Options", "nosniff");
              // If the browser opens the file as a page, `sandbox` gives it an opaque origin
              // without scripts, and `default-src 'none'` stops it from loading anything.
              answer.header("Content-Security-Policy", "sandbox; default-src 'none'");
              // Caches keep no copy, so a deleted file is not served again from one.
              answer.header("Cache-Control", "private, no-store");
              return answer;
          });

    r.post("/api/rules/strategies/{id:strategy}/files/{file:file}/delete", {.maxBody = 4096},
           [&store](const http::Request& req) {
               const auto id = std::string(req.param("id"));
               const auto fileId = std::string(req.param("file"));
               req.object();
               if (!deleteFile(store, req.user().value, id, fileId))
                   throw http::HttpError(404, ids::texts::unknownFile);
               return http::Response::json({{"deleted", true}});
           });
}

// Registers a worker that purges once at start, then about every ten minutes until it is asked to
// stop.
void installPurge(app::Areas& a) {
    auto& store = a.store;
    const auto& clock = a.clock;
    a.workers.push_back([&store, &clock](std::stop_token stop) {
        std::mutex m;
        std::condition_variable_any cv;
        while (!stop.stop_requested()) {
            // A failure is logged and the purge is tried again on the next turn; without the
            // catch, the exception would leave the loop and end the purging.
            try {
                purgeTrash(store, clock.nowMs());
            } catch (const std::exception& e) {
                log::error(std::string("rules: the trash purge failed: ") + e.what());
            }
            std::unique_lock lock(m);
            // The predicate is always false, so only the ten minutes or a stop request ends the
            // wait, and shutdown does not have to sit out the delay. The mutex is there because
            // the wait requires one; it protects no data.
            cv.wait_for(lock, stop, std::chrono::minutes(10), [] { return false; });
        }
    });
}

}  // namespace

void install(app::Areas& areas) {
    installRoutes(areas);
    installFileRoutes(areas);
    installSeedTool(areas);
    installPurge(areas);
    // Erases live and trashed strategies alike, without waiting for the trash delay. The hook
    // holds the store by reference, not `areas`.
    areas.userErased.push_back(
        [&store = areas.store](const std::string& userId) { eraseUserStrategies(store, userId); });
}

}  // namespace tavro::rules
