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
// A usage line is the tool's words and the flags it takes, each with a value, the optional ones
// in brackets, then its description after two spaces: "user create --email E [--password P]  …".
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
    // Why the arguments after the tool's words in `command` do not fit its usage line (a flag it
    // does not name, one without a value, a required one missing), with that line; empty when
    // they fit or no tool matches.
    std::string usageError(const std::vector<std::string>& command) const;

  private:
    struct Entry {
        std::vector<std::string> words;
        std::string usage;
        Tool tool;
        std::vector<std::string> flags;     // every flag the usage line names
        std::vector<std::string> required;  // those outside brackets
    };
    const Entry* match(const std::vector<std::string>& command) const;
    std::vector<Entry> entries_;
};

}  // namespace tavro::app
