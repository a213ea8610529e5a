/*
 * Runs one table of addresses through is_allowed_download and is_allowed_page and checks both
 * answers for each row. Data addresses and blobs of the application's own origins may be
 * downloaded, those origins and about:blank may be opened as pages, and no row expects both.
 */
#include "core/download_policy.h"

#include <gtest/gtest.h>

namespace tavro {
namespace {

TEST(DownloadPolicy, SavesOnlyWhatThePageMadeOfItsOwnBytes) {
    // The near misses count most: a port after localhost, or a longer host that begins with
    // tavro.localhost, must be refused, while BLOB in capitals must still pass.
    const struct {
        const char* address;
        bool download;
        bool page;
    } cases[] = {
        {"blob:tavro://localhost/6f1c2d9e-0b7a-4d0e-9a51-2f0c7b1e4d33", true, false},
        {"blob:http://tavro.localhost/6f1c2d9e-0b7a-4d0e-9a51-2f0c7b1e4d33", true, false},
        {"BLOB:tavro://localhost/x", true, false},
        {"data:application/pdf;base64,JVBERi0=", true, false},
        {"data:text/html,<script>1</script>", true, false},
        {"blob:null/6f1c2d9e", false, false},
        {"blob:https://evil.example/6f1c2d9e", false, false},
        {"blob:tavro://localhost:1/6f1c2d9e", false, false},
        {"blob:http://tavro.localhost.evil.example/x", false, false},
        {"blob:", false, false},
        {"tavro://localhost/assets/index.js", false, true},
        {"http://tavro.localhost/", false, true},
        {"about:blank", false, true},
        {"https://example.com/report.pdf", false, false},
        {"file:///etc/passwd", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_allowed_download(c.address), c.download) << c.address;
        EXPECT_EQ(is_allowed_page(c.address), c.page) << c.address;
    }
}

}  // namespace
}  // namespace tavro
