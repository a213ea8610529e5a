#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "clock/clock.h"
#include "log/log.h"

namespace tavro::app {

// The command line: `tavro-engine [serve] [options]` or `tavro-engine <tool words...> [tool options]`.
struct Options {
  std::vector<std::string> command;   // empty or {"serve"} to serve; else a tool's words and its arguments
  std::filesystem::path dataDir;      // resolved: --data-dir, else $XDG_DATA_HOME/tavro-engine
  int port = 8443;
  log::Level logLevel = log::Level::info;
  std::optional<clock::Millis> clockStart;
  double clockSpeed = 1.0;
  std::filesystem::path webRoot;      // the built interface served as the preview
  // The auth stand-in: access-token lifetime, how recent a sign-in a password change needs,
  // providers switched off (`--auth-disable-provider apple`).
  int authAccessTokenSeconds = 3600;
  int authReauthenticateAfterSeconds = 24 * 3600;
  int authEmailIntervalSeconds = 60;  // between two codes sent to one address
  std::vector<std::string> authDisabledProviders;
};

struct ParseResult {
  std::optional<Options> options;
  std::string error;  // set when options is empty; "help" for --help
};

// Engine options may appear anywhere; words and unknown `--flags` after the first word belong to
// the command (tools parse their own).
ParseResult parseOptions(const std::vector<std::string>& args);

std::filesystem::path defaultDataDir();
std::string usage();

}  // namespace tavro::app
