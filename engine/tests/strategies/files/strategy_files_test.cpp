/*
 * Checks how an uploaded file is judged before it is kept. `sniffFile` must find the media type
 * and page count from the bytes alone, `fileLabel` must turn a percent-encoded name into a display
 * label or refuse it, and `fileLimitsJson` must publish the limits. The sniffing cases are a table
 * run through one parameterised test, so a new format needs only a new row.
 */
#include "strategies/files/strategy_files.h"

#include <gtest/gtest.h>

#include "strategies/files/file_sniff.h"

namespace tavro::rules {
namespace {

struct SniffCase {
    std::string what;
    std::string bytes;
    // Empty means the bytes must be refused; `pages` is then not compared.
    std::optional<std::string> mediaType;
    std::optional<int> pages;
};

// gtest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const SniffCase& c, std::ostream* os) { *os << c.what; }

class Sniff : public ::testing::TestWithParam<SniffCase> {};

TEST_P(Sniff, ReadsTheKindFromTheBytes) {
    const auto found = sniffFile(GetParam().bytes);
    ASSERT_EQ(found.has_value(), GetParam().mediaType.has_value());
    if (!found) return;
    EXPECT_EQ(found->mediaType, *GetParam().mediaType);
    EXPECT_EQ(found->pages, GetParam().pages);
}

// Two page objects, spelled `/Type /Page` and `/Type/Page`, beside a `/Type /Pages` node that must
// not be counted: 2, not 3.
const std::string kPdf =
    "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n2 0 obj << /Type /Pages /Kids [3 "
    "0 R 4 0 R] "
    "/Count 2 >> endobj\n3 0 obj << /Type /Page /Parent 2 0 R >> endobj\n4 0 obj "
    "<</Type/Page/Parent 2 0 R>> endobj\n";

// Explicit lengths keep the zero bytes, at which a plain literal would be cut. The ELF literal is
// split because `E` is a hex digit and would join the `\x7F` escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, Sniff,
    ::testing::Values(
        SniffCase{"pdf with two pages", kPdf, "application/pdf", 2},
        SniffCase{"pdf with compressed pages", "%PDF-1.7\n1 0 obj << /Type /ObjStm >>",
                  "application/pdf", std::nullopt},
        SniffCase{"png", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), "image/png",
                  std::nullopt},
        SniffCase{"jpeg", "\xFF\xD8\xFF\xE0 JFIF", "image/jpeg", std::nullopt},
        SniffCase{"gif", "GIF89a....", "image/gif", std::nullopt},
        SniffCase{"webp", std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), "image/webp", std::nullopt},
        SniffCase{"french notes", "Règle : j'entre quand le RSI passe sous 30.\n",
                  "text/plain; charset=utf-8", std::nullopt},
        SniffCase{"html named .txt", "  <!DOCTYPE html><script>alert(1)</script>", std::nullopt,
                  std::nullopt},
        SniffCase{"svg", "<svg xmlns='http://www.w3.org/2000/svg'></svg>", std::nullopt,
                  std::nullopt},
        SniffCase{"binary",
                  std::string("\x7F"
                              "ELF\x02\x01\x01\0",
                              8),
                  std::nullopt, std::nullopt},
        SniffCase{"latin-1 text", "caf\xE9", std::nullopt, std::nullopt},
        SniffCase{"empty", "", std::nullopt, std::nullopt}));

TEST(FileLabel, DecodesAndCleansTheName) {
    EXPECT_EQ(fileLabel(std::string("Plan%20de%20trading.pdf")), "Plan de trading.pdf");
    EXPECT_EQ(fileLabel(std::string("r%C3%A8gles.txt")), "règles.txt");
    EXPECT_EQ(fileLabel(std::string("a%0Ab")), "ab");
    EXPECT_EQ(fileLabel(std::string("%20%20")), "fichier");
    EXPECT_EQ(fileLabel(std::nullopt), "fichier");
    EXPECT_EQ(fileLabel(std::string("../../etc/passwd")),
              "../../etc/passwd");  // a label, never a path
    EXPECT_EQ(fileLabel(std::string("bad%zz")), std::nullopt);
    // `%C3` decodes to a UTF-8 lead byte with nothing after it, so the name is refused, not
    // repaired.
    EXPECT_EQ(fileLabel(std::string("cut%C3")), std::nullopt);
    EXPECT_EQ(fileLabel(std::string(250, 'a'))->size(), kMaxFileNameChars);
}

TEST(FileLimits, AreWhatTheUploadEnforces) {
    const auto limits = fileLimitsJson();
    EXPECT_EQ(limits["maxFileBytes"], 10 * 1024 * 1024);
    EXPECT_EQ(limits["maxTotalBytes"], 50 * 1024 * 1024);
    for (const auto& ext : limits["accept"]) {
        const auto text = ext.get<std::string>();
        EXPECT_TRUE(text.starts_with('.')) << text;
        EXPECT_EQ(text, [&] {
            std::string lower = text;
            // `std::tolower` is undefined for negative values, hence the cast to unsigned char
            // first.
            for (auto& c : lower)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return lower;
        }()) << text;
    }
}

}  // namespace
}  // namespace tavro::rules
