/*
 * Grades a quiz question by question, then derives the pass from the total score.
 */
#include "learning/quiz_grading.h"

namespace tavro::learning {

// Integers keep the boundary exact: 3 of 4 gives 12 >= 12, 2 of 3 gives 8 < 9. An empty quiz
// fails.
bool passes(int score, int total) { return total > 0 && score * 4 >= total * 3; }

QuizResult grade(const std::vector<QuizQuestion>& quiz, const std::map<std::string, int>& answers) {
    QuizResult out;
    out.total = static_cast<int>(quiz.size());
    for (const auto& q : quiz) {
        const auto chosen = answers.find(q.id);
        const bool correct = chosen != answers.end() && chosen->second == q.answer;
        if (correct) ++out.score;
        out.results.push_back({q.id, correct, q.answer, q.explanation});
    }
    out.passed = passes(out.score, out.total);
    return out;
}

}  // namespace tavro::learning
