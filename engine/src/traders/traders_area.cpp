/*
 * Wires the traders feature into the engine: it builds one TraderService, registers the HTTP
 * routes that read or change traders data, and adds the background workers. The helpers above
 * install turn raw request parts into checked values and throw a 422 HttpError when one does not
 * fit, so a handler reaches the service or the store with a lower-case wallet, a known period and
 * a bounded copy wallet. Handlers and workers share the service, the store and the clock by
 * reference, so these must outlive them. The workers run captures, analyses and the daily
 * snapshots of followed traders.
 */
#include "traders/traders_area.h"

#include <cmath>
#include <cstdlib>

#include "ai/call_log.h"
#include "ai/simulated_models.h"
#include "ai/token_count.h"
#include "app/areas.h"
#include "archive/past_fills.h"
#include "http/error.h"
#include "log/log.h"
#include "traders/copylive/copylive_area.h"
#include "traders/ghost/ghost_area.h"
#include "traders/longrun/longrun_routes.h"
#include "traders/trader_fiche.h"
#include "traders/trader_records.h"
#include "traders/trader_service.h"
#include "traders/trader_store.h"

namespace tavro::traders {
namespace {

using nlohmann::json;

constexpr const char* kBadAddress = "Adresse de wallet invalide.";
constexpr const char* kBadId = "Identifiant de trader invalide.";
// Counted in code points after trimming, not in bytes: 32 letters "é" take 64 bytes and still fit.
constexpr std::size_t kNameMax = 32;

// Accepts "0x" or "0X" followed by 40 hexadecimal digits, 42 characters in total. The length is
// tested first, so s[0] and s[1] exist when they are read.
bool isWallet(const std::string& s) {
    if (s.size() != 42 || s[0] != '0' || (s[1] != 'x' && s[1] != 'X')) return false;
    for (std::size_t i = 2; i < s.size(); ++i)
        if (!std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
    return true;
}

// The cast to unsigned char matters: std::tolower is undefined for a negative char, which a byte
// from 0x80 up can be.
std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The same wallet can arrive in mixed case. Lowering it here gives the store and the service a
// single spelling, so a follow, a name or a fiche is found again however the address was typed.
std::string walletParam(const http::Request& req) {
    const auto a = std::string(req.param("address"));
    if (!isWallet(a)) throw http::HttpError(422, kBadAddress, {{"address", kBadAddress}});
    return lower(a);
}

// Keeps two refusals apart: a source known elsewhere in the area but not read by these routes, and
// one that is unknown. A missing query parameter arrives here as "" and gets the second.
void requireHyperliquid(const std::string& source) {
    if (source == "hyperliquid") return;
    if (source == "okx" || source == "binance" || source == "bitget")
        throw http::HttpError(422, "« En vogue » ne lit que Hyperliquid pour l'instant.",
                              {{"source", "Source pas encore lue ici."}});
    throw http::HttpError(422, "Source inconnue.", {{"source", "Source inconnue."}});
}

// An empty optional equals none of the three texts, so a missing period is refused like a wrong
// one; there is no default. The match is on the exact text: "07" is refused.
int periodOf(const std::optional<std::string>& text) {
    if (text == "7") return 7;
    if (text == "30") return 30;
    if (text == "90") return 90;
    throw http::HttpError(422, "La période est de 7, 30 ou 90 jours.", {{"period", "Période inconnue."}});
}

int periodOf(const json& body) {
    const auto p = body.find("period");
    if (p != body.end() && p->is_number_integer()) {
        // Read as long long before the comparison: 4294967303 narrowed to a 32-bit int would
        // become 7 and pass for a valid period.
        const auto v = p->get<long long>();
        if (v == 7 || v == 30 || v == 90) return static_cast<int>(v);
    }
    // An absent, non-integer or unlisted value ends here. The empty optional matches no period, so
    // this call throws the same 422 as the query version and returns nothing.
    return periodOf(std::optional<std::string>());
}

// The source has no default: a missing field and one that is not text are both refused. Whether
// the text names a known source is left to the caller.
std::string sourceOf(const json& body) {
    const auto s = body.find("source");
    if (s == body.end() || !s->is_string())
        throw http::HttpError(422, "Source inconnue.", {{"source", "Source inconnue."}});
    return s->get<std::string>();
}

// The copy wallet: both numbers or neither, each within its bounds.
std::optional<CopyWallet> walletOf(const std::optional<double>& capital,
                                   const std::optional<double>& leverage) {
    if (!capital && !leverage) return std::nullopt;
    // Both fields are checked before throwing, so one answer can name two faults. With capital 100
    // and no leverage, the list holds just the maxLeverage issue; with capital 5 and leverage 60
    // it holds both.
    std::vector<http::Issue> issues;
    if (!capital || !std::isfinite(*capital) || *capital < 10 || *capital > 1e9)
        issues.push_back({"capital", "Le capital va de 10 à 1 milliard de dollars."});
    if (!leverage || !std::isfinite(*leverage) || *leverage < 1 || *leverage > 50)
        issues.push_back({"maxLeverage", "Le levier maximal va de 1 à 50."});
    if (!issues.empty()) throw http::HttpError(422, "Ce capital de copie ne convient pas.", issues);
    return CopyWallet{*capital, *leverage};
}

// Separates "not given" from "given but wrong": an absent key is nullopt, while text that is not
// wholly a number becomes NaN, which walletOf then refuses through isfinite. So "12abc" gives a
// 422 rather than 12 or a silently ignored wallet.
std::optional<double> queryNumber(const http::Request& req, const char* key) {
    const auto v = req.query(key);
    if (!v) return std::nullopt;
    char* end = nullptr;
    const double d = std::strtod(v->c_str(), &end);
    // The empty text needs its own test: strtod converts nothing and leaves end on the terminator,
    // which would otherwise pass as a clean 0.
    if (v->empty() || *end != '\0') return std::nan("");
    return d;
}

// Follows the convention of queryNumber: nullopt for an absent key, NaN for a wrong type. An
// explicit null counts as a wrong type here, so it leads to a 422, whereas flag takes null as
// absent.
std::optional<double> bodyNumber(const json& body, const char* key) {
    const auto f = body.find(key);
    if (f == body.end()) return std::nullopt;
    if (!f->is_number()) return std::nan("");
    return f->get<double>();
}

// Absent and null both mean false, so these switches are optional; the text "true" or the number 1
// is a 422, not a guess.
bool flag(const json& body, const char* key) {
    const auto f = body.find(key);
    if (f == body.end() || f->is_null()) return false;
    if (!f->is_boolean())
        throw http::HttpError(422, "Réglage inattendu.", {{key, "Booléen attendu."}});
    return f->get<bool>();
}

// Counts the UTF-8 bytes that are not continuation bytes (10xxxxxx). "é" is C3 A9: C3 adds one, A9
// adds nothing, so the result is 1.
std::size_t codePoints(const std::string& s) {
    std::size_t n = 0;
    for (const unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

// Cuts spaces, tabs and line ends at both ends. For "  Bob " the first kept index is 2 and the
// last is 4, so substr takes 3 characters. Blank text returns early, as there is no first index to
// start from.
std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// Identifiers of traders that are not wallets: 4 to 40 letters or digits. A 42-character wallet is
// too long for this test, which is why the names route tries isWallet first.
bool validTraderId(const std::string& s) {
    if (s.size() < 4 || s.size() > 40) return false;
    for (const char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

// Adds to a detail the fiche stored for this user, wallet and period. The detail must already
// carry address, period and a numeric analysis.analyzedAt, as the typed reads throw otherwise.
json withFiche(store::Store& store, const std::string& user, json detail) {
    const auto& address = detail["address"].get_ref<const std::string&>();
    const int period = detail["period"].get<int>();
    // This and address point into detail while keys are added to it below. That holds because
    // nlohmann::json keeps objects in a std::map, whose insertions leave existing elements in
    // place.
    const auto& analysis = detail["analysis"];
    detail["fiche"] = ficheJson(store, user, address, period, analysis["analyzedAt"].get<std::int64_t>());
    // The refusal text appears when there is no fiche to show and the analysis did not succeed. An
    // older fiche is still shown beside a failed analysis, without it.
    if (detail["fiche"].is_null() && analysis["status"] != "ok")
        detail["ficheRefusal"] = "L'agent n'écrit que sur une analyse réussie de ce trader.";
    return detail;
}

// One pass over the follows due for today, run repeatedly by the worker at the end of install. A
// wallet missing from the universe is skipped, and a failed analysis records nothing.
void followSnapshots(TraderService& service, store::Store& store, const clock::Clock& clock) {
    // The day is fixed once for the pass: if midnight goes by during the loop, the snapshots still
    // carry the day their due list was built for.
    const auto day = dayText(clock.nowMs());
    for (const auto& due : followsDue(store, day)) {
        const auto* w = service.universe().find(due.address);
        if (!w) continue;
        const auto a = analyseWallet(service.universe(), *w, 30, clock.nowMs(), false);
        if (a.ok) recordSnapshot(store, due, snapshotOf(a.figures, day));
    }
}

}  // namespace

void install(app::Areas& a) {
    auto& store = a.store;
    const auto& clock = a.clock;
    auto& r = a.router;
    const int size = [] {
        // Benchmarks and tests size the universe; the product's is fixed.
        if (const char* v = std::getenv("TAVRO_TRADER_UNIVERSE")) {
            // atoi gives 0 for text that is not a number, so such a value falls outside 10 to
            // 20000 and the default size applies, as it does for "5" or "50000".
            const int n = std::atoi(v);
            if (n >= 10 && n <= 20000) return n;
        }
        return kDefaultUniverseSize;
    }();
    auto& service = a.own<TraderService>(store, clock, size);
    const http::RouteOptions small{.maxBody = 4096};
    longrun::install(a, service);  // before the routes whose first segment is an address

    r.get("/api/traders/trending", {}, [&service](const http::Request& req) {
        requireHyperliquid(req.query("source").value_or(""));
        const int period = periodOf(req.query("period"));
        const auto wallet = walletOf(queryNumber(req, "capital"), queryNumber(req, "maxLeverage"));
        // The service hands over the body already serialised, so it is sent as it stands instead
        // of being parsed and dumped again.
        return http::Response::raw(service.trendingListBody(req.user().value, period, wallet),
                                   "application/json; charset=utf-8");
    });

    r.post("/api/traders/trending/analyze", small, [&service](const http::Request& req) {
        const auto body = req.object();
        requireHyperliquid(sourceOf(body));
        const int period = periodOf(body);
        const bool more = flag(body, "more"), fresh = flag(body, "fresh");
        // Checked after the fields, so a malformed body gets its 422 even while there is no
        // capture. Without one there is no ranking to choose traders from, hence the conflict.
        if (!service.hasCapture())
            throw http::HttpError(409, "Aucune capture du classement pour l'instant : l'analyse attend la première.");
        return http::Response::json({{"job", service.startAnalysis(period, more, fresh)}});
    });

    r.get("/api/traders/follows", {}, [&store](const http::Request& req) {
        return http::Response::json({{"follows", followsJson(store, req.user().value)}});
    });

    r.add(http::Method::put, "/api/traders/follows/{address:key}", small,
          [&service, &store, &clock](const http::Request& req) {
              const auto address = walletParam(req);
              const auto body = req.object();
              requireHyperliquid(sourceOf(body));
              const auto f = body.find("following");
              // Unlike the optional switches read by flag, this field is required: taking a
              // missing value as false would silently unfollow the trader.
              if (f == body.end() || !f->is_boolean())
                  throw http::HttpError(422, "Réglage inattendu.", {{"following", "Booléen attendu."}});
              const auto& user = req.user().value;
              if (f->get<bool>()) {
                  const auto an = service.analysisOf(address, 30);
                  // The follow starts from a snapshot of the 30-day analysis. When that analysis
                  // failed, default indicators stand in, so following still succeeds.
                  const auto x = an.ok ? indicatorsFrom(an.indicators) : TraderIndicators{};
                  follow(store, user, address, clock.nowMs(), snapshotOf(x, dayText(clock.nowMs())));
              } else {
                  unfollow(store, user, address);
              }
              // The answer is read back from the store rather than echoed from the request: a null
              // follow means the user does not follow this trader.
              const auto follow = followJson(store, user, address);
              return http::Response::json({{"following", !follow.is_null()}, {"follow", follow}});
          });

    r.get("/api/traders/names", {}, [&store](const http::Request& req) {
        return http::Response::json({{"names", namesJson(store, req.user().value)}});
    });

    r.add(http::Method::put, "/api/traders/names", small, [&store](const http::Request& req) {
        const auto body = req.object();
        const auto source = sourceOf(body);
        if (source != "hyperliquid" && source != "okx" && source != "binance" && source != "bitget")
            throw http::HttpError(422, "Source inconnue.", {{"source", "Source inconnue."}});
        const auto idField = body.find("id");
        if (idField == body.end() || !idField->is_string())
            throw http::HttpError(422, kBadId, {{"id", kBadId}});
        auto id = idField->get<std::string>();
        // A wallet is lowered under whatever source it comes with. Anything else is refused for
        // hyperliquid, where a trader is a wallet, and must pass validTraderId for the other three
        // sources.
        if (isWallet(id)) id = lower(id);
        else if (source == "hyperliquid" || !validTraderId(id))
            throw http::HttpError(422, kBadId, {{"id", kBadId}});
        const auto nameField = body.find("name");
        std::optional<std::string> name;
        if (nameField != body.end() && !nameField->is_null()) {
            if (!nameField->is_string())
                throw http::HttpError(422, "Nom inattendu.", {{"name", "Texte attendu."}});
            // Trimmed before counting, so surrounding blanks do not use up the 32 characters. A
            // missing, null or blank name leaves the optional empty, and setName receives no name.
            const auto t = trim(nameField->get<std::string>());
            if (codePoints(t) > kNameMax)
                throw http::HttpError(422, "Ce nom est trop long.", {{"name", "32 caractères au plus."}});
            if (!t.empty()) name = t;
        }
        return http::Response::json({{"name", setName(store, req.user().value, source, id, name)}});
    });

    r.get("/api/traders/{address:key}", {}, [&service, &store](const http::Request& req) {
        const auto address = walletParam(req);
        requireHyperliquid(req.query("source").value_or(""));
        const int period = periodOf(req.query("period"));
        const auto wallet = walletOf(queryNumber(req, "capital"), queryNumber(req, "maxLeverage"));
        const auto& user = req.user().value;
        return http::Response::json(withFiche(store, user, service.detail(user, address, period, wallet)));
    });

    // past is copied from the areas when this route is installed, so a.pastFills has to be set
    // before install runs. When it is null, the block that reads past fills is skipped.
    r.post("/api/traders/{address:key}/analyze", small, [&service, &store, &clock, past = a.pastFills](const http::Request& req) {
        const auto address = walletParam(req);
        const auto body = req.object();
        requireHyperliquid(sourceOf(body));
        const int period = periodOf(body);
        if (const auto* w = service.universe().find(address); past && w && flag(body, "readPast")) {
            const auto grant =
                past->read(address, archive::pastFillsNeeded(service.universe(), *w, period, clock.nowMs()));
            // A read cut short by a quota ends the request here, so no analysis is run on a
            // history known to be incomplete.
            if (!grant.complete) throw http::HttpError(429, grant.refusal);
        }
        const auto wallet = walletOf(bodyNumber(body, "capital"), bodyNumber(body, "maxLeverage"));
        const auto& user = req.user().value;
        return http::Response::json(withFiche(
            store, user, service.reanalyse(user, address, period, wallet, flag(body, "readPast"))));
    });

    r.post("/api/traders/{address:key}/fiche", small, [&service, &store, &clock](const http::Request& req) {
        const auto address = walletParam(req);
        const auto body = req.object();
        requireHyperliquid(sourceOf(body));
        const int period = periodOf(body);
        const auto& user = req.user().value;
        // One reading of the clock serves the daily limit, the stored day and the generation time,
        // so they cannot disagree around midnight.
        const auto now = clock.nowMs();
        const auto today = dayText(now);
        // Tested before any work: a fiche already written today for this user, wallet and period
        // is a 429. The refusals for a failed analysis come later and store nothing, so they do
        // not use up the day.
        if (ficheDay(store, user, address, period) == today)
            return http::Response::json(
                {{"error", "L'analyse de l'agent s'écrit une fois par jour au plus pour ce trader et "
                           "cette période : reviens demain."},
                 {"refused", true}},
                429);
        const auto an = service.analysisOf(address, period);
        if (!an.ok)
            return http::Response::json(
                {{"error", "L'agent n'écrit que sur une analyse réussie de ce trader."}, {"refused", true}},
                409);
        const auto text = writeFiche(indicatorsFrom(an.indicators), alertsFrom(an.alerts), an.fillsComplete);
        store.write([&](SQLite::Database& db) {
            SQLite::Statement q(db,
                                "INSERT OR REPLACE INTO trader_fiches(user_id, source, address, period, day,"
                                " data, vigilance, reliability, model, generated_at, cost_usd)"
                                " VALUES (?, 'hyperliquid', ?, ?, ?, ?, ?, ?, ?, ?, 0)");
            // Nine values for eleven columns: the source and the zero cost are literals in the
            // statement, so the second placeholder is the address.
            q.bind(1, user);
            q.bind(2, address);
            q.bind(3, period);
            q.bind(4, today);
            q.bind(5, json(text.data).dump());
            q.bind(6, json(text.vigilance).dump());
            q.bind(7, text.reliability);
            q.bind(8, ai::assistantModel);
            q.bind(9, static_cast<std::int64_t>(now));
            q.exec();
            // Joins the written text for the token count alone; the row above keeps the parts
            // separate.
            std::string all = text.reliability;
            for (const auto& s : text.data) all += s;
            for (const auto& s : text.vigilance) all += s;
            // Logs the call in the same write as the fiche. The two zeros are the cost and the
            // duration, in that order; the input tokens are those of the serialised indicators.
            ai::recordCall(db, {user, "traders", "write-fiche", ai::assistantModel,
                                ai::countTokens(an.indicators.dump()), ai::countTokens(all), 0, 0, now});
        });
        return http::Response::json({{"fiche", ficheJson(store, user, address, period, an.analyzedAt)}});
    });

    a.workers.push_back([&service](std::stop_token stop) { service.runCaptures(stop); });
    a.workers.push_back([&service](std::stop_token stop) { service.runAnalyses(stop); });
    a.workers.push_back([&service, &store, &clock](std::stop_token stop) {
        while (!stop.stop_requested()) {
            try {
                followSnapshots(service, store, clock);
            } catch (const std::exception& e) {
                log::error(std::string("traders: follow snapshots failed: ") + e.what());
            }
            std::mutex m;
            std::unique_lock lock(m);
            // Sleeps 60 seconds or until a stop is requested. The predicate stays false, so a
            // spurious wake-up does not shorten the wait, and the stop token ends it early, so
            // shutdown need not wait out the minute.
            std::condition_variable_any().wait_for(lock, stop, std::chrono::seconds(60), [] { return false; });
        }
    });
    a.userErased.push_back([&store](const std::string& userId) { eraseUser(store, userId); });
    // Both installs below take the universe held by service, so they must come after it is built.
    ghost::install(a, service.universe());
    if (a.execution) copylive::install(a, service.universe());  // live copies send through it
}

}  // namespace tavro::traders
