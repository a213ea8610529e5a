#pragma once
// French words for the values and operators of valid rules, shared by the lines and by what the
// backtester's replay shows of each condition (`ReplayOperand`: `label`, `unit`).
#include <nlohmann/json_fwd.hpp>
#include <string>

namespace tavro::rules {

// A value as a French noun phrase: "le " + "RSI 14", "l'" + "EMA 20", "" + "30".
struct Phrase {
    std::string article;
    std::string noun;
};

// `percent`: a bare number is written as a percentage (it faces a percentage).
Phrase operandPhrase(const nlohmann::json& operand, bool percent = false);
std::string withArticle(const Phrase& phrase);  // "le RSI 14"
std::string afterDe(const Phrase& phrase);  // "du RSI 14", "de la clôture", "de l'EMA 20", "de 30"

// The replay's label of an operand: "RSI 14", "Clôture", "1,02 × SMA 50", "30".
std::string operandLabel(const nlohmann::json& operand);

// The replay's unit of an operand: "%", "price" or "" (no unit); a bare number takes the unit of
// the value it faces.
std::string operandUnit(const nlohmann::json& operand, const nlohmann::json& facing);

// The verb of a numeric condition: "passe sous", "est au-dessus de"...
std::string operatorPhrase(const std::string& op);

// A whole numeric condition: "le RSI 14 passe sous 30".
std::string conditionPhrase(const nlohmann::json& condition);

// A decimal number of the rules in French ("1,5", "−2").
std::string french(const nlohmann::json& number);

}  // namespace tavro::rules
