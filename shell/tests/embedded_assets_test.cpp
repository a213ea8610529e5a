/*
 * Compares the embedded asset table with the built files under TAVRO_DIST. Names from the folder
 * and keys from the table go into two sets that must be equal, while each asset is decompressed
 * and checked against its file and against the body that serve_asset gives.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "core/asset_response.h"
#include "core/asset_table.h"
#include "core/brotli_decode.h"

namespace tavro {
namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The built interface, as the executable holds it: every file, byte for byte, and nothing else.
TEST(EmbeddedAssets, HoldEveryBuiltFileByteForByte) {
    const fs::path dist = TAVRO_DIST;
    std::set<std::string> built;
    for (const auto& entry : fs::recursive_directory_iterator(dist)) {
        const std::string relative = fs::relative(entry.path(), dist).generic_string();
        // A leading slash gives the name the form of an asset key. Only a dot at the start of the
        // relative path leaves a file out.
        if (entry.is_regular_file() && !relative.starts_with('.')) built.insert("/" + relative);
    }
    std::set<std::string> embedded;
    for (const Asset& asset : embedded_assets()) {
        SCOPED_TRACE(std::string(asset.key));
        embedded.insert(std::string(asset.key));
        const std::optional<std::string> bytes = brotli_decode(asset.compressed, asset.size);
        ASSERT_TRUE(bytes.has_value());
        // The key loses its slash first, because joining dist with an absolute path would discard
        // dist.
        EXPECT_EQ(*bytes, read(dist / std::string(asset.key).substr(1)));
        EXPECT_EQ(serve_asset(asset.key, embedded_assets(), "x").body, *bytes);
    }
    EXPECT_EQ(embedded, built);
    EXPECT_TRUE(embedded.contains("/index.html"));
}

}  // namespace
}  // namespace tavro
