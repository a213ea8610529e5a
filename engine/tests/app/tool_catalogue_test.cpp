#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/engine_process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Sets a variable for the test's children, and puts the old value back after.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        set(value);
    }
    ~ScopedEnv() { set(old_); }

  private:
    void set(const std::optional<std::string>& value) {
        if (value)
            ::setenv(name_, value->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    const char* name_;
    std::optional<std::string> old_;
};

bool empty(const fs::path& dir) { return fs::is_empty(dir); }

// Without --data-dir, the listing and every usage error answer without writing anything: not in
// the default data folder (under XDG_DATA_HOME, or HOME when it is unset), not in the temporary
// folder either.
TEST(ToolCatalogue, ListingAndUsageErrorsLeaveTheDiskAsItWas) {
    TempDir dir;
    const auto home = dir.path() / "home", xdg = dir.path() / "xdg", tmp = dir.path() / "tmp";
    for (const auto& d : {home, xdg, tmp}) fs::create_directory(d);
    const struct {
        std::vector<std::string> args;
        int code;
        const char* says;  // on standard output for the listing, else on standard error
    } cases[] = {
        {{"tools"}, 0, "tavro-engine user create --email E [--password P]"},
        {{"nosuchtool"}, 2, "unknown command 'nosuchtool'"},
        {{"user", "create"}, 2, "--email is needed"},
        {{"user", "create", "--email"}, 2, "--email needs a value"},
        {{"seed", "soak", "--count", "3", "--bogus", "1"}, 2, "unexpected argument --bogus"},
        {{"auth", "sweep", "now"}, 2, "usage: tavro-engine auth sweep"},
    };
    ScopedEnv setHome("HOME", home.string());
    ScopedEnv setTmp("TMPDIR", tmp.string());
    for (const auto& xdgValue :
         {std::optional<std::string>(xdg.string()), std::optional<std::string>()}) {
        ScopedEnv setXdg("XDG_DATA_HOME", xdgValue);
        for (const auto& c : cases) {
            auto args = c.args;
            args.insert(args.begin(), {"--log-level", "error"});
            const auto r = EngineProcess::run(args);
            EXPECT_EQ(r.code, c.code) << c.args[0] << ": " << r.err;
            EXPECT_NE((c.code == 0 ? r.out : r.err).find(c.says), std::string::npos)
                << r.out << r.err;
            EXPECT_TRUE(empty(home) && empty(xdg) && empty(tmp)) << c.args[0];
        }
    }
    // A tool that fits its arguments does use the default folder.
    ScopedEnv setXdg("XDG_DATA_HOME", xdg.string());
    EXPECT_EQ(EngineProcess::run({"--log-level", "error", "auth", "sweep"}).code, 0);
    EXPECT_TRUE(fs::exists(xdg / "tavro-engine/tavro.db"));
    EXPECT_TRUE(empty(tmp));
}

}  // namespace
