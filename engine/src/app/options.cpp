/*
 * Turns the argument list into an Options value or an error text. One pass goes over the
 * arguments: an engine flag takes the next argument as its value, other words gather into the
 * command, and the first bad argument ends the parse. The data folder is settled last, so the
 * environment is read only when no --data-dir was given.
 */
#include "app/options.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#ifndef TAVRO_DEFAULT_WEB_ROOT
#define TAVRO_DEFAULT_WEB_ROOT ""
#endif

namespace tavro::app {

namespace {

// The whole text has to be the number. from_chars stops at the first character that does not fit,
// and p == end then turns down `80x`; an empty text, a leading space or plus sign, and a value too
// large for T fail through ec.
template <typename T>
bool parseNumber(const std::string& text, T& out) {
  const auto* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && p == end;
}

// `0.5` and `1e3` pass. strtod also reads `inf` and `nan` in full, which is why isfinite is asked
// as well.
bool parseSpeed(const std::string& text, double& out) {
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return !text.empty() && end == text.c_str() + text.size() && std::isfinite(out) && out > 0 && out <= 1e6;
}

}  // namespace

std::filesystem::path defaultDataDir() {
  // The XDG rules accept only absolute paths, so an empty or relative value is passed over.
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x == '/') return std::filesystem::path(x) / "tavro-engine";
  const char* home = std::getenv("HOME");
  // With HOME unset or empty the folder falls under the current directory.
  return std::filesystem::path(home && *home ? home : ".") / ".local/share/tavro-engine";
}

std::string usage() {
  return "usage: tavro-engine [serve] [--data-dir DIR] [--port N] [--log-level error|warn|info|debug]\n"
         "                    [--clock-start MS] [--clock-speed X] [--web-root DIR]\n"
         "                    [--auth-access-token-seconds N] [--auth-reauthenticate-after SECONDS]\n"
         "                    [--auth-disable-provider google|apple] [--auth-email-interval SECONDS]\n"
         "       tavro-engine <tool> [arguments]   (tavro-engine tools lists them)\n";
}

ParseResult parseOptions(const std::vector<std::string>& args) {
  Options o;
  o.webRoot = TAVRO_DEFAULT_WEB_ROOT;
  std::optional<std::filesystem::path> dataDir;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const auto& a = args[i];
    // A new option has to be named both here and in the chain below. Missing here, it counts as
    // unknown or as part of the command; missing there, it falls into the last branch and sets the
    // web root.
    const bool engineFlag = a == "--data-dir" || a == "--port" || a == "--log-level" ||
                            a == "--clock-start" || a == "--clock-speed" || a == "--web-root" ||
                            a == "--auth-access-token-seconds" || a == "--auth-reauthenticate-after" ||
                            a == "--auth-disable-provider" || a == "--auth-email-interval";
    // Help is seen even among a tool's arguments, unless an earlier argument has failed or it
    // stands where an engine flag's value is due.
    if (a == "--help" || a == "-h") return {std::nullopt, "help"};
    if (!engineFlag) {
      // In `user create --email E --port 9000` the first four go to the command, as a word came
      // before --email, while --port is still taken by the engine.
      if (a.starts_with("--") && o.command.empty()) return {std::nullopt, "unknown option " + a};
      o.command.push_back(a);
      continue;
    }
    if (i + 1 >= args.size()) return {std::nullopt, a + " needs a value"};
    // The next argument is the value whatever it looks like, so `--port --help` fails as a bad
    // port.
    const auto& v = args[++i];
    if (a == "--data-dir") {
      if (v.empty()) return {std::nullopt, "--data-dir needs a folder"};
      // Made absolute now, so a later change of the current directory does not move it.
      dataDir = std::filesystem::absolute(v);
    } else if (a == "--port") {
      if (!parseNumber(v, o.port) || o.port < 0 || o.port > 65535) return {std::nullopt, "--port needs a number from 0 to 65535"};
    } else if (a == "--log-level") {
      if (!log::parseLevel(v, o.logLevel)) return {std::nullopt, "--log-level is one of error, warn, info, debug"};
    } else if (a == "--clock-start") {
      clock::Millis ms = 0;
      if (!parseNumber(v, ms) || ms < 0) return {std::nullopt, "--clock-start needs milliseconds since 1970"};
      o.clockStart = ms;
    } else if (a == "--clock-speed") {
      if (!parseSpeed(v, o.clockSpeed)) return {std::nullopt, "--clock-speed needs a number above 0"};
    } else if (a == "--auth-access-token-seconds") {
      if (!parseNumber(v, o.authAccessTokenSeconds) || o.authAccessTokenSeconds < 1 || o.authAccessTokenSeconds > 86400)
        return {std::nullopt, "--auth-access-token-seconds needs a number from 1 to 86400"};
    } else if (a == "--auth-reauthenticate-after") {
      if (!parseNumber(v, o.authReauthenticateAfterSeconds) || o.authReauthenticateAfterSeconds < 0)
        return {std::nullopt, "--auth-reauthenticate-after needs a number of seconds"};
    } else if (a == "--auth-email-interval") {
      if (!parseNumber(v, o.authEmailIntervalSeconds) || o.authEmailIntervalSeconds < 0 || o.authEmailIntervalSeconds > 3600)
        return {std::nullopt, "--auth-email-interval needs a number of seconds from 0 to 3600"};
    } else if (a == "--auth-disable-provider") {
      if (v != "google" && v != "apple") return {std::nullopt, "--auth-disable-provider is google or apple"};
      // Repeats add up here, so both providers can be switched off; for the other options the last
      // value given counts.
      o.authDisabledProviders.push_back(v);
    } else {
      o.webRoot = v;
    }
  }
  o.dataDir = dataDir ? *dataDir : defaultDataDir();
  return {o, ""};
}

}  // namespace tavro::app
