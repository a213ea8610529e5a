#pragma once
// The profiles' simulated AI: the three alignment steps and the decision models. Each is a plain
// function of what it is given, named as a simulation, and it never writes what it did not read:
// a sentence it cannot read exactly is returned as untranslatable, never guessed at.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "strategies/profiles/profile_market.h"

namespace tavro::profiles {

inline constexpr const char* kStepModel = "tavro-sim-profile-1";
// The decision models of trials and AI backtests, one per pass.
inline const std::vector<std::string> kDecisionModels = {
    "tavro-sim-decision-trend-1", "tavro-sim-decision-swing-1", "tavro-sim-decision-slow-1"};

// What the AI reads of a profile: the frame, the validated rules (proposed ones are left out),
// the indicators, the examples and the answered questions.
struct AiView {
    std::string text;
    int validatedRules = 0, excludedRules = 0;
};
AiView aiView(const nlohmann::json& content);

struct StepResult {
    nlohmann::json content;  // the content with what was added
    int added = 0, returned = 0;
    std::vector<std::string> untranslatable;
    std::string instructions, sentProfile;
    std::int64_t inputTokens = 0, outputTokens = 0;
};
// `task` is `questions`, `rules` or `triggers`; the caller has checked the task may run.
StepResult runStep(const std::string& task, const nlohmann::json& content);

// The texts of validated conditions, by trigger id.
nlohmann::json triggerTexts(const nlohmann::json& content);
// Validated entry rules that no validated trigger covers.
std::vector<std::string> uncoveredRules(const nlohmann::json& content);

struct ModelDecision {
    nlohmann::json decision;              // `entry`, `stopPrice`, `targetPrice`, exits, citations
    std::vector<std::string> refusals;    // what the frame refused of it
    std::string effectiveEntry = "none";  // the entry once refused
    std::int64_t inputTokens = 0, outputTokens = 0;
};
// Decision model `model` (an index in kDecisionModels) on the decision interval's candles at `at`.
ModelDecision decide(int model, const nlohmann::json& content, const Histories& h, std::int64_t at,
                     const std::string& snapshotText);

}  // namespace tavro::profiles
