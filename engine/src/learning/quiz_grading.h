#pragma once
#include <map>
#include <string>
#include <vector>

#include "learning/course_content.h"

namespace tavro::learning {

struct QuestionResult {
    std::string id;
    bool correct = false;
    int answer = 0;  // the right choice
    std::string explanation;
};

struct QuizResult {
    int score = 0;
    int total = 0;
    bool passed = false;
    std::vector<QuestionResult> results;  // in the quiz's order
};

// Three right answers out of four: a score counts as a pass from three quarters of the questions.
bool passes(int score, int total);

// Grades answers (question id to chosen index); a question left out counts as wrong. The caller
// has checked that every key is a question of the quiz.
QuizResult grade(const std::vector<QuizQuestion>& quiz, const std::map<std::string, int>& answers);

}  // namespace tavro::learning
