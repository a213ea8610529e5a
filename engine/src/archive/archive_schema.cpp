#include "archive/archive_schema.h"

namespace tavro::archive {

// The archive belongs to the computer, not to a user: its records are kept whole, as the answers
// send them (`kind` catalogue, plan, sample, month, check, job; `month` '' for the catalogue and
// the job). Past-fill credits are counted per UTC day and trader; a trader's read progress is kept
// so a read stopped by a quota resumes where it stopped.
const std::string_view archiveSchemaSql = R"sql(
CREATE TABLE archive_records (
  kind TEXT NOT NULL,
  month TEXT NOT NULL,
  body TEXT NOT NULL,
  PRIMARY KEY (kind, month)
);
CREATE TABLE past_fill_credits (
  day TEXT NOT NULL,
  address TEXT NOT NULL,
  credits INTEGER NOT NULL,
  PRIMARY KEY (day, address)
);
CREATE TABLE past_fill_progress (
  address TEXT PRIMARY KEY,
  fills_read INTEGER NOT NULL,
  needed INTEGER NOT NULL
);
)sql";

}  // namespace tavro::archive
