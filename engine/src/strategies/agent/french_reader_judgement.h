#pragma once
// Phrases of judgement ("le contexte", "une annonce de la Fed", "support"), indicators the rules
// do not have, and the words of a method the reader cannot turn into a rule.
#include "strategies/agent/french_reader_part.h"

namespace tavro::agent::reader {

bool judgmentWord(string_view w);
bool unknownIndicator(string_view w);
bool methodWord(string_view w);

inline bool anyJudgmentWord(const Toks& t) {
    return std::any_of(t.begin(), t.end(), [](const Token& x) { return judgmentWord(x.text); });
}
inline bool anyMethodWord(const Toks& t) {
    return std::any_of(t.begin(), t.end(), [](const Token& x) { return methodWord(x.text); });
}

// The trader's words as a judgement line: one line, without « », of bounded length.
std::string judgmentText(std::string words);

}  // namespace tavro::agent::reader
