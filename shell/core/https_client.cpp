/*
 * Fetches an address with one blocking libcurl request and passes the answer to a string or a new
 * file. Both getters first ask allows(), then wrap their destination in a Sink and hand it to
 * fetch(), which configures curl. curl calls on_data for each block, and that is where the size
 * limit is enforced. After a failure the destination may hold part of an answer, so callers must
 * go by the returned Status.
 */
#include "core/https_client.h"

#include <curl/curl.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>

#include "core/address.h"

namespace tavro {
namespace {

// Lives on the getter's stack, and its write function refers to the getter's locals. That holds
// because fetch() returns only when the transfer is over.
struct Sink {
    std::size_t max_bytes = 0;
    std::size_t received = 0;
    bool too_large = false;
    std::function<bool(const char*, std::size_t)> write;
};

std::size_t on_data(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const std::size_t bytes = size * count;
    // Since received never exceeds max_bytes, the subtraction cannot wrap, whereas adding bytes to
    // received could. With a limit of 10 and 8 received, a block of 2 passes and a block of 3 is
    // refused. Returning a count other than bytes makes curl abort the transfer.
    if (bytes > sink->max_bytes - sink->received) {
        sink->too_large = true;
        return 0;
    }
    sink->received += bytes;
    return sink->write(data, bytes) ? bytes : 0;
}

// Compares the parsed host rather than a prefix of the text, so a longer host name that merely
// starts with "localhost" does not match.
bool is_loopback_http(const std::string& url) {
    auto address = parse_address(url);
    return address && address->scheme == "http" &&
           (address->host == "127.0.0.1" || address->host == "localhost" ||
            address->host == "[::1]");
}

Status fetch(const std::string& url, Transport transport, Sink& sink) {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) return Status::failure("the download library cannot start");

    const bool test_http =
        transport == Transport::https_or_loopback_http_for_tests && is_loopback_http(url);
    char error[CURL_ERROR_SIZE] = "";
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, test_http ? "http" : "https");
    // Keeps a redirect from leading an https request down to plain http.
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, test_http ? 0L : 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    // Turns HTTP statuses of 400 and above into errors, so that a server's error page is not
    // stored as the answer.
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    // Keeps curl from using signals for its timeouts, which matters in a program with several
    // threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
    // Give up on an answer that stays below 1 byte/s for a minute rather than on a fixed total.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, "Tavro-updater");
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_data);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);

    CURLcode code = curl_easy_perform(c);
    // Tested before the curl code, because the abort from on_data would otherwise be reported as a
    // general write error.
    if (sink.too_large) return Status::failure(url + ": the answer is larger than expected");
    if (code != CURLE_OK) {
        return Status::failure(url + ": " +
                               (error[0] ? std::string(error) : curl_easy_strerror(code)));
    }
    return {};
}

}  // namespace

HttpsClient::HttpsClient(Transport transport) : transport_(transport) {}

bool HttpsClient::allows(const std::string& url) const {
    if (scheme_of(url) == "https" && parse_address(url)) return true;
    return transport_ == Transport::https_or_loopback_http_for_tests && is_loopback_http(url);
}

Status HttpsClient::get_text(const std::string& url, std::size_t max_bytes,
                             std::string& body) const {
    if (!allows(url)) return Status::failure(url + " is not an https address");
    body.clear();
    Sink sink{max_bytes, 0, false, [&body](const char* data, std::size_t n) {
                  body.append(data, n);
                  return true;
              }};
    return fetch(url, transport_, sink);
}

Status HttpsClient::get_file(const std::string& url, std::size_t max_bytes,
                             const std::filesystem::path& file) const {
    if (!allows(url)) return Status::failure(url + " is not an https address");
    // The "x" makes opening fail when the file already exists, so a leftover download must be
    // removed before a retry.
    std::unique_ptr<FILE, decltype(&std::fclose)> out(std::fopen(file.c_str(), "wbx"), std::fclose);
    if (!out) return Status::failure("the download cannot be written");
    Sink sink{max_bytes, 0, false, [&out](const char* data, std::size_t n) {
                  return std::fwrite(data, 1, n, out.get()) == n;
              }};
    Status fetched = fetch(url, transport_, sink);
    // fwrite may only have filled the buffer, so a full disk can first show up here. An earlier
    // fetch failure keeps its own message.
    if (std::fflush(out.get()) != 0 && fetched.ok())
        return Status::failure("the download cannot be written");
    return fetched;
}

}  // namespace tavro
