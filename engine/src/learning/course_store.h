#pragma once
#include <map>
#include <optional>
#include <string>

#include "store/store.h"

namespace tavro::learning {

struct CourseRole {
    bool author = false;
    bool authorPreview = false;  // kept as set; only counts for an author
};

struct QuizRecord {
    int best = 0;
    int total = 0;
    bool passed = false;
    std::map<std::string, int> answers;  // the latest attempt's, question id to chosen index
};

struct LessonProgress {
    bool completed = false;
    double position = 0;
    std::optional<QuizRecord> quiz;
};

struct ReaderProgress {
    std::map<std::string, LessonProgress> lessons;
    std::optional<std::string> lastLesson;  // the latest progress save
};

// A validation in force: the digest validated (null: withdrawn), who signed it.
struct Publication {
    std::optional<std::string> sha256;
    std::string signerName;
};

CourseRole readRole(store::Store& store, const std::string& userId);
void setAuthor(store::Store& store, const std::string& userId, bool author);
// False when the user is not an author (nothing is changed).
bool setAuthorPreview(store::Store& store, const std::string& userId, bool on);

ReaderProgress readProgress(store::Store& store, const std::string& userId);
void saveProgress(store::Store& store, const std::string& userId, const std::string& lesson,
                  double position, bool finished, std::int64_t nowMs);
// Keeps the best score and the latest answers; a pass marks the lesson completed.
void saveAttempt(store::Store& store, const std::string& userId, const std::string& lesson,
                 int score, int total, bool passed, const std::map<std::string, int>& answers);

std::map<std::string, Publication> readPublications(store::Store& store);
void publish(store::Store& store, const std::string& lesson,
             const std::optional<std::string>& sha256, const std::optional<std::string>& signerUser,
             const std::string& signerName, std::int64_t nowMs);

void eraseUserCourse(store::Store& store, const std::string& userId);

}  // namespace tavro::learning
