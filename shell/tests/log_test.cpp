/*
 * Covers the log from the text of one line up to the files on disk. log_line is checked alone for
 * its time format and its escaping; open_shell_log is then run in a fresh folder for each test,
 * for appending, rotation, folder creation and a folder that cannot be used. The tests read the
 * files while the log is still open, so a line must have reached the file when write returns.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/log_files.h"
#include "core/log_line.h"
#include "core/shell_log.h"

namespace tavro {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The process id and the test's name make up the folder's name, so tests running side by side do
// not share files.
class LogFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("tavro-log-test-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override {
        // A test may have taken away the right to write here; it is given back before the folder
        // is removed.
        fs::permissions(folder_, fs::perms::owner_all);
        fs::remove_all(folder_);
    }
    void write_log_of(std::uintmax_t size) {
        std::ofstream(folder_ / "shell.log", std::ios::binary) << std::string(size, 'x');
    }
    fs::path folder_;
};

// The 999 milliseconds must be cut off, not rounded up to second 08. An empty message still keeps
// the space after the Z.
TEST(LogLine, IsUtcAtWholeSecondsZeroPadded) {
    const auto when =
        sys_days{year{2026} / January / 5} + hours{9} + minutes{3} + seconds{7} + milliseconds{999};
    EXPECT_EQ(log_line(when, "updates: this version is the latest"),
              "2026-01-05T09:03:07Z updates: this version is the latest\n");
    EXPECT_EQ(
        log_line(sys_days{year{1999} / December / 31} + hours{23} + minutes{59} + seconds{59}, ""),
        "1999-12-31T23:59:59Z \n");
}

TEST(LogLine, EscapesWhatCouldBreakOrForgeALine) {
    const struct {
        // A view with an explicit length of 22 carries the zero byte, which would otherwise end
        // the text. The bidi literal is split because "abc" would be read as more hex digits of
        // the escape before it.
        std::string_view message;
        std::string_view written;
    } cases[] = {
        {"updates: check failed: x\n2026-01-01T00:00:00Z updates: 9.9.9 offered",
         "updates: check failed: x\\n2026-01-01T00:00:00Z updates: 9.9.9 offered"},
        {"a\r\nb\tc", "a\\r\\nb\\tc"},
        {std::string_view("nul\0bell\a esc\x1b[2J del\x7f", 22),
         "nul\\x00bell\\x07 esc\\x1b[2J del\\x7f"},
        {"c1 \xc2\x85 \xc2\x9b", "c1 \\u0085 \\u009b"},
        {"line\xe2\x80\xa8para\xe2\x80\xa9", "line\\u2028para\\u2029"},
        {"bidi \xe2\x80\xae"
         "abc\xe2\x81\xa6",
         "bidi \\u202eabc\\u2066"},
        {"bad \xff\xc0\xaf \xe2\x82 \xed\xa0\x80",
         "bad \\xff\\xc0\\xaf \\xe2\\x82 \\xed\\xa0\\x80"},
        {"kept: é € 😀 \\ \" ' path/to/file", "kept: é € 😀 \\ \" ' path/to/file"},
    };
    const auto when = sys_days{year{2026} / January / 5};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.message));
        EXPECT_EQ(log_line(when, c.message),
                  "2026-01-05T00:00:00Z " + std::string(c.written) + "\n");
    }
}

TEST_F(LogFolder, AppendsOneLinePerMessageWithTheClocksTime) {
    write_log_of(0);
    std::ofstream(folder_ / "shell.log") << "earlier\n";
    system_clock::time_point when = sys_days{year{2026} / March / 1} + hours{12};
    // The clock is captured by reference, so moving when forward by 61 seconds takes the second
    // line from 12:00:00 to 12:01:01.
    const auto log = open_shell_log(folder_, [&] { return when; });
    ASSERT_TRUE(log->has_file());
    log->write("first");
    when += seconds{61};
    log->write("panic: second");
    EXPECT_EQ(read(folder_ / "shell.log"),
              "earlier\n2026-03-01T12:00:00Z first\n2026-03-01T12:01:01Z panic: second\n");
}

TEST_F(LogFolder, RotatesOnlyAboveTenMebibytes) {
    struct Case {
        std::uintmax_t size;
        bool rotated;
    };
    // Ten mebibytes are 10 * 1024 * 1024 = 10485760 bytes. A log of exactly that size stays, and
    // one byte more rotates it.
    for (const Case c : {Case{10485760, false}, Case{10485761, true}}) {
        SCOPED_TRACE(c.size);
        fs::remove(folder_ / "shell.old.log");
        std::ofstream(folder_ / "shell.old.log") << "older";
        write_log_of(c.size);
        const auto log = open_shell_log(folder_);
        log->write("start");
        // Without rotation the old log keeps the 5 bytes of "older"; with it, the former log of
        // 10485761 bytes takes its place.
        EXPECT_EQ(fs::file_size(folder_ / "shell.old.log"), c.rotated ? c.size : 5u);
        // The time has a fixed width, so a sample line gives the right size whatever the clock
        // says: 27 bytes after rotation, or 10485760 + 27 = 10485787 without.
        EXPECT_EQ(fs::file_size(folder_ / "shell.log"),
                  (c.rotated ? 0 : c.size) + std::string("2026-01-01T00:00:00Z start\n").size());
    }
}

TEST_F(LogFolder, CreatesMissingFoldersWithTheirParents) {
    const auto log = open_shell_log(folder_ / "a" / "logs");
    log->write("hello");
    EXPECT_TRUE(log->has_file());
    // The real clock is used here, so only the end of the line can be compared.
    EXPECT_NE(read(folder_ / "a" / "logs" / "shell.log").find(" hello\n"), std::string::npos);
}

TEST_F(LogFolder, AnUnusableFolderGivesALogThatDropsEveryLine) {
    if (::geteuid() == 0) {
        // Root writes through permissions: make the folder's place a file instead.
        std::ofstream(folder_ / "blocked") << "";
        const auto log = open_shell_log(folder_ / "blocked" / "logs");
        EXPECT_FALSE(log->has_file());
        log->write("dropped");
        return;
    }
    // The folder can still be read and entered, but nothing can be created in it. The caller must
    // get a usable log object all the same, whose write does nothing.
    fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
    const auto log = open_shell_log(folder_ / "logs");
    EXPECT_FALSE(log->has_file());
    log->write("dropped");
    EXPECT_FALSE(fs::exists(folder_ / "logs"));
}

TEST(LogFolderPath, IsUnderTheApplicationIdentifier) {
    EXPECT_EQ(log_folder("/home/ana/.local/share"),
              fs::path("/home/ana/.local/share/trade.tavro.desktop/logs"));
}

}  // namespace
}  // namespace tavro
