#include <gtest/gtest.h>

#include <filesystem>

#include "store/store.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

// The database holds every user's records: it and its write-ahead files are the user's alone,
// like the engine's other private files, whatever the process's umask.
TEST(DatabaseMode, TheDatabaseAndItsWalFilesAreMadePrivate) {
    TempDir dir;
    const fs::path file = dir.path() / "tavro.db";
    {
        tavro::store::Store store(file);
        store.write([](SQLite::Database& db) { db.exec("CREATE TABLE t (x INTEGER)"); });
        for (const char* suffix : {"", "-wal", "-shm"}) {
            const fs::path f = file.string() + suffix;
            ASSERT_TRUE(fs::exists(f)) << f;
            EXPECT_EQ(fs::status(f).permissions() & fs::perms::all,
                      fs::perms::owner_read | fs::perms::owner_write)
                << f;
        }
    }
    // An existing database keeps the mode its owner gave it.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
                    fs::perm_options::replace);
    tavro::store::Store again(file);
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}
