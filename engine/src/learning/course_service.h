#pragma once
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "learning/course_content.h"
#include "learning/course_store.h"
#include "learning/lesson_rate_limit.h"
#include "learning/quiz_grading.h"
#include "store/store.h"

namespace tavro::learning {

// What one reader may see of the course: published lessons, and the drafts too for the author
// with the preview on.
struct CourseView {
    CourseRole role;
    std::map<std::string, Publication> publications;
    bool preview() const { return role.author && role.authorPreview; }
};

// The course as loaded at start, and the answers built from it for one reader.
class CourseService {
  public:
    CourseService(CourseContent content, store::Store& store);

    const CourseContent& content() const { return content_; }
    CourseView view(const std::string& userId) const;
    bool published(const LessonContent& lesson, const CourseView& view) const;
    // The lessons this reader sees, in order.
    std::vector<const LessonContent*> visible(const CourseView& view) const;
    // The lesson if this reader sees it.
    const LessonContent* visibleLesson(const CourseView& view, std::string_view id) const;

    nlohmann::json courseJson(const std::string& userId) const;
    nlohmann::json lessonJson(const std::string& userId, const LessonContent& lesson,
                              const CourseView& view) const;

    LessonRateLimit& rateLimit() { return rateLimit_; }

  private:
    CourseContent content_;
    store::Store& store_;
    LessonRateLimit rateLimit_;
};

nlohmann::json quizResultJson(const QuizResult& result);

}  // namespace tavro::learning
