#pragma once
// From what the reader found to the conversation's points, draft, questions and readiness. The
// draft is rebuilt from the points each time, so every rule line traces back to a point.
#include <cstdint>
#include <string>
#include <vector>

#include "strategies/agent/conversation.h"
#include "strategies/agent/french_reader.h"

namespace tavro::agent {

// Notes each finding of one source as a point (exact repeats of a point are not noted twice).
// Answers the ids of the new points.
std::vector<std::string> notePoints(Conversation& c, const std::vector<Finding>& findings,
                                    const Source& source);

// The rules the settled points write, from the template rules when there are some.
nlohmann::json buildRules(const Conversation& c, const std::string& name,
                          const std::string& without = {});

// Rebuilds the draft and each point's rule lines. A draft whose rules did not change keeps its
// version number and time.
void writeDraft(Conversation& c, const std::string& name, std::int64_t nowMs);

// Notes what is missing among the essentials (market, timeframe, entry, stop, risk) and the
// judgements to confirm, and sets the questions for them (none when nothing is missing).
void askQuestions(Conversation& c);

struct Answer {
    std::size_t index = 0;
    std::vector<std::string> selected;
    std::string other;
};

struct AnswerOutcome {
    std::vector<std::string> settled;  // point ids
    std::vector<std::string>
        unclear;  // question headers whose answer said nothing the reader knows
};

// Settles the points of the pending questions with the trader's answers (message `message`).
AnswerOutcome applyAnswers(Conversation& c, const std::vector<Answer>& answers, int message);

struct Readiness {
    bool ready = false;
    std::vector<std::string> blocking;
};

Readiness readiness(const Conversation& c, bool running);

}  // namespace tavro::agent
