/*
 * Tries ExecutableReplacement on real files in a temporary folder. A successful install puts the
 * release's content in the program's place and then calls the restart function given at
 * construction, which here only records the call. The failure cases check that an error is
 * returned and that no restart follows it.
 */
#include "core/executable_replacement.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "minisign_tool.h"

namespace tavro {
namespace {

using testing::read_text_file;
using testing::TemporaryFolder;
using testing::write_text_file;

TEST(ExecutableReplacement, ReplacesTheProgramThenRestartsIt) {
    TemporaryFolder dir;
    const auto program = dir.path() / "tavro", release = dir.path() / "release";
    write_text_file(program, "old");
    write_text_file(release, "new");
    std::vector<std::filesystem::path> restarted;
    ExecutableReplacement installer(program, [&](const std::filesystem::path& p) {
        restarted.push_back(p);
        return Status();
    });
    ASSERT_TRUE(installer.install(release, {}).ok());
    EXPECT_EQ(read_text_file(program), "new");
    struct stat info {};
    ASSERT_EQ(::stat(program.c_str(), &info), 0);
    // The mask drops the file type bits, leaving the permissions: the installed program must be
    // executable by everyone and writable by its owner only.
    EXPECT_EQ(info.st_mode & 0777, 0755u);
    // Exactly one restart is expected, with the program's path and not the release's.
    EXPECT_EQ(restarted, std::vector<std::filesystem::path>{program});
    // The two entries are the program and the release, which therefore stays in place.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2)
        << "no temporary left";
}

TEST(ExecutableReplacement, FailsWithoutTouchingTheProgram) {
    TemporaryFolder dir;
    // The folder "gone" is never created, so there is nowhere to write the new program.
    const auto program = dir.path() / "gone" / "tavro", release = dir.path() / "release";
    write_text_file(release, "new");
    bool restarted = false;
    ExecutableReplacement installer(program, [&](const std::filesystem::path&) {
        restarted = true;
        return Status();
    });
    Status installed = installer.install(release, {});
    ASSERT_FALSE(installed.ok());
    // Searching backwards from position 0 can match only at the very start, so this checks the
    // prefix and leaves the system's reason after it open.
    EXPECT_EQ(
        installed.error().rfind("cannot write in " + program.parent_path().string() + ": ", 0), 0u)
        << installed.error();
    EXPECT_FALSE(restarted);
    EXPECT_FALSE(installer.install(dir.path() / "missing", {}).ok());
}

TEST(ExecutableReplacement, ReportsARestartThatCannotHappen) {
    Status started = ExecutableReplacement::exec_restart("/nonexistent/tavro");
    ASSERT_FALSE(started.ok());
    EXPECT_EQ(started.error(), "cannot start /nonexistent/tavro: No such file or directory");
}

}  // namespace
}  // namespace tavro
