#pragma once
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "clock/clock.h"
#include "store/store.h"

namespace tavro::app {

struct Options;

// The arguments after a tool's words, as `--name value` pairs; anything else is an error.
class ToolArgs {
 public:
  ToolArgs(std::vector<std::string> args) : args_(std::move(args)) {}
  // Parses against the names the tool accepts; false with `error` set on anything else.
  bool parse(const std::vector<std::string>& accepted, std::string& error);
  std::optional<std::string> value(const std::string& name) const;

 private:
  std::vector<std::string> args_;
  std::vector<std::pair<std::string, std::string>> values_;
};

struct ToolContext {
  const Options& options;
  store::Store& store;
  const clock::Clock& clock;
  ToolArgs args;
  std::ostream& out;
  std::ostream& err;
};

// A tool answers an exit code: 0 done, 1 failed, 2 wrong usage.
using Tool = std::function<int(ToolContext&)>;

// Command-line tools working on the data folder directly (safe beside a running engine: the
// database is in WAL mode). Areas add theirs at start-up: {"user", "create"}, {"seed", "soak"}.
class ToolRegistry {
 public:
  void add(std::vector<std::string> words, std::string usage, Tool tool);

  struct Found {
    const Tool* tool = nullptr;
    std::size_t words = 0;
  };
  // The tool whose words begin `command` (the longest such).
  Found find(const std::vector<std::string>& command) const;
  std::string list() const;

 private:
  struct Entry {
    std::vector<std::string> words;
    std::string usage;
    Tool tool;
  };
  std::vector<Entry> entries_;
};

}  // namespace tavro::app
