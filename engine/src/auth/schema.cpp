#include "auth/schema.h"

namespace tavro::auth {

// Times are milliseconds since the epoch. Secrets are stored only as hashes: refresh tokens and
// authorisation codes by SHA-256 (they are long random values), one-time codes by a keyed hash.
const std::string_view schemaSql = R"sql(
CREATE TABLE auth_users (
  id TEXT PRIMARY KEY,
  email TEXT NOT NULL UNIQUE,
  password_hash TEXT,
  user_metadata TEXT NOT NULL DEFAULT '{}',
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  email_confirmed_at INTEGER,
  last_sign_in_at INTEGER,
  deletion_requested_at INTEGER,
  erase_after INTEGER,
  deletion_cancelled_requested_at INTEGER
);
CREATE INDEX auth_users_erase_after ON auth_users(erase_after) WHERE erase_after IS NOT NULL;

CREATE TABLE auth_identities (
  user_id TEXT NOT NULL REFERENCES auth_users(id) ON DELETE CASCADE,
  provider TEXT NOT NULL,
  identity_id TEXT NOT NULL,
  identity_data TEXT NOT NULL DEFAULT '{}',
  created_at INTEGER NOT NULL,
  last_sign_in_at INTEGER NOT NULL,
  PRIMARY KEY (user_id, provider)
);

CREATE TABLE auth_sessions (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES auth_users(id) ON DELETE CASCADE,
  method TEXT NOT NULL,
  authenticated_at INTEGER NOT NULL,
  refreshed_at INTEGER NOT NULL
);
CREATE INDEX auth_sessions_user ON auth_sessions(user_id);

CREATE TABLE auth_refresh_tokens (
  token_hash TEXT PRIMARY KEY,
  session_id TEXT NOT NULL REFERENCES auth_sessions(id) ON DELETE CASCADE,
  created_at INTEGER NOT NULL,
  revoked_at INTEGER
);
CREATE INDEX auth_refresh_tokens_session ON auth_refresh_tokens(session_id);

CREATE TABLE auth_codes (
  email TEXT NOT NULL,
  purpose TEXT NOT NULL,
  code_hash TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  expires_at INTEGER NOT NULL,
  attempts INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (email, purpose)
);

CREATE TABLE auth_flows (
  id TEXT PRIMARY KEY,
  provider TEXT NOT NULL,
  code_challenge TEXT NOT NULL,
  redirect_to TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  expires_at INTEGER NOT NULL,
  auth_code_hash TEXT UNIQUE,
  user_id TEXT REFERENCES auth_users(id) ON DELETE CASCADE
);

CREATE TABLE auth_objects (
  bucket TEXT NOT NULL,
  path TEXT NOT NULL,
  owner_id TEXT NOT NULL REFERENCES auth_users(id) ON DELETE CASCADE,
  content_type TEXT NOT NULL,
  cache_control TEXT NOT NULL,
  content BLOB NOT NULL,
  updated_at INTEGER NOT NULL,
  PRIMARY KEY (bucket, path)
);
)sql";

}  // namespace tavro::auth
