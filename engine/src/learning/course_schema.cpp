#include "learning/course_schema.h"

namespace tavro::learning {

// `course_roles`: the author role is given by a tool, never by a call; `author_preview` only
// matters for an author. `course_progress.read_at` is the last progress save (null when the lesson
// was only finished by its quiz): the latest one is the reader's last lesson. `course_quiz` keeps
// the best graded attempt and the answers of the latest one. `course_publications` holds the
// validation in force per lesson: a lesson is published while its served digest equals `sha256`;
// a null `sha256` is a withdrawal that overrides the validation shipped with the lesson file.
const std::string_view courseSchemaSql = R"sql(
CREATE TABLE course_roles (
  user_id TEXT PRIMARY KEY,
  author INTEGER NOT NULL DEFAULT 0 CHECK (author IN (0, 1)),
  author_preview INTEGER NOT NULL DEFAULT 0 CHECK (author_preview IN (0, 1))
);
CREATE TABLE course_progress (
  user_id TEXT NOT NULL,
  lesson_id TEXT NOT NULL,
  completed INTEGER NOT NULL DEFAULT 0 CHECK (completed IN (0, 1)),
  position REAL NOT NULL DEFAULT 0 CHECK (position >= 0 AND position <= 1),
  read_at INTEGER,
  PRIMARY KEY (user_id, lesson_id)
);
CREATE TABLE course_quiz (
  user_id TEXT NOT NULL,
  lesson_id TEXT NOT NULL,
  best INTEGER NOT NULL,
  total INTEGER NOT NULL,
  passed INTEGER NOT NULL CHECK (passed IN (0, 1)),
  answers TEXT NOT NULL,
  PRIMARY KEY (user_id, lesson_id)
);
CREATE TABLE course_publications (
  lesson_id TEXT PRIMARY KEY,
  sha256 TEXT,
  signer_user TEXT,
  signer_name TEXT NOT NULL,
  at_ms INTEGER NOT NULL
);
)sql";

}  // namespace tavro::learning
