// Rates of the agent's reader and of a whole simulated turn, on a pasted template with a change
// and on a free description.
#include <benchmark/benchmark.h>

#include "rules/lines.h"
#include "strategies/agent/french_reader.h"
#include "strategies/agent/simulated_agent.h"
#include "strategies/library/templates.h"

namespace {

using namespace tavro;

// Builds a pasted message from the first library template: a heading with its name, one dash line
// per rule, a blank line, then the change asked for.
std::string pastedTemplate() {
    const auto& t = rules::templates().front();
    std::string text =
        "Je pars du modèle « " + t.rules["name"].get<std::string>() + " » (BTC · 1h) :\n";
    for (const auto& line : rules::lines(t.rules)) text += "- " + line + "\n";
    return text + "\nCe que je veux changer : risque 0,5 % du capital";
}

const std::string kDescription =
    "Je trade le BTC en 4h. J'achète quand le RSI passe sous 30 et que le prix est au-dessus de la "
    "SMA 200. "
    "Stop à 1,5 ATR, objectif 2R. Je risque 1 % du capital. Pas de trade avant une annonce de la "
    "Fed.";

void readDescription(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(agent::readDescription(kDescription));
    // size() counts bytes, so in UTF-8 an accented letter weighs more than one.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kDescription.size()));
}
BENCHMARK(readDescription);

void planTurn(benchmark::State& state, const std::string& text) {
    agent::TurnInput in;
    in.message = 1;
    in.text = text;
    in.strategyName = "Essai";
    const agent::SimulatedAgent model;
    // The input is built once and passed unchanged, so iterations repeat the same turn and only
    // plan() is timed.
    for (auto _ : state) benchmark::DoNotOptimize(model.plan({}, in));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(planTurn, description, kDescription);
// The captured expression runs when the benchmark is called, before the timed loop of planTurn, so
// building the text stays out of the rate.
BENCHMARK_CAPTURE(planTurn, pastedTemplate, pastedTemplate());

}  // namespace
