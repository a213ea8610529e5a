/*
 * Runs sample French strategy descriptions through the simulated agent and prints the points,
 * questions, draft and reply each one yields. It has no expectations to meet: the output is there
 * to be read.
 */
#include <gtest/gtest.h>

#include "agent/simulated_agent.h"

namespace tavro::agent {
namespace {

using nlohmann::json;

// Each call plans from an empty conversation at a fixed time, so samples don't influence one
// another.
TurnPlan readOne(const std::string& text) {
  TurnInput in;
  in.message = 1;
  in.text = text;
  in.strategyName = "Essai";
  in.nowMs = 1'780'000'000'000;
  return SimulatedAgent().plan(Conversation{}, in);
}

// The first characters tell the lines apart: `?` for a question header, `|` for a draft line, `!`
// for a draft issue, and the id for a point.
std::string dump(const TurnPlan& plan) {
  std::string out;
  for (const auto& p : plan.after.points)
    out += p.id + " [" + p.slot + "/" + p.status + "] «" + p.words + "» " + p.value.dump() + " " + p.note + "\n";
  if (plan.after.questions)
    for (const auto& q : plan.after.questions->items) out += "? " + q.header + "\n";
  if (plan.after.draft) {
    for (const auto& l : plan.after.draft->lines) out += "| " + l + "\n";
    for (const auto& i : plan.after.draft->issues) out += "! " + i.path + " " + i.message + "\n";
  }
  return out;
}

TEST(AgentReaderProbe, Prints) {
  for (const char* text : {
           "Je trade le BTC en 4h. J'achète quand le RSI passe sous 30 et que le prix est au-dessus de la SMA 200. "
           "Stop à 1,5 ATR, objectif 2R. Je risque 1 % du capital.",
           "Sur ETH en 1h, j'entre quand le prix croise au-dessus de la moyenne à 50.",
           "Long et short sur SOL en 15m : l'EMA 20 croise au-dessus de l'EMA 50. Stop 2 %, TP 4 %, 0,5 % du capital par trade.",
           "J'achète la cassure du plus haut des 20 dernières bougies sur BTC en daily, stop sous le plus bas des 10 dernières bougies, risque 1 %. Je sors quand le RSI dépasse 70. Pas de trade avant une annonce de la Fed.",
           "Bonjour, je suis débutant.",
       }) {
    std::cout << "==== " << text << "\n" << dump(readOne(text)) << "reply: " << readOne(text).reply << "\n";
  }
}

}  // namespace
}  // namespace tavro::agent
