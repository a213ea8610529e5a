#pragma once
#include <string>
#include <vector>

namespace tavro::app {

// Exit codes of the program.
enum ExitCode : int {
  exitOk = 0,
  exitFailed = 1,
  exitUsage = 2,
  exitDataDir = 3,
  exitStore = 4,
  exitTls = 5,
  exitListen = 6,
};

// The whole program: parses the command line, opens the data folder and either serves or runs
// a tool. Every failure is a sentence on standard error and an exit code.
int runEngine(const std::vector<std::string>& args);

}  // namespace tavro::app
