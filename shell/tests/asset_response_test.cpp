/*
 * Checks how asset requests are answered, how a path maps to a MIME type and how the content
 * security policy is put together. The asset test builds small tables of Brotli-compressed texts,
 * passes them to serve_asset with a target and a policy, and compares the status, headers and
 * decompressed body. The other two tests compare plain return values with literal strings.
 */
#include "core/asset_response.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/content_security_policy.h"
#include "core/mime_type.h"

namespace tavro {
namespace {

std::vector<unsigned char> compress(const std::string& text) {
    std::vector<unsigned char> out(BrotliEncoderMaxCompressedSize(text.size()));
    // On entry size is the buffer's capacity; the encoder replaces it with the length written, and
    // the resize below trims the buffer to that.
    std::size_t size = out.size();
    BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                          reinterpret_cast<const uint8_t*>(text.data()), &size, out.data());
    out.resize(size);
    return out;
}

// The texts stand before the vectors compressed from them because globals in one source file are
// initialised in order of definition.
const std::string page = "<!doctype html><div id=\"root\"></div>";
const std::string script = "console.log('tavro')";
const std::string guide = "<p>guide</p>";
const std::vector<unsigned char> page_bytes = compress(page);
const std::vector<unsigned char> script_bytes = compress(script);
const std::vector<unsigned char> guide_bytes = compress(guide);

// The last field is the length of the uncompressed text: 36 for /index.html, whatever page_bytes
// measures. The damaged table below claims 37 for the same stream.
const Asset fixture[] = {
    {"/assets/index-3f9a.js", script_bytes, script.size()},
    {"/guide/index.html", guide_bytes, guide.size()},
    {"/index.html", page_bytes, page.size()},
};
// Leaves out /index.html, the entry that unknown paths otherwise fall back to, so that a miss
// gives 404.
const Asset without_page[] = {fixture[0], fixture[1]};
// A stored size that the stream does not give: the entry cannot be served.
const Asset damaged[] = {{"/index.html", page_bytes, page.size() + 1}};

const std::string csp = "default-src 'self'";
// Vectors compare element by element, so the order of the headers is part of what is expected.
const std::vector<Header> html_headers = {{"Content-Type", "text/html"},
                                          {"X-Content-Type-Options", "nosniff"},
                                          {"Content-Security-Policy", csp},
                                          {"Cache-Control", "no-cache"}};
const std::vector<Header> script_headers = {{"Content-Type", "text/javascript"},
                                            {"X-Content-Type-Options", "nosniff"}};
const std::vector<Header> plain_headers = {{"Content-Type", "text/plain; charset=utf-8"}};

// One row: target, table and policy go into serve_asset; status, headers and body must come out.
struct Case {
    const char* name;
    std::string target;
    AssetTable table;
    std::string policy;
    int status;
    std::vector<Header> headers;
    std::string body;
};

// An unknown path such as /journal/entries/42 gets the page with status 200, while /guide finds
// /guide/index.html with or without its slash. A policy with a line break gives 500 for the page,
// but a script still gets 200 because its answer carries no policy header.
TEST(AssetResponse, AnswersEachRequestAsTheTableSays) {
    const std::vector<Case> cases = {
        {"root", "/", fixture, csp, 200, html_headers, page},
        {"empty path", "", fixture, csp, 200, html_headers, page},
        {"page", "/index.html", fixture, csp, 200, html_headers, page},
        {"page with a query", "/index.html?code=abc&x=1", fixture, csp, 200, html_headers, page},
        {"unknown path", "/journal/entries/42", fixture, csp, 200, html_headers, page},
        {"script", "/assets/index-3f9a.js", fixture, csp, 200, script_headers, script},
        {"script with a trailing slash", "/assets/index-3f9a.js/", fixture, csp, 200,
         script_headers, script},
        {"folder with its index", "/guide", fixture, csp, 200, html_headers, guide},
        {"folder with a slash", "/guide/", fixture, csp, 200, html_headers, guide},
        {"no page in the table", "/missing", without_page, csp, 404, plain_headers, "Introuvable."},
        {"invalid header value", "/", fixture, "default-src 'self'\r\nX-Injected: 1", 500,
         plain_headers, "Erreur."},
        {"script needs no policy", "/assets/index-3f9a.js", fixture, "bad\nvalue", 200,
         script_headers, script},
        {"damaged entry", "/", damaged, csp, 500, plain_headers, "Erreur."},
    };
    for (const Case& c : cases) {
        // Names the row in a failure message; EXPECT then lets the remaining rows run.
        SCOPED_TRACE(c.name);
        const AssetResponse response = serve_asset(c.target, c.table, c.policy);
        EXPECT_EQ(response.status, c.status);
        EXPECT_EQ(response.headers, c.headers);
        EXPECT_EQ(response.body, c.body);
    }
}

// Only what follows the last dot of the last path segment counts, in either case: .CSS is
// text/css, archive.tar.gz is judged by gz, and the dot in /assets.v2/readme is ignored. An
// unknown or absent extension gives application/octet-stream.
TEST(MimeType, FollowsTheFileExtension) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/index.html", "text/html"},
        {"/assets/index-3f9a.js", "text/javascript"},
        {"/assets/index-3f9a.CSS", "text/css"},
        {"/assets/logo.svg", "image/svg+xml"},
        {"/manifest.json", "application/json"},
        {"/favicon.ico", "image/vnd.microsoft.icon"},
        {"/assets/outfit-latin-400.woff2", "font/woff2"},
        {"/assets/KaTeX_Main-Regular.ttf", "font/ttf"},
        {"/assets/binance.png", "image/png"},
        {"/assets/archive.tar.gz", "application/octet-stream"},
        {"/LICENSE", "application/octet-stream"},
        {"/assets.v2/readme", "application/octet-stream"},
    };
    for (const auto& [path, type] : cases) EXPECT_EQ(mime_type_for(path), type) << path;
}

// The given origins go at the end of connect-src, in their order. An empty one must not leave a
// stray space before the semicolon, which the exact comparison would catch.
TEST(ContentSecurityPolicy, ListsDirectivesInOrderAndLeavesOutEmptyOrigins) {
    EXPECT_EQ(content_security_policy({"https://*.supabase.co", "https://api.tavro.trade"}),
              "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
              "img-src 'self' data: blob:; font-src 'self' data:; "
              "connect-src 'self' ipc: http://ipc.localhost https://*.supabase.co "
              "https://api.tavro.trade; frame-src 'self' blob:; object-src blob:; "
              "base-uri 'self'; form-action 'self'");
    EXPECT_EQ(content_security_policy({"https://*.supabase.co", ""}),
              "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
              "img-src 'self' data: blob:; font-src 'self' data:; "
              "connect-src 'self' ipc: http://ipc.localhost https://*.supabase.co; "
              "frame-src 'self' blob:; object-src blob:; base-uri 'self'; form-action 'self'");
}

}  // namespace
}  // namespace tavro
