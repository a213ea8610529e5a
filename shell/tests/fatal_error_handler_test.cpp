/*
 * Lets a child process die with the handler installed, then reads in the parent the log that the
 * child left. The log file is the one thing both share: SetUp clears it, the child writes it, and
 * the parent reads it once the child has ended. One case dies by an exception in a thread, the
 * other by a raised signal.
 */
#include "platform/linux/fatal_error_handler.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>

#include "core/shell_log.h"

namespace tavro::linux_shell {
namespace {

namespace fs = std::filesystem;

class FatalErrorHandler : public ::testing::Test {
  protected:
    void SetUp() override {
        // In this style the child starts the test program afresh instead of going on from a fork,
        // which suits a test that uses threads.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // The same name in the death test's child, which runs this again in a process of its own.
        file_ = fs::temp_directory_path() /
                (std::string("tavro-panic-") +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".log");
        fs::remove(file_);
    }
    void TearDown() override { fs::remove(file_); }

    std::string logged() const {
        std::ifstream in(file_);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    void install() const { install_fatal_error_handler(std::make_shared<ShellLog>(file_)); }

    fs::path file_;
};

// Nothing reaches standard error: the description goes to the shell log only.
TEST_F(FatalErrorHandler, LogsAnUncaughtExceptionOfAnyThread) {
    // An exception that leaves a thread's function calls std::terminate, hence SIGABRT. The
    // pattern ^$ accepts only empty standard error.
    EXPECT_EXIT(
        {
            install();
            std::thread([] { throw std::runtime_error("the asset table is damaged"); }).join();
        },
        ::testing::KilledBySignal(SIGABRT), "^$");
    // regex_match must cover the whole file, so a second line would fail as surely as a missing
    // one.
    EXPECT_TRUE(std::regex_match(
        logged(), std::regex("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ panic: the asset table "
                             "is damaged\n")))
        << logged();
}

TEST_F(FatalErrorHandler, LogsACrashSignalOnceAndEndsByIt) {
    // The child has to end by SIGSEGV itself; an ordinary exit or an abort after logging would not
    // pass.
    EXPECT_EXIT(
        {
            install();
            ::raise(SIGSEGV);
        },
        ::testing::KilledBySignal(SIGSEGV), "^$");
    EXPECT_TRUE(std::regex_match(
        logged(), std::regex("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ panic: fatal signal "
                             "SIGSEGV\n")))
        << logged();
}

}  // namespace
}  // namespace tavro::linux_shell
