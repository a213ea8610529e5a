/*
 * Serves a user's trading profiles from the store: versioned content edited as a draft and then
 * locked, trials that set the trader's blind answers against the AI's, and backtests that replay
 * AI decisions over past candles. Stored rows are loaded by helpers that check the owner first,
 * and the JSON helpers turn them into replies. A request only inserts a backtest as running. The
 * loop in work then calls step, which decides a limited batch, stores it, and writes the reports
 * with the last one. Each running row carries the boot id of the service working on it. recover
 * marks rows from other boots incomplete, and resume gives them to the current one.
 */
#include "strategies/profiles/profile_service.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <openssl/rand.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>
#include <thread>

#include "ai/call_log.h"
#include "decimal/decimal.h"
#include "http/error.h"
#include "market/funding.h"
#include "market/market_directory.h"
#include "rules/utf8.h"
#include "strategies/profiles/profile_content.h"
#include "strategies/profiles/profile_model.h"

namespace tavro::profiles {
namespace {

using nlohmann::json;
using SQLite::Database;
using SQLite::Statement;

// The service label countCall puts on each entry in the shared AI call log.
constexpr const char* kService = "profiles";
// Situations drawn for a new trial. Half of them, the odd loop indexes in startTrial, are picked
// for a strong price move.
constexpr int kTrialSize = 8;
constexpr std::int64_t kHour = 3'600'000;
constexpr std::int64_t kDay = 24 * kHour;
// Starting equity of a simulated pass, in dollars. fullJson repeats this value, the fee rate and
// the slippage as literal strings, so a change here has to be made there too.
constexpr double kCapital = 10000;
// Fraction of the traded value charged on entry and again on exit: a 10000 dollar position pays
// 4.50 to open.
constexpr double kFeeRate = 0.00045;
// Fraction by which an entry price is worsened. Exits are filled without it.
constexpr double kSlippage = 0.0005;
// Backtest periods accepted by estimate and startBacktest, and listed by backtests. The error
// messages spell out the same four numbers.
const std::vector<int> kDays = {1, 3, 7, 14};

// Gives the prefix followed by 20 hex digits from 10 random bytes. A failed draw throws, so an id
// is never built from bytes that were not filled.
std::string randomId(const char* prefix) {
    unsigned char bytes[10];
    if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("profiles: no randomness");
    static constexpr char hex[] = "0123456789abcdef";
    std::string out = prefix;
    for (unsigned char b : bytes) {
        // High half of the byte first, so 0xa3 is written as "a3".
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

// Hashes text in the FNV-1a manner: XOR a byte in, then multiply, wrapping modulo 2^64. Reading
// the bytes as unsigned matters, because a sign-extended accented letter would change the upper
// bits of the hash. The same text gives the same seed.
std::uint64_t seedOf(const std::string& text) {
    std::uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : text) h = (h ^ c) * 1099511628211ULL;
    return h;
}
// The splitmix64 mixing step. startTrial feeds it inputs that differ by one or by a hundred, and
// it spreads them into unrelated values, which the plain seed plus an offset would not be. The
// unsigned arithmetic wraps by design.
std::uint64_t mix(std::uint64_t x) {
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

// Rounds to whole cents, halves away from zero, and formats from the integer, so 12.346 becomes
// 1235 cents at scale 2. Rounding happens only here: the simulation itself keeps adding full
// doubles.
std::string money(double dollars) {
    const auto cents = static_cast<std::int64_t>(std::llround(dollars * 100));
    return decimal::Decimal(cents, 2).text();
}

// --- rows ----------------------------------------------------------------------------------

struct VersionRow {
    // The highest number is the profile's current version. create starts at 1 and newVersion adds
    // one each time.
    int version = 0;
    std::string status;
    std::int64_t createdAt = 0, updatedAt = 0;
    // Both stay empty when the column is NULL: lockedAt until lock runs, basedOn for the first
    // version of a profile.
    std::optional<std::int64_t> lockedAt, basedOn;
    std::string changeNote;
    // Set by lock and NULL in a draft, whose fingerprint has to be computed from its content.
    std::optional<std::string> fingerprint;
    json content;
};

// Throws 404 unless the profile exists and belongs to the user. Both cases give the same answer,
// so a caller cannot tell another user's profile from an absent one. The row helpers below that
// take only an id rely on this having run first.
void ownProfile(Database& db, const std::string& user, const std::string& id) {
    Statement q(db, "SELECT 1 FROM profiles WHERE id = ? AND user_id = ?");
    q.bind(1, id);
    q.bind(2, user);
    if (!q.executeStep()) throw http::HttpError(404, texts::unknownProfile);
}

// Reads one version without checking the owner. An absent row gives nullopt, while stored content
// that is not valid JSON makes json::parse throw.
std::optional<VersionRow> versionRow(Database& db, const std::string& id, int v) {
    Statement q(db,
                "SELECT version, status, created_at, updated_at, locked_at, based_on, change_note, "
                "fingerprint, content FROM profile_versions WHERE profile_id = ? AND version = ?");
    q.bind(1, id);
    q.bind(2, v);
    if (!q.executeStep()) return std::nullopt;
    VersionRow r;
    r.version = q.getColumn(0).getInt();
    r.status = q.getColumn(1).getString();
    r.createdAt = q.getColumn(2).getInt64();
    r.updatedAt = q.getColumn(3).getInt64();
    if (!q.getColumn(4).isNull()) r.lockedAt = q.getColumn(4).getInt64();
    if (!q.getColumn(5).isNull()) r.basedOn = q.getColumn(5).getInt64();
    r.changeNote = q.getColumn(6).getString();
    if (!q.getColumn(7).isNull()) r.fingerprint = q.getColumn(7).getString();
    r.content = json::parse(q.getColumn(8).getString());
    return r;
}

// The usual way in for a request on a version: owner first, then the version, with a separate 404
// text for each.
VersionRow mustVersion(Database& db, const std::string& user, const std::string& id, int v) {
    ownProfile(db, user, id);
    auto r = versionRow(db, id, v);
    if (!r) throw http::HttpError(404, texts::unknownVersion);
    return *r;
}

// MAX over no rows still returns one row holding NULL, which reads as 0. In practice a profile has
// at least version 1, since create inserts both rows in the same write.
int latestVersion(Database& db, const std::string& id) {
    Statement q(db, "SELECT MAX(version) FROM profile_versions WHERE profile_id = ?");
    q.bind(1, id);
    q.executeStep();
    return q.getColumn(0).getInt();
}

// Runs a query whose single placeholder is the profile id and whose first column is a text
// fingerprint. Any SQL passed in must keep that shape.
std::set<std::string> fingerprints(Database& db, const std::string& id, const char* sql) {
    Statement q(db, sql);
    q.bind(1, id);
    std::set<std::string> out;
    while (q.executeStep()) out.insert(q.getColumn(0).getString());
    return out;
}
// Looks at this profile's finished backtests alone, for display. Readiness uses contentBacktested
// instead, which covers the owner's other profiles as well.
std::set<std::string> backtested(Database& db, const std::string& id) {
    return fingerprints(db, id,
                        "SELECT DISTINCT fingerprint FROM profile_backtests WHERE profile_id = ? "
                        "AND status = 'done'");
}
// Whether the profile's owner has a finished backtest of this content, in whichever profile: the
// check the validation reads too.
bool contentBacktested(Database& db, const std::string& id, const std::string& fp) {
    // The subquery turns the profile id into its owner. For an unknown id it yields NULL, the
    // comparison then matches no row, and the answer is false.
    Statement q(db,
                "SELECT 1 FROM profile_backtests WHERE user_id = (SELECT user_id FROM profiles "
                "WHERE id = ?) "
                "AND fingerprint = ? AND status = 'done' LIMIT 1");
    q.bind(1, id);
    q.bind(2, fp);
    return q.executeStep();
}

// A trial counts here as soon as it is revealed, whatever its score.
std::set<std::string> passed(Database& db, const std::string& id) {
    return fingerprints(
        db, id,
        "SELECT DISTINCT fingerprint FROM profile_trials WHERE profile_id = ? AND revealed = 1");
}

// Goes through a vector so that an empty set still becomes an empty JSON array. The values come
// out sorted, as the set keeps them.
json setJson(const std::set<std::string>& s) {
    return json(std::vector<std::string>(s.begin(), s.end()));
}

// Records one AI call twice: as an entry in the shared log and as an addition to the profile's
// running totals. The callers run it in the same store write as the result the call produced, so
// the result and its usage are recorded together.
void countCall(Database& db, const std::string& user, const std::string& profile,
               const std::string& task, const std::string& model, std::int64_t in, std::int64_t out,
               std::int64_t duration, std::int64_t at, bool failed) {
    ai::recordCall(db, {.userId = user,
                        .service = kService,
                        .task = task,
                        .model = model,
                        .inputTokens = in,
                        .outputTokens = out,
                        .costMicroUsd = 0,
                        .durationMs = duration,
                        .at = at,
                        .failed = failed});
    // The first call inserts a row with calls at 1, and later ones add to it. With 4 calls and 1
    // failure stored, another failed call leaves 5 and 2, because excluded holds the values of the
    // attempted insert.
    Statement q(
        db,
        "INSERT INTO profile_ai_usage (profile_id, calls, failures, input_tokens, output_tokens, "
        "duration_ms) "
        "VALUES (?, 1, ?, ?, ?, ?) ON CONFLICT(profile_id) DO UPDATE SET calls = calls + 1, "
        "failures = failures + excluded.failures, input_tokens = input_tokens + "
        "excluded.input_tokens, "
        "output_tokens = output_tokens + excluded.output_tokens, duration_ms = duration_ms + "
        "excluded.duration_ms");
    q.bind(1, profile);
    // Bound as 0 or 1 so that the upsert can add it up.
    q.bind(2, failed ? 1 : 0);
    q.bind(3, in);
    q.bind(4, out);
    q.bind(5, duration);
    q.exec();
}

// A profile has no usage row before its first AI call, so the reply starts from zeros and is
// overwritten only when a row is found. costUsd has no column in this query and stays 0.
json usageJson(Database& db, const std::string& id) {
    Statement q(db,
                "SELECT calls, failures, input_tokens, output_tokens, duration_ms FROM "
                "profile_ai_usage WHERE profile_id = ?");
    q.bind(1, id);
    json u{{"calls", 0},       {"failures", 0},     {"costUsd", 0},
           {"inputTokens", 0}, {"outputTokens", 0}, {"durationMs", 0}};
    if (q.executeStep()) {
        u["calls"] = q.getColumn(0).getInt64();
        u["failures"] = q.getColumn(1).getInt64();
        u["inputTokens"] = q.getColumn(2).getInt64();
        u["outputTokens"] = q.getColumn(3).getInt64();
        u["durationMs"] = q.getColumn(4).getInt64();
    }
    return u;
}

// Keeps the key in the reply with a null, rather than leaving it out, when the column was NULL.
json optional(const std::optional<std::int64_t>& v) { return v ? json(*v) : json(nullptr); }

// Builds the full reply for one version: its content, its readiness and the list of all versions.
// It does not check the owner, so callers do that before. After a change they pass a row read
// again from the database, so the reply shows what was stored.
json detailIn(Database& db, const std::string& id, const VersionRow& r) {
    // Computed from the content each time, since a draft has no stored fingerprint. The reply
    // carries both: this one at the top level, and inside profile the one fixed by lock, which is
    // null for a draft.
    const auto fp = contentFingerprint(r.content);
    const auto issues = validateContent(r.content);
    const auto done = backtested(db, id);
    json versions = json::array();
    Statement q(db,
                "SELECT version, status, updated_at, locked_at, change_note, fingerprint FROM "
                "profile_versions "
                "WHERE profile_id = ? ORDER BY version");
    q.bind(1, id);
    while (q.executeStep())
        versions.push_back(
            {{"version", q.getColumn(0).getInt()},
             {"status", q.getColumn(1).getString()},
             {"updatedAt", q.getColumn(2).getInt64()},
             {"lockedAt",
              q.getColumn(3).isNull() ? json(nullptr) : json(q.getColumn(3).getInt64())},
             {"changeNote", q.getColumn(4).getString()},
             {"fingerprint",
              q.getColumn(5).isNull() ? json(nullptr) : json(q.getColumn(5).getString())}});
    return {{"profile",
             {{"profileId", id},
              {"version", r.version},
              {"status", r.status},
              {"createdAt", r.createdAt},
              {"updatedAt", r.updatedAt},
              {"lockedAt", optional(r.lockedAt)},
              {"basedOn", optional(r.basedOn)},
              {"changeNote", r.changeNote},
              {"fingerprint", r.fingerprint ? json(*r.fingerprint) : json(nullptr)},
              {"content", r.content}}},
            {"fingerprint", fp},
            {"readiness",
             checksJson(readiness(r.content, issues.empty(), contentBacktested(db, id, fp)))},
            {"passedFingerprints", setJson(passed(db, id))},
            {"backtestedFingerprints", setJson(done)},
            {"versions", versions},
            {"aiUsage", usageJson(db, id)}};
}

// Inserts a draft whatever the row says: status, locked_at and fingerprint are fixed in the SQL,
// so those fields of r are ignored. Copying a locked row through here therefore gives an editable
// version.
void insertVersion(Database& db, const std::string& id, const VersionRow& r) {
    Statement q(db,
                "INSERT INTO profile_versions (profile_id, version, status, created_at, "
                "updated_at, locked_at, "
                "based_on, change_note, fingerprint, content) VALUES (?, ?, 'draft', ?, ?, NULL, "
                "?, ?, NULL, ?)");
    q.bind(1, id);
    q.bind(2, r.version);
    q.bind(3, r.createdAt);
    q.bind(4, r.updatedAt);
    // bind with an index and no value stores NULL, which marks a version that was not made from
    // another.
    if (r.basedOn)
        q.bind(5, *r.basedOn);
    else
        q.bind(5);
    q.bind(6, r.changeNote);
    q.bind(7, r.content.dump());
    q.exec();
}

// Overwrites content, note and date without looking at the status. The callers refuse a locked
// version first, inside the same write. The note is always replaced, so a caller that only changes
// the content passes the old note back.
void updateContent(Database& db, const std::string& id, int v, const json& content,
                   const std::string& note, std::int64_t now) {
    Statement q(db,
                "UPDATE profile_versions SET content = ?, change_note = ?, updated_at = ? WHERE "
                "profile_id = ? AND version = ?");
    q.bind(1, content.dump());
    q.bind(2, note);
    q.bind(3, now);
    q.bind(4, id);
    q.bind(5, v);
    q.exec();
}

// Moves issue paths under the request's content field: "frame.markets" becomes
// "content.frame.markets", and an empty path, meaning the whole object, becomes "content".
std::vector<http::Issue> prefixed(const std::vector<http::Issue>& issues) {
    std::vector<http::Issue> out;
    for (const auto& i : issues)
        out.push_back({i.path.empty() ? "content" : "content." + i.path, i.message});
    return out;
}

// Looks a coin up in the market directory and turns an unknown one into a 422, so callers can use
// the reference without a null check.
const market::MarketSpec& marketSpec(const std::string& coin) {
    const auto* m = market::findMarket(coin);
    if (!m)
        throw http::HttpError(422, "Ce marché n'est pas dans la liste des marchés.",
                              {{"market", "Marché inconnu."}});
    return *m;
}

// --- trials ----------------------------------------------------------------------------------

json decisionChecked(const json& body, const json& content) {
    // Problems are collected so that the user gets them in one reply. Only a body that is not an
    // object stops at once, because the lookups by key below would throw on it.
    std::vector<http::Issue> issues;
    if (!body.is_object())
        throw http::HttpError(422, "Décision invalide.", {{"", "Un objet est attendu."}});
    // Unknown keys are refused rather than dropped, so a misspelt field shows up as an error.
    for (const auto& [k, _] : body.items())
        if (k != "entry" && k != "stopPrice" && k != "targetPrice" && k != "exitLong" &&
            k != "exitShort" && k != "rulesCited" && k != "justification")
            issues.push_back({k, "Ce champ n'existe pas dans une décision."});
    // The null default makes a missing key and an explicit null fail the same test.
    const auto entry = body.value("entry", json());
    if (!entry.is_string() || (entry != "long" && entry != "short" && entry != "none"))
        issues.push_back({"entry", "Choisis achat, vente ou rien."});
    // Null means no price. The type is tested before the value is read, so a string gives an issue
    // for that field and not an exception.
    for (const char* k : {"stopPrice", "targetPrice"}) {
        const auto v = body.value(k, json());
        if (!v.is_null() &&
            (!v.is_number() || v.get<double>() <= 0 || !std::isfinite(v.get<double>())))
            issues.push_back({k, "Un prix positif, ou rien."});
    }
    for (const char* k : {"exitLong", "exitShort"})
        if (!body.value(k, json()).is_boolean())
            issues.push_back({k, "Oui ou non est attendu ici."});
    // The rules come from the content passed in, which for a trial is the copy taken when it
    // started. A rule added to the profile later cannot be cited.
    std::set<std::string> ids;
    for (const auto& r : content["guide"]["rules"]) ids.insert(r["id"].get<std::string>());
    const auto cited = body.value("rulesCited", json());
    if (!cited.is_array())
        issues.push_back({"rulesCited", "Une liste de règles est attendue."});
    else
        for (std::size_t i = 0; i < cited.size(); ++i)
            if (!cited[i].is_string() || !ids.count(cited[i].get<std::string>()))
                issues.push_back(
                    {"rulesCited[" + std::to_string(i) + "]", "Aucune règle ne porte ce numéro."});
    const auto just = body.value("justification", json());
    if (!just.is_string() || just.get<std::string>().size() > 4000)
        issues.push_back({"justification", "Un texte de 2000 caractères au plus."});
    // Only an entry needs a stop. "none" with a null stop passes this test, "long" with a null
    // stop does not, and the target is optional in both cases.
    if (entry == "long" || entry == "short") {
        if (body.value("stopPrice", json()).is_null())
            issues.push_back({"stopPrice", "Une entrée demande un stop."});
    }
    if (!issues.empty()) throw http::HttpError(422, "Décision invalide.", issues);
    return {{"entry", entry},
            {"stopPrice", body["stopPrice"]},
            {"targetPrice", body["targetPrice"]},
            {"exitLong", body["exitLong"]},
            {"exitShort", body["exitShort"]},
            {"rulesCited", cited},
            {"justification", just}};
}

// Keeps a trial blind. Until the reveal, the date, the reason the moment was chosen and the AI's
// decisions are left out, and the label gives only the situation's number. A new field that would
// give any of this away belongs in the revealed block.
json situationJson(const json& s, bool revealed) {
    json out{{"number", s["number"]},
             {"market", s["market"]},
             {"atLabel", revealed ? s["atLabel"]
                                  : json("Situation " + std::to_string(s["number"].get<int>()) +
                                         ", date cachée")},
             {"price", s["price"]},
             {"trader", s["trader"]}};
    if (revealed) {
        out["at"] = s["at"];
        out["kind"] = s["kind"];
        out["ai"] = s["ai"];
        out["result"] = s["result"];
        out["explanation"] = s["explanation"];
        out["exampleAdded"] = s["exampleAdded"];
    }
    return out;
}

struct TrialRow {
    // The field order matters, because trialRow and startTrial fill this struct by position.
    std::string id, profileId, fingerprint;
    int version = 0;
    std::int64_t createdAt = 0;
    bool revealed = false;
    // One JSON document with the content copied at the start, the situations with both sides'
    // answers, the AI's duration and failures, and the score. saveTrial writes it back whole.
    json state;
};

// Matches on the trial and the profile together, so a trial id from another profile is not found
// even for the same owner.
std::optional<TrialRow> trialRow(Database& db, const std::string& profile, const std::string& id) {
    Statement q(db,
                "SELECT id, profile_id, version, fingerprint, created_at, revealed, state FROM "
                "profile_trials "
                "WHERE id = ? AND profile_id = ?");
    q.bind(1, id);
    q.bind(2, profile);
    if (!q.executeStep()) return std::nullopt;
    // The members are filled in the struct's order, not the query's: the fingerprint is column 3
    // and is read before the version in column 2.
    return TrialRow{q.getColumn(0).getString(),
                    q.getColumn(1).getString(),
                    q.getColumn(3).getString(),
                    q.getColumn(2).getInt(),
                    q.getColumn(4).getInt64(),
                    q.getColumn(5).getInt() != 0,
                    json::parse(q.getColumn(6).getString())};
}

// Checks the owner, then that the trial belongs to that profile, and gives a 404 if either fails.
TrialRow mustTrial(Database& db, const std::string& user, const std::string& profile,
                   const std::string& id) {
    ownProfile(db, user, profile);
    auto t = trialRow(db, profile, id);
    if (!t) throw http::HttpError(404, texts::unknownTrial);
    return *t;
}

// Builds the reply for a trial at any stage. Before the reveal, the AI's count and duration read 0
// and the score is null, so the reply does not show how the AI answered.
json trialJson(const TrialRow& t) {
    const auto& s = t.state;
    int traderAnswered = 0, aiAnswered = 0;
    json situations = json::array();
    for (const auto& x : s["situations"]) {
        // trader is null until answer stores a checked decision, which makes this the count of
        // situations answered so far.
        if (!x["trader"].is_null()) ++traderAnswered;
        if (!x["ai"].empty()) aiAnswered += static_cast<int>(x["ai"].size());
        situations.push_back(situationJson(x, t.revealed));
    }
    // Taken from the stored situations and not from kTrialSize, so a trial stored with another
    // size still counts correctly.
    const int size = static_cast<int>(s["situations"].size());
    // One decision per model and situation: 8 situations with three models would expect 24.
    const int expected = size * static_cast<int>(kDecisionModels.size());
    return {{"trialId", t.id},
            {"profileId", t.profileId},
            {"version", t.version},
            {"fingerprint", t.fingerprint},
            {"createdAt", t.createdAt},
            {"size", size},
            {"traderAnswered", traderAnswered},
            {"traderDone", traderAnswered == size},
            {"aiAnswered", t.revealed ? aiAnswered : 0},
            {"aiExpected", expected},
            {"aiDone", t.revealed},
            {"aiRunning", false},
            {"aiFailures", s["aiFailures"]},
            {"lastAiError", s["lastAiError"]},
            {"aiCostUsd", 0},
            {"aiDurationMs", t.revealed ? s["aiDurationMs"] : json(0)},
            {"revealed", t.revealed},
            {"content", s["content"]},
            {"situations", situations},
            {"score", t.revealed ? s["score"] : json(nullptr)}};
}

// Writes back the two things that change after the start, the state and the revealed flag. It
// checks neither owner nor stage, which the callers do through mustTrial and their own tests.
void saveTrial(Database& db, const TrialRow& t) {
    Statement q(db, "UPDATE profile_trials SET state = ?, revealed = ? WHERE id = ?");
    q.bind(1, t.state.dump());
    q.bind(2, t.revealed ? 1 : 0);
    q.bind(3, t.id);
    q.exec();
}

// Totals the situations of a finished trial. Each must already have a trader's answer and a
// result, which is why runTrial calls this after its loop. If the trader chose long 3 times and
// the AI's majority agreed twice, byCase.long holds 3 situations and 2 agreements.
json score(const json& situations) {
    json byCase = json::object();
    // The three sides are created up front, so a side the trader never chose is reported with
    // zeros.
    for (const char* c : {"long", "short", "none"})
        byCase[c] = {{"situations", 0}, {"agreements", 0}};
    int agreements = 0, consistent = 0, refused = 0;
    for (const auto& s : situations) {
        const auto side = s["trader"]["entry"].get<std::string>();
        byCase[side]["situations"] = byCase[side]["situations"].get<int>() + 1;
        if (s["result"]["agrees"].get<bool>()) {
            ++agreements;
            byCase[side]["agreements"] = byCase[side]["agreements"].get<int>() + 1;
        }
        if (s["result"]["consistent"].get<bool>()) ++consistent;
        // Counts situations, not refusals: one where two models were refused adds 1.
        if (std::any_of(s["ai"].begin(), s["ai"].end(),
                        [](const json& a) { return !a["refusals"].empty(); }))
            ++refused;
    }
    return {{"situations", situations.size()},
            {"agreements", agreements},
            {"consistent", consistent},
            {"refused", refused},
            {"byCase", byCase}};
}

// --- backtests -------------------------------------------------------------------------------

struct BacktestRow {
    // boot names the service instance in charge of the run. step picks up only rows carrying its
    // own.
    std::string id, profileId, user, fingerprint, status, lastError, boot;
    int version = 0, days = 0, passes = 0;
    std::int64_t createdAt = 0, startMs = 0, endMs = 0, expected = 0;
    std::optional<std::int64_t> finishedAt;
    bool triggers = false;
    // content is the copy made at the start, so editing the draft does not change a run in
    // progress. reports is an object once the run is done and not one before that, which is what
    // fullJson tests.
    json content, reports;
};

// Reads a backtest by id alone, as the worker needs. Requests go through mustBacktest, which adds
// the owner and profile checks.
std::optional<BacktestRow> backtestRow(Database& db, const std::string& id) {
    Statement q(db,
                "SELECT id, profile_id, user_id, fingerprint, status, last_error, boot, version, "
                "days, passes, "
                "created_at, start_ms, end_ms, expected, finished_at, triggers, content, reports "
                "FROM profile_backtests WHERE id = ?");
    q.bind(1, id);
    if (!q.executeStep()) return std::nullopt;
    BacktestRow b;
    b.id = q.getColumn(0).getString();
    b.profileId = q.getColumn(1).getString();
    b.user = q.getColumn(2).getString();
    b.fingerprint = q.getColumn(3).getString();
    b.status = q.getColumn(4).getString();
    b.lastError = q.getColumn(5).getString();
    b.boot = q.getColumn(6).getString();
    b.version = q.getColumn(7).getInt();
    b.days = q.getColumn(8).getInt();
    b.passes = q.getColumn(9).getInt();
    b.createdAt = q.getColumn(10).getInt64();
    b.startMs = q.getColumn(11).getInt64();
    b.endMs = q.getColumn(12).getInt64();
    b.expected = q.getColumn(13).getInt64();
    if (!q.getColumn(14).isNull()) b.finishedAt = q.getColumn(14).getInt64();
    b.triggers = q.getColumn(15).getInt() != 0;
    b.content = json::parse(q.getColumn(16).getString());
    // NULL until the last batch writes the reports. An empty array stands in for it, so is_object
    // is false for an unfinished run.
    b.reports = q.getColumn(17).isNull() ? json::array() : json::parse(q.getColumn(17).getString());
    return b;
}

// After the owner check, a backtest that exists under another profile is reported as unknown, just
// like an absent one.
BacktestRow mustBacktest(Database& db, const std::string& user, const std::string& profile,
                         const std::string& id) {
    ownProfile(db, user, profile);
    auto b = backtestRow(db, id);
    if (!b || b->profileId != profile) throw http::HttpError(404, texts::unknownBacktest);
    return *b;
}

json summaryJson(const BacktestRow& b) {
    return {{"backtestId", b.id},
            {"profileId", b.profileId},
            {"version", b.version},
            {"fingerprint", b.fingerprint},
            {"createdAt", b.createdAt},
            {"startMs", b.startMs},
            {"endMs", b.endMs},
            {"days", b.days},
            {"passes", b.passes},
            {"status", b.status},
            {"running", b.status == "running"}};
}

struct Counts {
    // obtained counts every stored decision, including those with an error, and failed is the part
    // of it that has one.
    std::int64_t obtained = 0, failed = 0, duration = 0;
};
Counts decisionCounts(Database& db, const std::string& id) {
    // The comparison yields 0 or 1 per row, so its sum is the number of failures. With no rows,
    // SUM gives NULL where COUNT gives 0, hence the COALESCE here and the null test below.
    Statement q(db,
                "SELECT COUNT(*), SUM(error <> ''), COALESCE(SUM(duration_ms), 0) FROM "
                "profile_decisions WHERE backtest_id = ?");
    q.bind(1, id);
    q.executeStep();
    return {q.getColumn(0).getInt64(), q.getColumn(1).isNull() ? 0 : q.getColumn(1).getInt64(),
            q.getColumn(2).getInt64()};
}

// Extends the summary with the copied content, the progress and the reports. During a run the
// counts come straight from the stored decisions, so obtained grows towards expectedUpFront while
// passReports stays empty.
json fullJson(Database& db, const BacktestRow& b) {
    auto out = summaryJson(b);
    const auto c = decisionCounts(db, b.id);
    json models = json::array();
    // Pass p is decided by one model, number p in the list counted from zero. step uses the same
    // mapping, so the two must stay in line, and the number of passes cannot exceed the number of
    // models.
    for (int p = 0; p < b.passes; ++p)
        models.push_back(kDecisionModels[static_cast<std::size_t>(p)]);
    // Agreement is measured across three passes, so a run with a single pass reports null.
    json consistency = nullptr;
    if (b.status == "done" && b.passes == 3 && b.reports.is_object())
        consistency = b.reports["consistency"];
    // update merges these keys into the summary and would replace any that share a name.
    out.update(
        json{{"content", b.content},
             {"startLabel", utcLabel(b.startMs)},
             {"endLabel", utcLabel(b.endMs)},
             {"finishedAt", optional(b.finishedAt)},
             {"lastError", b.lastError},
             {"obtained", c.obtained},
             {"failed", c.failed},
             {"expectedUpFront", b.expected},
             {"triggers", b.triggers},
             {"costUsd", 0},
             {"aiDurationMs", c.duration},
             {"models", models},
             {"settings", {{"capital", "10000"}, {"feeRate", "0.00045"}, {"slippage", "0.0005"}}},
             {"passReports", b.reports.is_object() ? b.reports["passes"] : json::array()},
             {"consistency", consistency}});
    return out;
}

struct Instant {
    std::string market;
    std::int64_t at;
};

// The instants a backtest asks the AI about: each decision interval of the period and market,
// or, with validated triggers, those where one holds.
std::vector<Instant> instantsOf(const json& content, std::int64_t start, std::int64_t end,
                                const std::map<std::string, Histories>& h,
                                int* triggered = nullptr) {
    const auto step = intervalMs(content["frame"]["decisionInterval"].get<std::string>());
    const bool useTriggers = hasValidatedTriggers(content);
    std::vector<Instant> out;
    int count = 0;
    // Starts at the first multiple of the interval strictly after start and includes end. With a 4
    // hour interval and a start at 13:00, the first instant is 16:00, and one day gives six per
    // market. Times are the outer loop, so the list comes out in time order, which passReport
    // depends on.
    for (std::int64_t t = (start / step + 1) * step; t <= end; t += step)
        for (const auto& m : content["frame"]["markets"]) {
            const auto coin = m.get<std::string>();
            bool hit = false;
            if (useTriggers)
                for (const auto& tr : content["guide"]["triggers"])
                    if (tr["status"] == "validated" && triggerHolds(tr, h.at(coin), t)) hit = true;
            // An instant counts once however many triggers hold. Without validated triggers
            // nothing is tested and the count stays 0, although every instant is then returned.
            if (hit) ++count;
            if (!useTriggers || hit) out.push_back({coin, t});
        }
    if (triggered) *triggered = count;
    return out;
}

// Loads the price histories for each market of the frame, keyed by coin. The period should be the
// one later given to instantsOf and passReport, which look markets up with at and throw if one is
// absent. A coin that the directory does not know gives a 422.
std::map<std::string, Histories> historiesOf(const json& content, std::int64_t start,
                                             std::int64_t end) {
    std::map<std::string, Histories> out;
    for (const auto& m : content["frame"]["markets"])
        out.emplace(m.get<std::string>(),
                    histories(marketSpec(m.get<std::string>()), content, start, end));
    return out;
}

struct Position {
    std::string side;
    // fees holds the entry fee until close adds the exit fee. funding is signed from the holder's
    // side, positive when received. The stop stays where the opening decision put it.
    double entry = 0, size = 0, stop = 0, fees = 0, funding = 0;
    // Empty when the decision gave no target. The position then ends by its stop, an AI exit or
    // the end of the period.
    std::optional<double> target;
    std::int64_t openedAt = 0;
    json rules, justification;
};

// Replays one pass as a simulated account. At each instant it first settles any stop or target met
// since the last look, then lets the stored decision close the position, then may open a new one.
// Equity, open positions and the daily limit carry over from one instant to the next, so the
// instants must be in time order. got holds this pass's decisions by market and time.
json passReport(int number, const json& content, const std::map<std::string, Histories>& h,
                const std::vector<Instant>& instants,
                const std::map<std::pair<std::string, std::int64_t>, json>& got, std::int64_t start,
                std::int64_t end, int skippedByTriggers) {
    const auto& f = content["frame"];
    const auto di = f["decisionInterval"].get<std::string>();
    // The frame stores percentages, so 1 becomes 0.01 here.
    const double risk = f["riskPerTradePct"].get<double>() / 100,
                 leverage = f["maxLeverage"].get<double>();
    const int maxOpen = f["maxOpenPositions"].get<int>();
    const double maxDayLoss = f["maxDailyLossPct"].get<double>() / 100;
    const bool funding = content["guide"]["useFunding"].get<bool>();
    // Equity, peak and drawdown move only when a trade closes. A loss on a position still open
    // does not show in them until then.
    double equity = kCapital, peak = kCapital, maxDd = 0, gross = 0, fees = 0, fundingSum = 0;
    int wins = 0, losses = 0, asked = 0, missing = 0;
    std::map<std::string, Position> open;
    // For each market, the last instant examined. The next look starts after it, so a candle is
    // not tested or charged funding twice for one position.
    std::map<std::string, std::int64_t> last;
    json trades = json::array(), refused = json::array(), equityLine = json::array();
    std::map<std::string, int> skipped;
    // Instants dropped before the AI was asked are reported beside the entries skipped by the
    // limits below.
    if (skippedByTriggers > 0) skipped["aucun déclencheur rempli"] = skippedByTriggers;
    // A number followed by a string becomes a two-element JSON array, here the time and the
    // equity. Later points are added by close.
    equityLine.push_back({start, money(equity)});
    // No instant of a real period falls on day -1, so the first one always sets the day and its
    // starting equity.
    std::int64_t day = -1;
    double dayStart = equity;
    // Settles a position at a price and records the trade. A long of 2 bought at 100 and closed at
    // 110 gains 20 gross. It pays 0.09 to enter and 0.099 to leave, so without funding it nets
    // 19.811.
    const auto close = [&](const std::string& market, double price, std::int64_t at,
                           const char* reason) {
        auto& p = open.at(market);
        const auto& m = marketSpec(market);
        const double dir = p.side == "long" ? 1 : -1;
        const double g = dir * (price - p.entry) * p.size;
        // The exit fee is taken on the value at the exit price, then added to the entry fee stored
        // at the opening.
        const double fee = p.fees + std::abs(price * p.size) * kFeeRate;
        const double net = g - fee + p.funding;
        // Funding is already signed, so it is added. A net of exactly zero counts as a loss in the
        // tally below.
        equity += net;
        gross += g;
        fees += fee;
        fundingSum += p.funding;
        (net > 0 ? wins : losses)++;
        // The peak is raised first, so a new high gives a drawdown of 0 and not a negative one.
        // Equity going from 10000 to 10500 and then 9975 gives 525 / 10500, which is 5%.
        peak = std::max(peak, equity);
        maxDd = std::max(maxDd, (peak - equity) / peak);
        // Reported prices are rounded to the market's own number of decimals. The profit above
        // uses the unrounded values.
        const double scale = std::pow(10.0, m.priceDecimals);
        const auto px = [&](double v) {
            return decimal::Decimal(std::llround(v * scale), m.priceDecimals).text();
        };
        trades.push_back(
            {{"market", market},
             {"side", p.side},
             {"openedAt", p.openedAt},
             {"openedLabel", utcLabel(p.openedAt)},
             {"entryPrice", px(p.entry)},
             {"size", decimal::Decimal(std::llround(p.size * 1e6), 6).trimmed().text()},
             {"stop", px(p.stop)},
             {"target", p.target ? json(px(*p.target)) : json(nullptr)},
             {"closedAt", at},
             {"closedLabel", utcLabel(at)},
             {"exitPrice", px(price)},
             {"exitReason", reason},
             {"grossUsd", money(g)},
             {"feesUsd", money(fee)},
             {"fundingUsd", money(p.funding)},
             {"netUsd", money(net)},
             {"rulesCited", p.rules},
             {"justification", p.justification}});
        equityLine.push_back({at, money(equity)});
        // Comes last because p refers to the entry being removed. After close returns, the caller
        // must not touch its own reference to the position either.
        open.erase(market);
    };
    for (const auto& ins : instants) {
        const auto& hist = h.at(ins.market).at(di);
        // Days are counted from the epoch in UTC. The starting equity is taken before stops are
        // settled below, so a stop hit overnight counts against the new day's limit.
        if (ins.at / kDay != day) {
            day = ins.at / kDay;
            dayStart = equity;
        }
        // What the open position met since the last look: its stop first, then its target.
        if (open.count(ins.market)) {
            auto& p = open.at(ins.market);
            // Walks the candles after the one indexAt gives for the last look, up to the one it
            // gives for now. If it gave -1 for the last look, the walk starts at candle 0.
            const std::int64_t from = last.count(ins.market) ? last[ins.market] : p.openedAt;
            for (long i = hist.indexAt(from) + 1; i >= 0 && i <= hist.indexAt(ins.at); ++i) {
                const auto& m = marketSpec(ins.market);
                // Charges each full hour that falls inside the candle, its start included and its
                // end excluded. A 4 hour candle opening at 08:00 is charged for 8, 9, 10 and 11,
                // and a 15 minute one opening at 10:15 for none. This runs before the stop test,
                // so the candle that ends a position still bears its funding.
                if (funding)
                    for (std::int64_t hr = (hist.candles[i].t + kHour - 1) / kHour * kHour;
                         hr < hist.candles[i].t + hist.ms; hr += kHour) {
                        const auto rate = market::fundingRate(m, hr);
                        const double r =
                            static_cast<double>(rate.units()) / std::pow(10.0, rate.scale());
                        // With a positive rate a long pays and a short receives, on the value at
                        // entry. A rate of 0.0001 on a 5000 dollar long takes 0.50.
                        p.funding -= (p.side == "long" ? 1 : -1) * r * p.entry * p.size;
                    }
                const bool isLong = p.side == "long";
                // A candle does not tell which price came first, so when it touches both levels
                // the trade is booked as stopped. The fill is exactly the stop price, dated at the
                // candle's end. The loop must then break, because the position no longer exists.
                if (isLong ? hist.low[i] <= p.stop : hist.high[i] >= p.stop) {
                    close(ins.market, p.stop, hist.candles[i].t + hist.ms, "stop");
                    break;
                }
                if (p.target && (isLong ? hist.high[i] >= *p.target : hist.low[i] <= *p.target)) {
                    close(ins.market, *p.target, hist.candles[i].t + hist.ms, "target");
                    break;
                }
            }
        }
        // Set before any of the early exits below, so an instant with no decision still moves the
        // window forward.
        last[ins.market] = ins.at;
        const auto it = got.find({ins.market, ins.at});
        // No stored row and a null decision are treated alike. Either one makes the report
        // incomplete, but the stops above were still applied.
        if (it == got.end() || it->second["decision"].is_null()) {
            ++missing;
            continue;
        }
        ++asked;
        const auto& d = it->second["decision"];
        const long i = hist.indexAt(ins.at);
        if (i < 0) continue;
        const double price = hist.close[i];
        // A market holds one position at a time, and an exit flag counts only for the side that is
        // held. When the AI closes, the code goes on, so the same decision can open a new position
        // at once. When it does not, any entry it proposes is ignored.
        if (open.count(ins.market)) {
            const auto& p = open.at(ins.market);
            if ((p.side == "long" && d["exitLong"].get<bool>()) ||
                (p.side == "short" && d["exitShort"].get<bool>()))
                close(ins.market, price, ins.at, "ai");
            else
                continue;
        }
        // A refusal blocks only the entry. An exit asked for by the same decision was carried out
        // just above.
        if (!it->second["refusals"].empty()) {
            refused.push_back(
                {{"market", ins.market}, {"at", ins.at}, {"reasons", it->second["refusals"]}});
            continue;
        }
        const auto side = it->second["effectiveEntry"].get<std::string>();
        if (side == "none") continue;
        // Counts positions across all markets. The limit blocks new entries and closes nothing.
        if (static_cast<int>(open.size()) >= maxOpen) {
            ++skipped["trop de positions ouvertes"];
            continue;
        }
        // With a 3% limit and 10000 at the start of the day, entries stop once equity is 9700 or
        // less. Open positions keep running under their own stops.
        if (equity <= dayStart * (1 - maxDayLoss)) {
            ++skipped["perte du jour atteinte"];
            continue;
        }
        // Slippage works against the trader on either side: at a price of 100, a long enters at
        // 100.05 and a short at 99.95.
        const double entry = price * (side == "long" ? 1 + kSlippage : 1 - kSlippage);
        const double stop = d["stopPrice"].get<double>();
        // Tested against the price after slippage. Equality is refused too, since the size below
        // divides by the distance between entry and stop.
        if ((side == "long" && stop >= entry) || (side == "short" && stop <= entry)) {
            refused.push_back({{"market", ins.market},
                               {"at", ins.at},
                               {"reasons", {"Stop du mauvais côté du prix d'entrée."}}});
            continue;
        }
        // Sized so that reaching the stop loses the chosen share of equity, before fees. With
        // 10000, 1% at risk, an entry at 100 and a stop at 98, the size is 100 / 2 = 50 units.
        double size = equity * risk / std::abs(entry - stop);
        // A close stop would give a huge size, so the position's value is capped at equity times
        // leverage. With a stop at 99.9 the risk rule asks for 1000 units, and a leverage of 3
        // cuts that to 300. The cap applies to each position separately.
        size = std::min(size, equity * leverage / entry);
        Position p;
        p.side = side;
        p.entry = entry;
        p.size = size;
        p.stop = stop;
        if (!d["targetPrice"].is_null()) p.target = d["targetPrice"].get<double>();
        // Kept on the position and not taken from equity yet. close deducts both fees together.
        p.fees = entry * size * kFeeRate;
        p.openedAt = ins.at;
        p.rules = d["rulesCited"];
        p.justification = d["justification"];
        open.emplace(ins.market, std::move(p));
    }
    // The names are copied first, because close erases from open and would invalidate an iterator
    // over it.
    for (const auto& m : std::vector<std::string>([&] {
             std::vector<std::string> k;
             for (const auto& [name, _] : open) k.push_back(name);
             return k;
         }())) {
        const auto& hist = h.at(m).at(di);
        const long i = hist.indexAt(end);
        // Whatever is still open is sold at the close of the last candle, so the final equity
        // contains no unrealised part.
        close(m, hist.close[i], end, "end");
    }
    json skippedJson = json::object();
    for (const auto& [k, v] : skipped) skippedJson[k] = v;
    const double net = equity - kCapital;
    // The percentage is scaled by 10000 and written with two decimals: a net of 123.45 on 10000
    // gives 123 after rounding, shown as 1.23. A pass is complete only when no instant lacked a
    // decision.
    return {{"number", number},
            {"netUsd", money(net)},
            {"netPct", decimal::Decimal(std::llround(net / kCapital * 10000), 2).text()},
            {"grossUsd", money(gross)},
            {"feesUsd", money(fees)},
            {"fundingUsd", money(fundingSum)},
            {"maxDrawdownPct", decimal::Decimal(std::llround(maxDd * 10000), 2).text()},
            {"tradeCount", trades.size()},
            {"wins", wins},
            {"losses", losses},
            {"asked", asked},
            {"missing", missing},
            {"refused", refused},
            {"skipped", skippedJson},
            {"trades", trades},
            {"equity", equityLine},
            {"capital", money(kCapital)},
            {"complete", missing == 0}};
}

}  // namespace

// Chooses between the singular and plural French message. aiStep calls it only when at least one
// question is pending.
std::string questionsPendingText(int pending) {
    if (pending <= 1)
        return "Réponds d'abord à la question de l'IA, ou supprime celles qui ne servent pas : "
               "elle relira tes "
               "réponses avant d'en poser d'autres.";
    return "Réponds d'abord aux " + std::to_string(pending) +
           " questions de l'IA, ou supprime celles qui ne servent pas : elle relira tes réponses "
           "avant d'en poser "
           "d'autres.";
}

struct ProfileService::Job {
    // Held by step for its whole batch, so two calls cannot work on the same run at the same time.
    // It guards the fields below, while jobsMutex_ guards the map of jobs.
    std::mutex mutex;
    // True once histories, instants and done are loaded. This progress lives in memory only and
    // can be rebuilt from the stored run.
    bool ready = false;
    std::map<std::string, Histories> histories;
    std::vector<Instant> instants;
    int triggered = 0;
    // What is already decided, read once when the job starts (a resumed run asks only for the
    // rest), then kept as the decisions commit.
    std::set<std::tuple<int, std::string, std::int64_t>> done;
    // Counts through the passes one after another. With 10 instants, 23 is the fourth instant of
    // pass 3: 23 / 10 + 1 gives the pass, and 23 % 10 the index.
    std::size_t cursor = 0;
};

// Each service object draws its own boot id. Runs it starts or resumes are stamped with it, which
// tells them apart from those left by an earlier process.
ProfileService::ProfileService(store::Store& store, const clock::Clock& clock)
    : store_(store), clock_(clock), boot_(randomId("boot_")) {}

json ProfileService::list(const std::string& user) {
    return store_.read([&](Database& db) {
        // Joins each profile to its highest version only, so there is one row per profile and the
        // status, date and name are those of the latest version. The most recently changed comes
        // first, and the id settles ties.
        Statement q(
            db,
            "SELECT p.id, v.version, v.status, v.updated_at, v.content, "
            "(SELECT COUNT(*) FROM profile_versions c WHERE c.profile_id = p.id) "
            "FROM profiles p JOIN profile_versions v ON v.profile_id = p.id AND v.version = "
            "(SELECT MAX(version) FROM profile_versions x WHERE x.profile_id = p.id) "
            "WHERE p.user_id = ? ORDER BY v.updated_at DESC, p.id");
        q.bind(1, user);
        json out = json::array();
        while (q.executeStep()) {
            const auto content = json::parse(q.getColumn(4).getString());
            out.push_back(
                {{"id", q.getColumn(0).getString()},
                 {"name", content.value("name", json("")).is_string() ? content["name"] : json("")},
                 {"latestVersion", q.getColumn(1).getInt()},
                 {"status", q.getColumn(2).getString()},
                 {"updatedAt", q.getColumn(3).getInt64()},
                 {"versionCount", q.getColumn(5).getInt()}});
        }
        return json{{"profiles", out}};
    });
}

// Starts a profile from a template, whose content becomes version 1 as a draft. An unknown
// template is refused before anything is written.
json ProfileService::create(const std::string& user, const std::string& templateId) {
    const Template* t = nullptr;
    for (const auto& x : templates())
        if (x.id == templateId) t = &x;
    if (!t)
        throw http::HttpError(422, "Ce modèle de profil n'existe pas.",
                              {{"template", "Modèle inconnu."}});
    const auto id = randomId("pf_");
    const auto now = clock_.nowMs();
    return store_.write([&](Database& db) {
        Statement q(db, "INSERT INTO profiles (id, user_id, created_at) VALUES (?, ?, ?)");
        q.bind(1, id);
        q.bind(2, user);
        q.bind(3, now);
        q.exec();
        // Inserted in the same write as the profile row. newVersion depends on this, since it
        // reads the latest version without expecting there to be none.
        VersionRow r;
        r.version = 1;
        r.createdAt = r.updatedAt = now;
        r.content = t->content;
        insertVersion(db, id, r);
        return detailIn(db, id, *versionRow(db, id, 1));
    });
}

json ProfileService::read(const std::string& user, const std::string& id, int v) {
    return store_.read(
        [&](Database& db) { return detailIn(db, id, mustVersion(db, user, id, v)); });
}

// Replaces the content and note of a draft. The content is validated before the write begins, but
// the lock is tested inside it on a fresh row, so the check and the update look at the same state.
json ProfileService::save(const std::string& user, const std::string& id, int v,
                          const json& content, const std::string& note) {
    // A UTF-8 character takes at most 4 bytes, so a note above four times the limit in bytes is
    // too long without counting. Only shorter notes have their characters counted.
    if (note.size() > 4 * kMaxChangeNoteChars || rules::codePoints(note) > kMaxChangeNoteChars)
        throw http::HttpError(422, "La note de version est trop longue.",
                              {{"changeNote", "Au plus 500 caractères."}});
    const auto issues = validateContent(content);
    if (!issues.empty())
        throw http::HttpError(422, "Certains champs du profil sont à corriger.", prefixed(issues));
    const auto now = clock_.nowMs();
    return store_.write([&](Database& db) {
        const auto r = mustVersion(db, user, id, v);
        if (r.status == "locked") throw http::HttpError(409, texts::locked);
        updateContent(db, id, v, content, note, now);
        return detailIn(db, id, *versionRow(db, id, v));
    });
}

// Runs one AI step on a stored draft and merges in what it adds. The steps have an order:
// questions and rules wait until no question is pending, and triggers need at least one validated
// entry rule. A locked or invalid version is refused before any of that.
json ProfileService::aiStep(const std::string& user, const std::string& id, int v,
                            const std::string& task) {
    if (task != "questions" && task != "rules" && task != "triggers")
        throw http::HttpError(404, "Cette étape de l'IA n'existe pas.");
    // The steady clock measures the duration, as the wall clock may be adjusted meanwhile. The
    // service's own clock supplies the dates that are stored.
    const auto started = std::chrono::steady_clock::now();
    const auto now = clock_.nowMs();
    return store_.write([&](Database& db) {
        const auto r = mustVersion(db, user, id, v);
        if (r.status == "locked") throw http::HttpError(409, texts::lockedAi);
        if (!validateContent(r.content).empty()) throw http::HttpError(409, texts::fieldIssues);
        const int pending = pendingQuestions(r.content);
        if (task == "questions" && pending > 0)
            throw http::HttpError(409, questionsPendingText(pending));
        if (task == "rules" && pending > 0) throw http::HttpError(409, texts::rulesPending);
        if (task == "triggers" && validatedEntryRules(r.content) == 0)
            throw http::HttpError(409, texts::noEntryRule);
        const auto step = runStep(task, r.content);
        const auto duration = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now() - started)
                                  .count();
        // When the step adds nothing, the content and its date stay untouched, so the version does
        // not move up in the list. The call is counted all the same.
        if (step.added > 0) updateContent(db, id, v, step.content, r.changeNote, now);
        countCall(db, user, id, task, kStepModel, step.inputTokens, step.outputTokens, duration,
                  now, false);
        auto out = detailIn(db, id, *versionRow(db, id, v));
        // The reply has a counter for each task, and only the one that ran can be above zero.
        const bool q = task == "questions", ru = task == "rules", tr = task == "triggers";
        out["ai"] = {
            {"task", task},
            {"addedQuestions", q ? step.added : 0},
            {"addedRules", ru ? step.added : 0},
            {"addedTriggers", tr ? step.added : 0},
            {"returnedQuestions", q ? step.returned : 0},
            {"returnedRules", ru ? step.returned : 0},
            {"returnedTriggers", tr ? step.returned : 0},
            {"untranslatable", step.untranslatable},
            {"model", kStepModel},
            {"usage",
             {{"inputTokens", step.inputTokens},
              {"cachedTokens", 0},
              {"outputTokens", step.outputTokens},
              {"thoughtTokens", 0}}},
            {"costUsd", 0},
            {"durationMs", duration},
            {"sent", {{"instructions", step.instructions}, {"profile", step.sentProfile}}}};
        return out;
    });
}

// Freezes a version once every readiness check passes. The checks run on the stored content inside
// the write, so they cover exactly what is being locked.
json ProfileService::lock(const std::string& user, const std::string& id, int v) {
    const auto now = clock_.nowMs();
    return store_.write([&](Database& db) {
        const auto r = mustVersion(db, user, id, v);
        if (r.status == "locked") throw http::HttpError(409, "Cette version est déjà verrouillée.");
        const auto fp = contentFingerprint(r.content);
        const auto checks =
            readiness(r.content, validateContent(r.content).empty(), contentBacktested(db, id, fp));
        // Reports every failing check at once, under the path "readiness." followed by its id.
        if (!allOk(checks)) {
            std::vector<http::Issue> failing;
            for (const auto& c : checks)
                if (!c.ok) failing.push_back({"readiness." + c.id, c.label});
            throw http::HttpError(409, texts::notReady, failing);
        }
        // Stores the fingerprint computed above with the lock. From here save, aiStep and
        // makeExample refuse this version, and changes continue through newVersion.
        Statement q(db,
                    "UPDATE profile_versions SET status = 'locked', locked_at = ?, fingerprint = "
                    "?, updated_at = ? "
                    "WHERE profile_id = ? AND version = ?");
        q.bind(1, now);
        q.bind(2, fp);
        q.bind(3, now);
        q.bind(4, id);
        q.bind(5, v);
        q.exec();
        return detailIn(db, id, *versionRow(db, id, v));
    });
}

// Opens a draft from the latest version, which must be locked. This means a profile has at most
// one draft, and it is always the highest version.
json ProfileService::newVersion(const std::string& user, const std::string& id) {
    const auto now = clock_.nowMs();
    return store_.write([&](Database& db) {
        ownProfile(db, user, id);
        const int latest = latestVersion(db, id);
        const auto r = *versionRow(db, id, latest);
        if (r.status != "locked")
            throw http::HttpError(
                409, "La dernière version n'est pas verrouillée : modifie-la directement.");
        // Content and origin carry over, while the change note starts empty. insertVersion makes
        // it a draft without a fingerprint.
        VersionRow next;
        next.version = latest + 1;
        next.createdAt = next.updatedAt = now;
        next.basedOn = latest;
        next.content = r.content;
        insertVersion(db, id, next);
        return detailIn(db, id, *versionRow(db, id, next.version));
    });
}

// Checks content sent by the client without saving it. Unlike save, it returns issues as data and
// does not throw a 422, so an editor can show them while the user types.
json ProfileService::validate(const std::string& user, const json& content) {
    const auto issues = validateContent(content);
    json issuesJson = json::array();
    for (const auto& i : prefixed(issues))
        issuesJson.push_back({{"path", i.path}, {"message", i.message}});
    // With issues, the other keys stay in the reply as null or empty. The functions that would
    // fill them are called only on valid content.
    if (!issues.empty())
        return {{"issues", issuesJson},   {"readiness", nullptr},           {"aiView", nullptr},
                {"fingerprint", nullptr}, {"triggerTexts", json::object()}, {"triggers", nullptr}};
    const auto fp = contentFingerprint(content);
    // Backtested by this user, whichever profile holds that content.
    const bool done = store_.read([&](Database& db) {
        Statement q(db,
                    "SELECT 1 FROM profile_backtests WHERE user_id = ? AND fingerprint = ? AND "
                    "status = 'done' LIMIT 1");
        q.bind(1, user);
        q.bind(2, fp);
        return q.executeStep();
    });
    const auto view = aiView(content);
    return {
        {"issues", issuesJson},
        {"readiness", checksJson(readiness(content, true, done))},
        {"aiView",
         {{"text", view.text},
          {"validatedRules", view.validatedRules},
          {"excludedRules", view.excludedRules}}},
        {"fingerprint", fp},
        {"triggerTexts", triggerTexts(content)},
        {"triggers",
         {{"apply", hasValidatedTriggers(content)}, {"uncoveredRules", uncoveredRules(content)}}}};
}

// Shows what a market looks like for the given content right now. Nothing is read from or written
// to the profile tables.
json ProfileService::snapshot(const json& content, const std::string& market) {
    const auto issues = validateContent(content);
    if (!issues.empty())
        throw http::HttpError(422, "Certains champs du profil sont à corriger.", prefixed(issues));
    const auto& m = marketSpec(market);
    // Rounded down to the minute: 10:07:42 becomes 10:07:00.
    const auto now = clock_.nowMs() / 60'000 * 60'000;
    // 120 * kDay / 24 is 120 hours, so the period starts five days back.
    const auto h = histories(m, content, now - 120 * kDay / 24, now);
    // The namespace is needed: the bare name would find this method and not the free function.
    return profiles::snapshot(m, content, h, now);
}

// --- trials ----------------------------------------------------------------------------------

json ProfileService::trials(const std::string& user, const std::string& id, int v) {
    return store_.read([&](Database& db) {
        const auto r = mustVersion(db, user, id, v);
        const auto fp = contentFingerprint(r.content);
        Statement q(db,
                    "SELECT id FROM profile_trials WHERE profile_id = ? AND version = ? ORDER BY "
                    "created_at DESC, id");
        q.bind(1, id);
        q.bind(2, v);
        json list = json::array(), current = nullptr;
        while (q.executeStep()) {
            const auto t = *trialRow(db, id, q.getColumn(0).getString());
            // Compares with the fingerprint of the content as it is now, not as it was at the
            // trial. Editing a draft can therefore leave its earlier trials no longer current.
            const bool isCurrent = t.fingerprint == fp;
            // Rows come newest first, so the first match is the latest trial of the present
            // content. Only that one is returned in full.
            if (isCurrent && current.is_null()) current = trialJson(t);
            const auto& s = t.state;
            list.push_back({{"trialId", t.id},
                            {"version", t.version},
                            {"fingerprint", t.fingerprint},
                            {"current", isCurrent},
                            {"createdAt", t.createdAt},
                            {"size", s["situations"].size()},
                            {"revealed", t.revealed},
                            {"agreements", t.revealed ? s["score"]["agreements"] : json(nullptr)},
                            {"consistent", t.revealed ? s["score"]["consistent"] : json(nullptr)}});
        }
        return json{{"fingerprint", fp}, {"current", current}, {"trials", list}};
    });
}

// Draws the situations of a new trial and stores them with a copy of the content. Prices are
// fetched between a read and a separate write, so the store is not held meanwhile. The trial is
// judged on the content as it was read.
json ProfileService::startTrial(const std::string& user, const std::string& id, int v) {
    const auto r = store_.read([&](Database& db) { return mustVersion(db, user, id, v); });
    const auto issues = validateContent(r.content);
    if (!issues.empty())
        throw http::HttpError(
            409, "Corrige d'abord les champs signalés : l'épreuve lit le profil enregistré.");
    const auto trialId = randomId("tr_");
    const auto now = clock_.nowMs();
    // The latest moment allowed is two days before the current hour, so the six hours that follow
    // a situation are already past. At 15:40 on the 20th it is 15:00 on the 18th.
    const auto latestHour = now / kHour * kHour - 2 * kDay;
    // The draws depend on the random trial id and the hour, so each trial gets its own set.
    const auto seed = seedOf(trialId);
    const auto& markets = r.content["frame"]["markets"];
    json situations = json::array();
    for (int n = 0; n < kTrialSize; ++n) {
        // Takes the markets in turn: with three of them, eight situations use 0, 1, 2, 0, 1, 2, 0,
        // 1. The content was validated above, and an empty list here would divide by zero.
        const auto coin = markets[static_cast<std::size_t>(n) % markets.size()].get<std::string>();
        const auto& m = marketSpec(coin);
        // Situations 2, 4, 6 and 8 look for a move, and the others are purely random.
        const bool move = n % 2 == 1;
        // Picks one of the 58 * 24 = 1392 hours that end at latestHour. Multiplying n by 100 keeps
        // the inputs of different situations apart, as k stays below 12.
        const auto pick = [&](int k) {
            return latestHour -
                   static_cast<std::int64_t>(mix(seed + static_cast<std::uint64_t>(n * 100 + k)) %
                                             (58 * 24)) *
                       kHour;
        };
        // Also the fallback for a move situation when none of its draws has enough candles.
        std::int64_t at = pick(0);
        if (move) {
            // The hour among twelve drawn whose next six hours moved most.
            double best = -1;
            for (int k = 0; k < 12; ++k) {
                const auto t = pick(k);
                const auto c = market::candles(m, *market::parseInterval("1h"), t + 6 * kHour, 7);
                // A stretch with gaps would understate or distort the move, so it is left out.
                if (c.size() < 7) continue;
                // Relative change from the first open to the last close, in either direction: 200
                // to 190 gives 0.05. Both prices are in the same units, so the scale cancels out.
                const double change =
                    std::abs(static_cast<double>(c.back().close - c.front().open)) /
                    static_cast<double>(c.front().open);
                // best starts below zero, so a flat stretch can still be chosen. On a tie the
                // earlier draw stays.
                if (change > best) {
                    best = change;
                    at = t;
                }
            }
        }
        const auto h = histories(m, r.content, at - kDay, at);
        const auto shown = profiles::snapshot(m, r.content, h, at);
        // trader stays null until answer, and ai and result stay empty until runTrial. at and kind
        // are stored from the start, and situationJson holds them back until the reveal.
        situations.push_back({{"number", n + 1},
                              {"market", coin},
                              {"at", at},
                              {"atLabel", utcLabel(at)},
                              {"kind", move ? "move" : "random"},
                              {"price", shown["price"]},
                              {"trader", nullptr},
                              {"ai", json::array()},
                              {"result", nullptr},
                              {"explanation", ""},
                              {"exampleAdded", false}});
    }
    TrialRow t{trialId,
               id,
               contentFingerprint(r.content),
               v,
               now,
               false,
               {{"content", r.content},
                {"situations", situations},
                {"aiFailures", 0},
                {"lastAiError", ""},
                {"aiDurationMs", 0},
                {"score", nullptr}}};
    return store_.write([&](Database& db) {
        // Checked again because the first check was in an earlier read: if the profile is gone by
        // now, this throws before the insert.
        mustVersion(db, user, id, v);
        Statement q(db,
                    "INSERT INTO profile_trials (id, profile_id, version, fingerprint, created_at, "
                    "revealed, state) "
                    "VALUES (?, ?, ?, ?, ?, 0, ?)");
        q.bind(1, t.id);
        q.bind(2, id);
        q.bind(3, v);
        q.bind(4, t.fingerprint);
        q.bind(5, now);
        q.bind(6, t.state.dump());
        q.exec();
        return trialJson(t);
    });
}

json ProfileService::trial(const std::string& user, const std::string& id,
                           const std::string& trialId) {
    return store_.read([&](Database& db) { return trialJson(mustTrial(db, user, id, trialId)); });
}

// Asks every model about each situation, scores the result and reveals the trial. The decisions
// are computed outside the write, which afterwards rereads the trial before storing them.
json ProfileService::runTrial(const std::string& user, const std::string& id,
                              const std::string& trialId) {
    auto t = store_.read([&](Database& db) { return mustTrial(db, user, id, trialId); });
    // Calling it again on a revealed trial returns the stored result and asks the models nothing.
    if (t.revealed) return trialJson(t);
    // The trader must have answered everything first. The reveal ends the blind phase, and score
    // reads an entry from each answer.
    for (const auto& s : t.state["situations"])
        if (s["trader"].is_null())
            throw http::HttpError(409, "Réponds d'abord aux " + std::to_string(kTrialSize) +
                                           " situations : l'IA décide après toi, à l'aveugle.");
    const auto started = std::chrono::steady_clock::now();
    const auto& content = t.state["content"];
    struct Call {
        std::string model;
        std::int64_t in, out;
    };
    std::vector<Call> calls;
    for (auto& s : t.state["situations"]) {
        const auto& m = marketSpec(s["market"].get<std::string>());
        const auto at = s["at"].get<std::int64_t>();
        const auto h = histories(m, content, at - kDay, at);
        const auto text = snapshotText(m, content, h, at, at);
        json ai = json::array();
        std::map<std::string, int> votes;
        // All models get the same text and histories, so a difference between their answers comes
        // from the model.
        for (std::size_t k = 0; k < kDecisionModels.size(); ++k) {
            const auto d = decide(static_cast<int>(k), content, h, at, text);
            ai.push_back({{"model", kDecisionModels[k]},
                          {"decision", d.decision},
                          {"refusals", d.refusals},
                          {"effectiveEntry", d.effectiveEntry}});
            ++votes[d.effectiveEntry];
            calls.push_back({kDecisionModels[k], d.inputTokens, d.outputTokens});
        }
        json majority = nullptr;
        // Needs more than half of the votes. With three models, 2 votes win (4 > 3), and a split
        // of 1, 1, 1 leaves the majority null, which counts as disagreeing with the trader.
        for (const auto& [side, n] : votes)
            if (n * 2 > static_cast<int>(kDecisionModels.size())) majority = side;
        s["ai"] = ai;
        // consistent means that all models ended on the same entry, whether or not it matches the
        // trader's.
        s["result"] = {{"majority", majority},
                       {"agrees", !majority.is_null() && majority == s["trader"]["entry"]},
                       {"consistent", votes.size() == 1}};
    }
    const auto duration = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - started)
                              .count();
    t.state["aiDurationMs"] = duration;
    // Must follow the loop, since it reads the result stored in each situation.
    t.state["score"] = score(t.state["situations"]);
    t.revealed = true;
    const auto now = clock_.nowMs();
    return store_.write([&](Database& db) {
        // Another call may have revealed the trial during the computation. The first one stored
        // wins: its result is returned, and this call's decisions and usage are dropped.
        const auto fresh = mustTrial(db, user, id, trialId);
        if (fresh.revealed) return trialJson(fresh);
        // The loop was timed as a whole, so each call is given an equal share: 2400 ms over 24
        // calls is logged as 100 ms each.
        for (const auto& c : calls)
            countCall(db, user, id, "trial", c.model, c.in, c.out,
                      duration / static_cast<std::int64_t>(calls.size()), now, false);
        saveTrial(db, t);
        return trialJson(t);
    });
}

// Returns one situation with its market view, rebuilt from the histories and the trial's own copy
// of the content. The number n starts at 1.
json ProfileService::situation(const std::string& user, const std::string& id,
                               const std::string& trialId, int n) {
    const auto t = store_.read([&](Database& db) { return mustTrial(db, user, id, trialId); });
    const auto& list = t.state["situations"];
    if (n < 1 || n > static_cast<int>(list.size()))
        throw http::HttpError(404, "Cette situation n'existe pas.");
    const auto& s = list[static_cast<std::size_t>(n - 1)];
    const auto& m = marketSpec(s["market"].get<std::string>());
    const auto at = s["at"].get<std::int64_t>();
    const auto h = histories(m, t.state["content"], at - kDay, at);
    // While the trial is blind, the last argument is the situation's own time, as in runTrial's
    // text for the models. After the reveal it is 0.
    return {{"situation", situationJson(s, t.revealed)},
            {"snapshot", profiles::snapshot(m, t.state["content"], h, at, t.revealed ? 0 : at)}};
}

// Stores the trader's decision for situation n. An answer can be replaced as often as wanted until
// the reveal. The trial is loaded, changed and saved in one write, because saveTrial replaces the
// whole state.
json ProfileService::answer(const std::string& user, const std::string& id,
                            const std::string& trialId, int n, const json& body) {
    return store_.write([&](Database& db) {
        auto t = mustTrial(db, user, id, trialId);
        auto& list = t.state["situations"];
        if (n < 1 || n > static_cast<int>(list.size()))
            throw http::HttpError(404, "Cette situation n'existe pas.");
        if (t.revealed)
            throw http::HttpError(
                409, "Les décisions sont dévoilées : ta réponse ne peut plus changer.");
        // Checked against the content copied into the trial, so cited rules must exist there even
        // if the draft has changed since.
        list[static_cast<std::size_t>(n - 1)]["trader"] = decisionChecked(body, t.state["content"]);
        saveTrial(db, t);
        return trialJson(t);
    });
}

// Attaches the trader's comment to a revealed situation. It can be rewritten later, and an empty
// text clears it.
json ProfileService::explain(const std::string& user, const std::string& id,
                             const std::string& trialId, int n, const std::string& text) {
    // Counts characters and not bytes, so an accented letter costs one.
    if (rules::codePoints(text) > 2000)
        throw http::HttpError(422, "L'explication est trop longue.",
                              {{"explanation", "Au plus 2000 caractères."}});
    return store_.write([&](Database& db) {
        auto t = mustTrial(db, user, id, trialId);
        auto& list = t.state["situations"];
        if (n < 1 || n > static_cast<int>(list.size()))
            throw http::HttpError(404, "Cette situation n'existe pas.");
        if (!t.revealed)
            throw http::HttpError(409, "L'explication vient après le verdict de l'IA.");
        list[static_cast<std::size_t>(n - 1)]["explanation"] = text;
        saveTrial(db, t);
        return trialJson(t);
    });
}

// Turns a revealed situation into an example in the profile's guide, using the trader's answer and
// not the AI's.
json ProfileService::makeExample(const std::string& user, const std::string& id,
                                 const std::string& trialId, int n) {
    const auto now = clock_.nowMs();
    return store_.write([&](Database& db) {
        auto t = mustTrial(db, user, id, trialId);
        auto& list = t.state["situations"];
        if (n < 1 || n > static_cast<int>(list.size()))
            throw http::HttpError(404, "Cette situation n'existe pas.");
        if (!t.revealed)
            throw http::HttpError(409,
                                  "Une situation devient un exemple après le verdict de l'IA.");
        auto& s = list[static_cast<std::size_t>(n - 1)];
        // The flag set at the end prevents the same situation from being added twice.
        if (s["exampleAdded"].get<bool>())
            throw http::HttpError(409, "Cette situation est déjà un exemple du profil.");
        // The example goes into the latest version, which may be newer than the one the trial was
        // run on. It has to be a draft.
        auto r = mustVersion(db, user, id, latestVersion(db, id));
        if (r.status == "locked") throw http::HttpError(409, texts::locked);
        auto& examples = r.content["guide"]["examples"];
        if (examples.size() >= kMaxExamples)
            throw http::HttpError(409, "Le profil a déjà 30 exemples.");
        // Rules cited in the trial may have been removed from the latest version since. Only ids
        // that still exist there are kept, so the example does not point to a missing rule.
        std::set<std::string> ids;
        for (const auto& rule : r.content["guide"]["rules"])
            ids.insert(rule["id"].get<std::string>());
        json cited = json::array();
        for (const auto& c : s["trader"]["rulesCited"])
            if (ids.count(c.get<std::string>())) cited.push_back(c);
        // The note is the trader's explanation or, if that is empty, the justification given with
        // the answer.
        const auto& e = s["explanation"].get_ref<const std::string&>();
        auto note = e.empty() ? s["trader"]["justification"].get<std::string>() : e;
        // A note above 1000 characters is replaced by a short sentence naming the situation, not
        // cut in the middle.
        if (rules::codePoints(note) > 1000)
            note = "Tiré de l'épreuve, situation " + std::to_string(n) + ".";
        examples.push_back({{"market", s["market"]},
                            {"interval", r.content["frame"]["decisionInterval"]},
                            {"time", s["at"]},
                            {"action", s["trader"]["entry"]},
                            {"note", note},
                            {"ruleIds", cited}});
        // The profile and the trial's flag are changed in the same write, so the example and the
        // mark that it was added go together. The version's change note is kept as it was.
        updateContent(db, id, r.version, r.content, r.changeNote, now);
        s["exampleAdded"] = true;
        saveTrial(db, t);
        return json{{"profile", detailIn(db, id, *versionRow(db, id, r.version))},
                    {"trial", trialJson(t)}};
    });
}

// --- backtests -------------------------------------------------------------------------------

json ProfileService::backtests(const std::string& user, const std::string& id, int v) {
    return store_.read([&](Database& db) {
        const auto r = mustVersion(db, user, id, v);
        const auto fp = contentFingerprint(r.content);
        const bool ok = validateContent(r.content).empty();
        const bool triggers = ok && hasValidatedTriggers(r.content);
        // Offers each period with its number of decisions for one pass, or with a reason why it
        // cannot be run when the content has issues.
        json periods = json::array();
        for (int d : kDays) {
            json decisions = nullptr;
            // Plain arithmetic works only without triggers: 7 days at one hour on two markets is
            // 168 * 2 = 336. With triggers the prices have to be examined, so this stays null and
            // estimate gives the figure.
            if (ok && !triggers)
                decisions = d * kDay /
                            intervalMs(r.content["frame"]["decisionInterval"].get<std::string>()) *
                            static_cast<std::int64_t>(r.content["frame"]["markets"].size());
            periods.push_back({{"days", d},
                               {"decisions", decisions},
                               {"unavailable", ok ? json(nullptr)
                                                  : json("Corrige d'abord les champs signalés.")}});
        }
        Statement q(db,
                    "SELECT id FROM profile_backtests WHERE profile_id = ? AND version = ? ORDER "
                    "BY created_at DESC, id");
        q.bind(1, id);
        q.bind(2, v);
        json list = json::array();
        while (q.executeStep()) {
            auto s = summaryJson(*backtestRow(db, q.getColumn(0).getString()));
            // Marks the runs made on exactly the present content, as trials does.
            s["current"] = s["fingerprint"] == fp;
            list.push_back(s);
        }
        // Counts the stored decisions over all versions of the profile, not just the one shown.
        Statement m(db,
                    "SELECT COUNT(*) FROM profile_decisions d JOIN profile_backtests b ON b.id = "
                    "d.backtest_id "
                    "WHERE b.profile_id = ?");
        m.bind(1, id);
        m.executeStep();
        const auto measured = m.getColumn(0).getInt64();
        return json{{"fingerprint", fp},
                    {"periods", periods},
                    {"defaultDays", 7},
                    {"triggers", triggers},
                    {"averageCostUsd", measured > 0 ? json(0) : json(nullptr)},
                    {"measuredCalls", measured},
                    {"backtests", list}};
    });
}

// Works out how many decisions a backtest would ask for in one pass, without storing anything. It
// loads the price histories and tests the triggers just as startBacktest does.
json ProfileService::estimate(const std::string& user, const std::string& id, int v, int days) {
    if (std::find(kDays.begin(), kDays.end(), days) == kDays.end())
        throw http::HttpError(422, "Période invalide.", {{"days", "1, 3, 7 ou 14 jours."}});
    const auto r = store_.read([&](Database& db) { return mustVersion(db, user, id, v); });
    if (!validateContent(r.content).empty()) throw http::HttpError(409, texts::fieldIssues);
    // The period ends at the last full hour, so estimates made within the same hour cover the same
    // period.
    const auto end = clock_.nowMs() / kHour * kHour, start = end - days * kDay;
    int triggered = 0;
    const auto h = historiesOf(r.content, start, end);
    const auto asked = instantsOf(r.content, start, end, h, &triggered);
    const auto step = intervalMs(r.content["frame"]["decisionInterval"].get<std::string>());
    // Every instant of the period, whatever the triggers say: one day at 4 hours on one market is
    // 6. decisions equals this without validated triggers and can be smaller with them.
    const std::int64_t instants =
        (end - start) / step * static_cast<std::int64_t>(r.content["frame"]["markets"].size());
    return {{"days", days},
            {"decisions", asked.size()},
            {"instants", instants},
            {"triggers", triggered}};
}

// Checks the settings, counts the decisions to make and inserts the run as running. No decision is
// made here: step finds the row and does the work.
json ProfileService::startBacktest(const std::string& user, const std::string& id, int v, int days,
                                   int passes) {
    std::vector<http::Issue> issues;
    if (std::find(kDays.begin(), kDays.end(), days) == kDays.end())
        issues.push_back({"days", "1, 3, 7 ou 14 jours."});
    if (passes != 1 && passes != 3) issues.push_back({"passes", "1 passe ou 3."});
    if (!issues.empty()) throw http::HttpError(422, "Réglages du backtest invalides.", issues);
    const auto r = store_.read([&](Database& db) { return mustVersion(db, user, id, v); });
    if (!validateContent(r.content).empty()) throw http::HttpError(409, texts::fieldIssues);
    const auto now = clock_.nowMs();
    const auto end = now / kHour * kHour, start = end - days * kDay;
    // Used only to count the instants. step loads the same histories again from the stored content
    // and bounds.
    const auto h = historiesOf(r.content, start, end);
    const auto asked = instantsOf(r.content, start, end, h);
    BacktestRow b;
    b.id = randomId("pb_");
    b.profileId = id;
    b.user = user;
    b.fingerprint = contentFingerprint(r.content);
    b.status = "running";
    b.version = v;
    b.days = days;
    b.passes = passes;
    b.createdAt = now;
    b.startMs = start;
    b.endMs = end;
    // The run ends when this many decisions exist, so it must match what step goes through: 336
    // instants in 3 passes make 1008. It is 0 when no trigger ever holds.
    b.expected = static_cast<std::int64_t>(asked.size()) * passes;
    b.triggers = hasValidatedTriggers(r.content);
    b.content = r.content;
    return store_.write([&](Database& db) {
        // The first check was made in an earlier read. This one throws if the profile or version
        // has disappeared in between.
        mustVersion(db, user, id, v);
        Statement q(db,
                    "INSERT INTO profile_backtests (id, profile_id, user_id, version, fingerprint, "
                    "created_at, start_ms, "
                    "end_ms, days, passes, status, triggers, content, expected, boot) "
                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'running', ?, ?, ?, ?)");
        q.bind(1, b.id);
        q.bind(2, id);
        q.bind(3, user);
        q.bind(4, v);
        q.bind(5, b.fingerprint);
        q.bind(6, now);
        q.bind(7, start);
        q.bind(8, end);
        q.bind(9, days);
        q.bind(10, passes);
        q.bind(11, b.triggers ? 1 : 0);
        q.bind(12, b.content.dump());
        q.bind(13, b.expected);
        // Stamps the run with this service's boot id, so that step picks it up and recover leaves
        // it alone.
        q.bind(14, boot_);
        q.exec();
        return fullJson(db, b);
    });
}

json ProfileService::backtest(const std::string& user, const std::string& id,
                              const std::string& b) {
    return store_.read([&](Database& db) { return fullJson(db, mustBacktest(db, user, id, b)); });
}

// Puts an incomplete run back to work under the current boot id. A run that is already running or
// done is returned unchanged. The decisions made so far stay stored, and step skips them.
json ProfileService::resume(const std::string& user, const std::string& id,
                            const std::string& backtestId) {
    return store_.write([&](Database& db) {
        auto b = mustBacktest(db, user, id, backtestId);
        if (b.status == "incomplete") {
            Statement q(db,
                        "UPDATE profile_backtests SET status = 'running', boot = ?, last_error = "
                        "'' WHERE id = ?");
            q.bind(1, boot_);
            q.bind(2, b.id);
            q.exec();
            // Read again so that the reply shows the new status and the cleared error.
            b = *backtestRow(db, b.id);
        }
        return fullJson(db, b);
    });
}

json ProfileService::decisions(const std::string& user, const std::string& id,
                               const std::string& backtestId, int pass) {
    return store_.read([&](Database& db) {
        const auto b = mustBacktest(db, user, id, backtestId);
        // Passes are numbered from 1, and the upper bound depends on the run, which was started
        // with either 1 or 3.
        if (pass < 1 || pass > b.passes)
            throw http::HttpError(422, "Passe invalide.", {{"pass", "Une passe de ce backtest."}});
        Statement q(db,
                    "SELECT market, at, decision, model, duration_ms, error FROM profile_decisions "
                    "WHERE backtest_id = ? AND pass = ? ORDER BY at, market");
        q.bind(1, b.id);
        q.bind(2, pass);
        json out = json::array();
        while (q.executeStep()) {
            const auto at = q.getColumn(1).getInt64();
            // The stored JSON also holds the refusals and the effective entry. Only its decision
            // part is returned here, or null if the column is NULL.
            out.push_back({{"market", q.getColumn(0).getString()},
                           {"at", at},
                           {"atLabel", utcLabel(at)},
                           {"decision", q.getColumn(2).isNull()
                                            ? json(nullptr)
                                            : json::parse(q.getColumn(2).getString())["decision"]},
                           {"model", q.getColumn(3).getString()},
                           {"costUsd", 0},
                           {"durationMs", q.getColumn(4).getInt64()},
                           {"error", q.getColumn(5).getString()}});
        }
        return json{{"decisions", out}};
    });
}

// Writes a version as readable text: a header with its status and fingerprint, then the content.
ProfileService::Export ProfileService::exportText(const std::string& user, const std::string& id,
                                                  int v) {
    return store_.read([&](Database& db) {
        const auto r = mustVersion(db, user, id, v);
        const auto name = r.content.value("name", json("profil")).get<std::string>();
        std::string text = "Ancien profil (v0), version " + std::to_string(v) +
                           (r.status == "locked" ? ", verrouillée" : ", brouillon") +
                           ".\nEmpreinte : " + contentFingerprint(r.content) + "\n\n";
        // Valid content is shown as the AI sees it, followed by the rules that are not validated
        // yet. Invalid content is dumped as indented JSON, because aiView is used only on content
        // that passed validation.
        if (validateContent(r.content).empty()) {
            text += aiView(r.content).text;
            std::string proposed;
            for (const auto& rule : r.content["guide"]["rules"])
                if (rule["status"] != "validated")
                    proposed += rule["id"].get<std::string>() + " : " +
                                rule["text"].get<std::string>() + "\n";
            if (!proposed.empty()) text += "\nRègles proposées, pas encore validées :\n" + proposed;
        } else {
            text += r.content.dump(2);
        }
        return Export{name, text};
    });
}

// --- the worker ------------------------------------------------------------------------------

void ProfileService::recover() {
    // Marks runs left by other boot ids as incomplete. step looks only for its own id, so without
    // this they would stay running with nobody working on them. Any other id is taken to belong to
    // a process that has ended, so two live services must not share one store.
    store_.write([&](Database& db) {
        Statement q(db,
                    "UPDATE profile_backtests SET status = 'incomplete', last_error = ? WHERE "
                    "status = 'running' AND boot <> ?");
        q.bind(1, texts::interrupted);
        q.bind(2, boot_);
        q.exec();
    });
}

// Finds the job of a run or creates an empty one. The lock covers the map only, and the job's own
// fields need its mutex, which step takes next.
ProfileService::Job& ProfileService::job(const std::string& id) {
    std::lock_guard lock(jobsMutex_);
    auto& j = jobs_[id];
    if (!j) j = std::make_shared<Job>();
    return *j;
}

// Advances the oldest running backtest of this boot by at most limit new decisions. It returns
// false only when there is none to work on, which work uses to choose its pause. Decisions are
// computed first and stored in a single write at the end.
bool ProfileService::step(int limit) {
    const auto running = store_.read([&](Database& db) {
        Statement q(db,
                    "SELECT id FROM profile_backtests WHERE status = 'running' AND boot = ? ORDER "
                    "BY created_at, id LIMIT 1");
        q.bind(1, boot_);
        return q.executeStep() ? std::optional<std::string>(q.getColumn(0).getString())
                               : std::nullopt;
    });
    if (!running) return false;
    const auto b = *store_.read([&](Database& db) { return backtestRow(db, *running); });
    auto& j = job(b.id);
    std::lock_guard lock(j.mutex);
    // Only the first batch of a run loads the prices, the instants and the decisions already
    // stored. ready is set last, so if a load throws, the next attempt begins again from the
    // start.
    if (!j.ready) {
        j.histories = historiesOf(b.content, b.startMs, b.endMs);
        j.instants = instantsOf(b.content, b.startMs, b.endMs, j.histories, &j.triggered);
        j.done = store_.read([&](Database& db) {
            std::set<std::tuple<int, std::string, std::int64_t>> out;
            Statement q(db, "SELECT pass, market, at FROM profile_decisions WHERE backtest_id = ?");
            q.bind(1, b.id);
            while (q.executeStep())
                out.insert({q.getColumn(0).getInt(), q.getColumn(1).getString(),
                            q.getColumn(2).getInt64()});
            return out;
        });
        j.ready = true;
    }
    const auto& done = j.done;
    struct Made {
        int pass;
        Instant at;
        json stored;
        std::string model;
        std::int64_t in, out, duration;
    };
    std::vector<Made> made;
    // Every (pass, instant) before the cursor is decided; a step goes on from there.
    const std::size_t n = j.instants.size(), total = n * static_cast<std::size_t>(b.passes);
    std::size_t k = j.cursor;
    // Decisions already stored are passed over without using up the limit. With no instants total
    // is 0, so the loop does not run and the division by n is not reached.
    for (; k < total && static_cast<int>(made.size()) < limit; ++k) {
        // Passes count from 1 while decide and the model list count from 0, hence p - 1 below.
        const int p = static_cast<int>(k / n) + 1;
        const auto& ins = j.instants[k % n];
        if (done.count({p, ins.market, ins.at})) continue;
        const auto started = std::chrono::steady_clock::now();
        const auto& h = j.histories.at(ins.market);
        const auto text = snapshotText(marketSpec(ins.market), b.content, h, ins.at);
        const auto d = decide(p - 1, b.content, h, ins.at, text);
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - started)
                            .count();
        // stored keeps the three keys that passReport and the consistency count read back later.
        made.push_back({p,
                        ins,
                        {{"decision", d.decision},
                         {"refusals", d.refusals},
                         {"effectiveEntry", d.effectiveEntry}},
                        kDecisionModels[static_cast<std::size_t>(p - 1)],
                        d.inputTokens,
                        d.outputTokens,
                        ms});
    }
    const auto now = clock_.nowMs();
    // The two groups do not overlap, since decided instants were skipped above: 960 stored and 48
    // new reach an expected 1008. A run that expects nothing finishes on its first step.
    const bool finished = static_cast<std::int64_t>(done.size() + made.size()) >= b.expected;
    json reports;
    if (finished) {
        // The reports need every decision of the run, so the stored ones are read back by pass,
        // market and time. A NULL column becomes a null decision, which passReport counts as
        // missing.
        std::map<int, std::map<std::pair<std::string, std::int64_t>, json>> got;
        store_.read([&](Database& db) {
            Statement q(
                db,
                "SELECT pass, market, at, decision FROM profile_decisions WHERE backtest_id = ?");
            q.bind(1, b.id);
            while (q.executeStep())
                got[q.getColumn(0).getInt()]
                   [{q.getColumn(1).getString(), q.getColumn(2).getInt64()}] =
                       q.getColumn(3).isNull() ? json{{"decision", nullptr}}
                                               : json::parse(q.getColumn(3).getString());
            return 0;
        });
        // This batch is not in the database yet, so it is added by hand.
        for (const auto& m : made) got[m.pass][{m.at.market, m.at.at}] = m.stored;
        const auto step = intervalMs(b.content["frame"]["decisionInterval"].get<std::string>());
        // The number of instants had there been no triggers. With 336 possible and 40 asked, each
        // pass reports 296 skipped by triggers.
        const int all =
            static_cast<int>((b.endMs - b.startMs) / step *
                             static_cast<std::int64_t>(b.content["frame"]["markets"].size()));
        reports = {{"passes", json::array()}, {"consistency", nullptr}};
        for (int p = 1; p <= b.passes; ++p)
            reports["passes"].push_back(
                passReport(p, b.content, j.histories, j.instants, got[p], b.startMs, b.endMs,
                           b.triggers ? all - static_cast<int>(j.instants.size()) : 0));
        if (b.passes == 3) {
            // shared counts the instants where all three passes have a decision, and identical
            // those where they also chose the same effective entry. An instant missing from one
            // pass is left out of both.
            int shared = 0, identical = 0;
            for (const auto& [key, d1] : got[1]) {
                if (!got[2].count(key) || !got[3].count(key)) continue;
                const auto& d2 = got[2][key];
                const auto& d3 = got[3][key];
                if (d1["decision"].is_null() || d2["decision"].is_null() ||
                    d3["decision"].is_null())
                    continue;
                ++shared;
                if (d1["effectiveEntry"] == d2["effectiveEntry"] &&
                    d2["effectiveEntry"] == d3["effectiveEntry"])
                    ++identical;
            }
            reports["consistency"] = {{"shared", shared}, {"identical", identical}};
        }
    }
    store_.write([&](Database& db) {
        // The run may have been deleted, or its status changed, while the batch was computed. In
        // that case the batch is dropped and the progress in memory does not move.
        const auto fresh = backtestRow(db, b.id);
        if (!fresh || fresh->status != "running" || fresh->boot != boot_) return 0;
        for (const auto& m : made) {
            Statement q(db,
                        "INSERT OR IGNORE INTO profile_decisions (backtest_id, pass, market, at, "
                        "decision, model, duration_ms, error) "
                        "VALUES (?, ?, ?, ?, ?, ?, ?, '')");
            q.bind(1, b.id);
            q.bind(2, m.pass);
            q.bind(3, m.at.market);
            q.bind(4, m.at.at);
            q.bind(5, m.stored.dump());
            q.bind(6, m.model);
            q.bind(7, m.duration);
            q.exec();
            countCall(db, b.user, b.profileId, "backtest", m.model, m.in, m.out, m.duration, now,
                      false);
        }
        // Follows the inserts, so if one of them throws, the cursor stays put and these instants
        // are still to be done.
        for (const auto& m : made) j.done.insert({m.pass, m.at.market, m.at.at});
        j.cursor = k;
        // Done in the same write as the last decisions, so the status and the reports arrive
        // together with the rows they were built from.
        if (finished) {
            Statement q(db,
                        "UPDATE profile_backtests SET status = 'done', finished_at = ?, reports = "
                        "? WHERE id = ?");
            q.bind(1, now);
            q.bind(2, reports.dump());
            q.bind(3, b.id);
            q.exec();
        }
        return 0;
    });
    if (finished) {
        std::lock_guard lock2(jobsMutex_);
        jobs_.erase(b.id);
    }
    return true;
}

// The worker's loop: one batch, a pause, then again until a stop is requested. The request is
// noticed between batches, so stopping can take as long as the current batch and the pause after
// it.
void ProfileService::work(std::stop_token stop) {
    while (!stop.stop_requested()) {
        bool worked = false;
        try {
            // At most 48 new decisions per batch, which keeps each write short and stores progress
            // regularly.
            worked = step(48);
        } catch (const std::exception&) {
            {
                // Its progress is read again from the store when it resumes.
                std::lock_guard lock(jobsMutex_);
                jobs_.clear();
            }
            // A run the engine cannot go on with waits, incomplete, for the user to resume it.
            store_.write([&](Database& db) {
                // Applies to every running row of this boot, so runs still waiting their turn
                // become incomplete too and have to be resumed.
                Statement q(db,
                            "UPDATE profile_backtests SET status = 'incomplete', last_error = ? "
                            "WHERE status = 'running' AND boot = ?");
                q.bind(1,
                       "Le backtest s'est arrêté sur une erreur du moteur : relance-le pour le "
                       "terminer.");
                q.bind(2, boot_);
                q.exec();
                return 0;
            });
        }
        // A short pause between batches while there is work, and a longer one when idle or after
        // an error, so that an empty queue is not polled constantly.
        std::this_thread::sleep_for(std::chrono::milliseconds(worked ? 40 : 250));
    }
}

// Deletes everything these tables hold about a user in a single write. Each statement has one
// placeholder, the user's id.
void ProfileService::eraseUser(const std::string& user) {
    store_.write([&](Database& db) {
        // The order matters: decisions are found through backtests, and trials, usage and versions
        // through profiles. Deleting a parent first would leave its children with nothing to find
        // them by.
        for (const char* sql : {"DELETE FROM profile_decisions WHERE backtest_id IN (SELECT id "
                                "FROM profile_backtests WHERE user_id = ?)",
                                "DELETE FROM profile_backtests WHERE user_id = ?",
                                "DELETE FROM profile_trials WHERE profile_id IN (SELECT id FROM "
                                "profiles WHERE user_id = ?)",
                                "DELETE FROM profile_ai_usage WHERE profile_id IN (SELECT id FROM "
                                "profiles WHERE user_id = ?)",
                                "DELETE FROM profile_versions WHERE profile_id IN (SELECT id FROM "
                                "profiles WHERE user_id = ?)",
                                "DELETE FROM profiles WHERE user_id = ?"}) {
            Statement q(db, sql);
            q.bind(1, user);
            q.exec();
        }
        return 0;
    });
}

}  // namespace tavro::profiles
