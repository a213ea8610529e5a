/*
 * Declares the service through which the old profiles are created, edited, tried, backtested and
 * erased, along with its French refusal texts. Each call names the user, and most also take a
 * profile id with a version, trial or backtest id, so the caller keeps no session between calls. A
 * version is saved by number, locked, then followed by another through newVersion. A backtest is
 * started by one call and moved forward by others: step takes its decisions in batches, and
 * recover is meant to run before work.
 */
#pragma once
// The old profiles: versions and their lock, the AI steps, trials and AI backtests. Every answer is
// the record the interface reads; every refusal an http::HttpError with its French text.
#include <atomic>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stop_token>
#include <string>

#include "clock/clock.h"
#include "store/store.h"
#include "strategies/profiles/profile_market.h"

namespace tavro::profiles {

namespace texts {
// The import route also sends this text in place of whatever 404 exportText raised.
inline constexpr const char* unknownProfile = "Cet ancien profil est introuvable.";
// versionParam answers with this too, for a version number of more than six digits.
inline constexpr const char* unknownVersion = "Cette version du profil n'existe pas.";
inline constexpr const char* locked =
    "Version verrouillée : crée une nouvelle version pour la modifier.";
inline constexpr const char* lockedAi =
    "Version verrouillée : crée une nouvelle version pour demander à l'IA.";
inline constexpr const char* fieldIssues =
    "Corrige d'abord les champs signalés : l'IA lit le profil enregistré.";
inline constexpr const char* rulesPending =
    "Réponds d'abord aux questions en attente : l'IA s'en sert pour écrire les règles.";
inline constexpr const char* noEntryRule =
    "Valide d'abord au moins une règle d'entrée : l'IA ne traduit en déclencheurs que les règles "
    "d'entrée validées.";
inline constexpr const char* notReady = "La version ne peut pas encore être verrouillée.";
inline constexpr const char* unknownTrial = "Cette épreuve n'existe pas.";
inline constexpr const char* unknownBacktest = "Ce backtest n'existe pas.";
inline constexpr const char* interrupted =
    "Le moteur s'est arrêté pendant ce backtest : relance-le pour le terminer.";
}  // namespace texts

// "Réponds d'abord à la question de l'IA…" with the count of questions pending.
std::string questionsPendingText(int pending);

class ProfileService {
  public:
    ProfileService(store::Store& store, const clock::Clock& clock);

    nlohmann::json list(const std::string& user);
    nlohmann::json create(const std::string& user, const std::string& templateId);
    nlohmann::json read(const std::string& user, const std::string& id, int version);
    // The note may be empty: the seed command saves version 1 with "" and version 2 with a real
    // note.
    nlohmann::json save(const std::string& user, const std::string& id, int version,
                        const nlohmann::json& content, const std::string& note);
    nlohmann::json aiStep(const std::string& user, const std::string& id, int version,
                          const std::string& task);
    nlohmann::json lock(const std::string& user, const std::string& id, int version);
    // Takes no version number: the service picks the next one. The seed command locks version 1,
    // calls this, then saves as version 2.
    nlohmann::json newVersion(const std::string& user, const std::string& id);
    // Takes the content itself rather than a profile id, so an editor can have it checked before
    // saving it.
    nlohmann::json validate(const std::string& user, const nlohmann::json& content);
    nlohmann::json snapshot(const nlohmann::json& content, const std::string& market);

    nlohmann::json trials(const std::string& user, const std::string& id, int version);
    nlohmann::json startTrial(const std::string& user, const std::string& id, int version);
    nlohmann::json trial(const std::string& user, const std::string& id,
                         const std::string& trialId);
    nlohmann::json runTrial(const std::string& user, const std::string& id,
                            const std::string& trialId);
    // The routes pass -1 as n when the number in the path has more than six digits; the same holds
    // for answer, explain and makeExample.
    nlohmann::json situation(const std::string& user, const std::string& id,
                             const std::string& trialId, int n);
    nlohmann::json answer(const std::string& user, const std::string& id,
                          const std::string& trialId, int n, const nlohmann::json& decision);
    nlohmann::json explain(const std::string& user, const std::string& id,
                           const std::string& trialId, int n, const std::string& text);
    nlohmann::json makeExample(const std::string& user, const std::string& id,
                               const std::string& trialId, int n);

    nlohmann::json backtests(const std::string& user, const std::string& id, int version);
    // Either number arrives as -1 when the request leaves it out or sends something other than an
    // integer, so both need a range check behind this call.
    nlohmann::json startBacktest(const std::string& user, const std::string& id, int version,
                                 int days, int passes);
    nlohmann::json estimate(const std::string& user, const std::string& id, int version, int days);
    nlohmann::json backtest(const std::string& user, const std::string& id,
                            const std::string& backtestId);
    nlohmann::json resume(const std::string& user, const std::string& id,
                          const std::string& backtestId);
    // The route passes 1, 2 or 3, or -1 for a pass that is absent or anything else.
    nlohmann::json decisions(const std::string& user, const std::string& id,
                             const std::string& backtestId, int pass);

    // The profile as a text file for the maker's agent: what the AI of the old model read.
    struct Export {
        // The name ends up inside the attached file's name, the text becomes its content.
        std::string name, text;
    };
    Export exportText(const std::string& user, const std::string& id, int version);

    // Backtests another process left running become `incomplete`; done once at start.
    void recover();
    // Takes up to `limit` decisions of this process's running backtests; false when none was left.
    bool step(int limit);
    // Runs on a background worker until a stop is requested through the token.
    void work(std::stop_token stop);
    void eraseUser(const std::string& user);

  private:
    // Only declared here: a shared_ptr may point to an incomplete type, so the definition can stay
    // out of the header.
    struct Job;
    Job& job(const std::string& backtestId);
    nlohmann::json detail(const std::string& user, const std::string& id, int version);

    // Both the store and the clock are held by reference, so they must outlive the service.
    store::Store& store_;
    const clock::Clock& clock_;
    std::string boot_;
    // A mutex member makes the service neither copyable nor movable, so its users hold it by
    // reference.
    std::mutex jobsMutex_;
    // A Job keeps its address while the map grows, and lives as long as one shared_ptr to it is
    // held.
    std::map<std::string, std::shared_ptr<Job>> jobs_;
};

}  // namespace tavro::profiles
