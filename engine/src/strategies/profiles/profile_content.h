#pragma once
// A profile's content: its checks field by field, the fingerprint of what was checked, the
// readiness list and the templates a new profile starts from.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "http/error.h"

namespace tavro::profiles {

inline constexpr std::size_t kMaxMarkets = 10;
inline constexpr std::size_t kMaxSessions = 7;
inline constexpr std::size_t kMaxSummaryChars = 4000;
inline constexpr std::size_t kMaxRules = 50;
inline constexpr std::size_t kMaxIndicators = 12;
inline constexpr std::size_t kMaxExamples = 30;
inline constexpr std::size_t kMaxClarifications = 100;
inline constexpr std::size_t kMaxTriggers = 20;
inline constexpr std::size_t kMaxChangeNoteChars = 500;

// Every fault of the content, each with its path from the content (`guide.rules[3].text`).
std::vector<http::Issue> validateContent(const nlohmann::json& content);

// The canonical fingerprint of a content: the rules format's own, sorted keys hashed.
std::string contentFingerprint(const nlohmann::json& content);

struct Check {
    std::string id;
    std::string label;
    bool ok = false;
};
// The readiness of a content for the lock; the last check is the backtest of this fingerprint.
std::vector<Check> readiness(const nlohmann::json& content, bool issuesFree, bool backtested);
nlohmann::json checksJson(const std::vector<Check>& checks);
bool allOk(const std::vector<Check>& checks);

// Unanswered questions, validated entry rules and validated triggers, read from a checked content.
int pendingQuestions(const nlohmann::json& content);
int validatedEntryRules(const nlohmann::json& content);
bool hasValidatedTriggers(const nlohmann::json& content);

struct Template {
    std::string id, name, description;
    nlohmann::json content;
};
const std::vector<Template>& templates();
const char* templatesDisclaimer();

// The key of an indicator's lines: `{interval}.{kind}{parameters}`, then `.upper` ... for bands.
std::string indicatorKey(const nlohmann::json& indicator);

// "1 h", "Toutes les heures", ...
std::string intervalLabel(const std::string& interval);
std::int64_t intervalMs(const std::string& interval);

}  // namespace tavro::profiles
