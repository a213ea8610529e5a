/*
 * Runs the shell's setup against a platform that only records, and checks the order of the steps
 * and the lines that reach the log. A test gives run_setup this platform, a log and an update
 * body, and may choose which step fails. The fixture owns a data folder named after the process
 * id, where the log file is read back after the run.
 */
#include "core/startup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "core/build_settings.h"

namespace tavro {
namespace {

namespace fs = std::filesystem;

// Records what the setup asks of the platform, in order; the thread's body runs at once.
class RecordingPlatform final : public SetupPlatform {
  public:
    explicit RecordingPlatform(fs::path data) : data_(std::move(data)) {}

    fs::path local_data_folder() override {
        steps.push_back("folder");
        return data_;
    }
    // The log's state at this moment tells two orders apart: a handler installed before the log
    // was opened would be recorded as one without a log.
    void install_fatal_error_handler(std::shared_ptr<ShellLog> log) override {
        steps.push_back(log->has_file() ? "handler with the log" : "handler without a log");
    }
    Status create_main_window() override {
        steps.push_back("window");
        return window_result;
    }
    // The body runs on the caller's thread, so its log lines are written before this returns and
    // no test has to join. With a failing thread_result it does not run at all.
    Status start_thread(const std::string& name, std::function<void()> body) override {
        steps.push_back("thread " + name);
        if (thread_result.ok()) body();
        return thread_result;
    }

    std::vector<std::string> steps;
    // A default Status is a success, so a test sets only the result that should fail.
    Status window_result;
    Status thread_result;

  private:
    fs::path data_;
};

class Setup : public ::testing::Test {
  protected:
    // Removes leftovers but does not create the folder: the log's folders have to come from the
    // code under test.
    void SetUp() override {
        data_ = fs::temp_directory_path() / ("tavro-setup-" + std::to_string(::getpid()));
        fs::remove_all(data_);
    }
    void TearDown() override { fs::remove_all(data_); }

    // The log's messages, without their time stamps.
    std::vector<std::string> logged() const {
        std::ifstream in(data_ / "trade.tavro.desktop" / "logs" / "shell.log");
        std::vector<std::string> messages;
        // The stamp takes 20 characters, as in 2026-12-20T09:00:00Z, and a space follows, so the
        // message starts at offset 21. A shorter line makes substr(21) throw, which fails the
        // test.
        for (std::string line; std::getline(in, line);) {
            EXPECT_TRUE(std::regex_match(
                line.substr(0, 21), std::regex("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ ")));
            messages.push_back(line.substr(21));
        }
        return messages;
    }

    fs::path data_;
};

TEST_F(Setup, OpensTheLogThenStartsThenOpensTheWindowThenTheUpdates) {
    RecordingPlatform platform(data_);
    auto log = std::make_shared<ShellLog>();
    const Status ready =
        run_setup(platform, log, [](std::shared_ptr<ShellLog> own) { own->write("updates: ran"); });
    EXPECT_TRUE(ready.ok());
    EXPECT_EQ(platform.steps, (std::vector<std::string>{"folder", "handler with the log", "window",
                                                        "thread updates"}));
    EXPECT_TRUE(log->has_file());
    EXPECT_EQ(logged(), (std::vector<std::string>{start_line(), "updates: ran"}));
    EXPECT_EQ(start_line(), "Tavro " + std::string(build_settings::version) +
                                " starts, a client of Tavro's server");
}

TEST_F(Setup, AWindowThatCannotBeMadeFailsTheSetupBeforeAnyUpdate) {
    RecordingPlatform platform(data_);
    platform.window_result = Status::failure("no display");
    auto log = std::make_shared<ShellLog>();
    const Status ready = run_setup(platform, log, [](std::shared_ptr<ShellLog>) {});
    ASSERT_FALSE(ready.ok());
    EXPECT_EQ(ready.error(), "no display");
    EXPECT_EQ(platform.steps,
              (std::vector<std::string>{"folder", "handler with the log", "window"}));
}

TEST_F(Setup, AnUpdatesThreadThatCannotStartIsLoggedAndTheShellGoesOn) {
    RecordingPlatform platform(data_);
    platform.thread_result = Status::failure("Resource temporarily unavailable");
    auto log = std::make_shared<ShellLog>();
    EXPECT_TRUE(run_setup(platform, log, [](std::shared_ptr<ShellLog>) {}).ok());
    EXPECT_EQ(logged(), (std::vector<std::string>{
                            start_line(),
                            "updates: cannot start the check: Resource temporarily unavailable"}));
}

}  // namespace
}  // namespace tavro
