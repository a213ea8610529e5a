/*
 * Defines the SQL text that schema step 1 runs to create the owner and soak tables.
 */
#include "store/core_schema.h"

namespace tavro::store {

// The CHECK on the primary key limits computer_owner to one row.
const std::string_view coreSchema = R"sql(
CREATE TABLE computer_owner (
  id          INTEGER PRIMARY KEY CHECK (id = 1),
  user_id     TEXT NOT NULL,
  email       TEXT NOT NULL,
  claimed_at  INTEGER NOT NULL
);
CREATE TABLE soak_rows (
  id          INTEGER PRIMARY KEY,
  payload     TEXT NOT NULL,
  written_at  INTEGER NOT NULL
);
)sql";

}  // namespace tavro::store
