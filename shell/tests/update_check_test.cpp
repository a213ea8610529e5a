/*
 * Drives the update check from manifest to installation against an HTTP server on loopback, with
 * scripted dialogs and, in most runs, a recording installer. The fixture signs a release with a
 * key made for the test, serves it beside a manifest that carries its address and signature, and
 * runs the check as version 0.1.20. The log lines, the dialogs and what the installer saw are then
 * compared word for word. The server answers from a map, so publishing again within a test
 * replaces the release and the manifest.
 */
#include "core/update_check.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>

#include <map>
#include <nlohmann/json.hpp>
#include <thread>

#include "core/executable_replacement.h"
#include "minisign_tool.h"

namespace tavro {
namespace {

using testing::MinisignKey;
using testing::read_text_file;
using testing::TemporaryFolder;
using testing::write_text_file;

// The update service, on loopback for the test: fixed answers by path.
class UpdateServer {
  public:
    UpdateServer() {
        server_.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
            auto it = files_.find(request.path);
            if (it == files_.end()) {
                response.status = 404;
                return;
            }
            response.set_content(it->second, "application/octet-stream");
        });
        // Binding comes first so that the port is known before the thread starts. The constructor
        // then waits until the server runs, so that no request and no stop() can come too early.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::yield();
    }
    ~UpdateServer() {
        // stop() makes listen_after_bind return, without which the join would wait forever.
        server_.stop();
        thread_.join();
    }
    // The map has no lock and requests are answered on other threads, so call this only while no
    // request is under way.
    void serve(const std::string& path, std::string body) { files_[path] = std::move(body); }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

  private:
    httplib::Server server_;
    std::map<std::string, std::string> files_;
    int port_ = 0;
    std::thread thread_;
};

// Answers the offer with its "Installer" or "Plus tard" button, or by closing it.
class ScriptedDialogs : public MessageDialogs {
  public:
    explicit ScriptedDialogs(std::optional<std::size_t> answer) : answer_(answer) {}
    // Flattens the request into one string, such as "error | title | message [OK]", so a test
    // compares a whole dialog at once. An error dialog gets its first button whatever the script
    // says, which leaves answer_ to the offer alone.
    std::optional<std::size_t> ask(const DialogRequest& request) override {
        std::string text =
            std::string(request.kind == DialogKind::error ? "error" : "information") + " | " +
            request.title + " | " + request.message;
        for (const auto& button : request.buttons) text += " [" + button + "]";
        shown.push_back(text);
        return request.kind == DialogKind::error ? std::optional<std::size_t>(0) : answer_;
    }
    std::vector<std::string> shown;

  private:
    std::optional<std::size_t> answer_;
};

// Positions in the offer's button list: 0 is Installer, 1 is Plus tard, and no value is a dialog
// closed without a choice.
constexpr std::optional<std::size_t> kInstaller = 0, kLater = 1, kClosed = std::nullopt;

class RecordingInstaller : public ReleaseInstaller {
  public:
    // Looks at the file and its folder during the call, because the download folder is gone once
    // the check has returned.
    Status install(const std::filesystem::path& verified, const std::function<void()>&) override {
        struct stat folder {};
        ::stat(verified.parent_path().c_str(), &folder);
        // The mask drops the file type and keeps the permission bits, so a folder open to its
        // owner alone reads 0700.
        folder_mode = folder.st_mode & 0777;
        installed = read_text_file(verified);
        return failure ? Status::failure(*failure) : Status();
    }
    // Stays without a value until install is called, so a test can tell that nothing was
    // installed.
    std::optional<std::string> installed;
    unsigned folder_mode = 0;
    std::optional<std::string> failure;
};

// The offer as ScriptedDialogs flattens it, so its title, both versions and the order of the
// buttons are all checked. The manifest's notes, "Corrections", are not part of it.
const std::string kOffer =
    "information | Mise à jour de Tavro | La version 0.1.21 de Tavro est disponible ; vous avez la "
    "0.1.20.\n\nTavro se "
    "fermera le temps de l'installer, puis se rouvrira. Vos données restent sur le serveur de "
    "Tavro, sous "
    "votre compte. [Installer] [Plus tard]";

std::string failure_dialog(const std::string& error) {
    return "error | Mise à jour de Tavro | La mise à jour n'a pas été installée : " + error +
           " [OK]";
}

// The defaults describe a release that is accepted: newer than 0.1.20, signed with the expected
// key, and with the same version in its trusted comment. A test changes just the field it is
// about.
struct Release {
    std::string version = "0.1.21";
    std::string trusted_comment = "timestamp:1766200000\tversion:0.1.21";
    bool signed_by_other_key = false;
    bool tampered = false;
};

struct Outcome {
    std::vector<std::string> log;
    std::vector<std::string> dialogs;
    std::optional<std::string> installed;
    unsigned folder_mode = 0;
};

class UpdateCheck : public ::testing::Test {
  protected:
    // A fatal failure in SetUp keeps the test body from running, so the tests use both keys
    // without checking them again.
    void SetUp() override { ASSERT_TRUE(key.ok() && other.ok()) << "the minisign tool is needed"; }

    void publish(const Release& release) {
        // The name must not contain "tavro-update-": this file lies in the folder that is later
        // searched for leftover downloads by that text.
        const auto file = dir.path() / "tavro-release";
        write_text_file(file, release_bytes);
        // The signature covers the original bytes in every case. Tampering adds one character to
        // the served copy only, so the signature stays well formed and just fails to match the
        // file.
        std::string signature =
            (release.signed_by_other_key ? other : key).sign(file, release.trusted_comment);
        server.serve("/release", release.tampered ? release_bytes + "!" : release_bytes);
        server.serve("/manifest.json", nlohmann::json{{"version", release.version},
                                                      {"notes", "Corrections"},
                                                      {"pubDate", "2026-12-20T09:00:00Z"},
                                                      {"url", server.url("/release")},
                                                      {"signature", signature}}
                                           .dump());
    }

    Outcome run(std::optional<std::size_t> answer, std::vector<std::string> endpoints = {},
                Transport transport = Transport::https_or_loopback_http_for_tests) {
        // An empty list stands for the published manifest, so this helper cannot run a check
        // without endpoints.
        if (endpoints.empty()) endpoints = {server.url("/manifest.json")};
        Outcome result;
        ScriptedDialogs dialogs(answer);
        RecordingInstaller installer;
        HttpsClient http(transport);
        UpdaterConfig config{endpoints, key.profile_public_key(), true, "0.1.20"};
        check_for_update(config, {[&](std::string_view line) { result.log.emplace_back(line); },
                                  dialogs, installer, http, dir.path()});
        // The dialogs and the installer end with this call, so what they recorded is copied out
        // first.
        result.dialogs = dialogs.shown;
        result.installed = installer.installed;
        result.folder_mode = installer.folder_mode;
        return result;
    }

    // Must stay above the keys: members are built in the order of declaration, and both keys take
    // their folder from it.
    TemporaryFolder dir;
    MinisignKey key{dir.path(), "release"}, other{dir.path(), "other"};
    UpdateServer server;
    const std::string release_bytes = "#!/bin/sh\necho the new Tavro\n";
};

TEST_F(UpdateCheck, InstallsAVerifiedRelease) {
    publish({});
    Outcome r = run(kInstaller);
    EXPECT_EQ(r.log,
              (std::vector<std::string>{"updates: 0.1.21 offered",
                                        "updates: 0.1.21 downloaded and verified, installing"}));
    EXPECT_EQ(r.dialogs, std::vector<std::string>{kOffer});
    EXPECT_EQ(r.installed, release_bytes);
    EXPECT_EQ(r.folder_mode, 0700u);
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        EXPECT_EQ(entry.path().filename().string().find("tavro-update-"), std::string::npos)
            << "the download folder is removed";
    }
}

TEST_F(UpdateCheck, RemovesTheDownloadBeforeTheProcessIsReplaced) {
    publish({});
    const auto program = dir.path() / "tavro";
    const auto downloads = dir.path() / "downloads";
    write_text_file(program, "old");
    // A folder of its own, because the main one also holds the release and the program, and the
    // count below has to reach 0.
    std::filesystem::create_directory(downloads);
    // No value means the restart was never reached, which is different from reaching it with an
    // empty folder.
    std::optional<long> left_at_restart;
    // Uses the real replacement with a restart step that counts the entries and then fails. The
    // failure brings control back to the check, so its last log line can be read.
    ExecutableReplacement installer(program, [&](const std::filesystem::path&) {
        left_at_restart = std::distance(std::filesystem::directory_iterator(downloads), {});
        return Status::failure("stopped before the restart");
    });
    std::vector<std::string> log;
    ScriptedDialogs dialogs(kInstaller);
    HttpsClient http(Transport::https_or_loopback_http_for_tests);
    check_for_update({{server.url("/manifest.json")}, key.profile_public_key(), true, "0.1.20"},
                     {[&](std::string_view line) { log.emplace_back(line); }, dialogs, installer,
                      http, downloads});
    // The program already has the new bytes although the install is logged as failed, since the
    // file is replaced before the restart is tried.
    EXPECT_EQ(read_text_file(program), release_bytes);
    ASSERT_TRUE(left_at_restart) << "the restart was reached";
    EXPECT_EQ(*left_at_restart, 0) << "the release and its folder are gone before the restart";
    EXPECT_EQ(log.back(), "updates: install failed: stopped before the restart");
}

// The last three cases are signed with the right key and match their file, yet are refused because
// the trusted comment does not state the manifest's version. In the longer one, "version:0.1.210"
// begins with "version:0.1.21", so a search for that text alone would let it through.
TEST_F(UpdateCheck, RefusesAReleaseThatIsNotProvenAndSaysWhy) {
    const struct {
        const char* name;
        Release release;
        std::string error;
    } cases[] = {
        {"another key", {.signed_by_other_key = true}, "the file is signed with another key"},
        {"a tampered file", {.tampered = true}, "the signature does not match the file"},
        {"another version in the trusted comment",
         {.trusted_comment = "version:0.1.22"},
         "the signature does not state the version 0.1.21"},
        {"no version in the trusted comment",
         {.trusted_comment = "timestamp:1766200000\tfile:tavro"},
         "the signature does not state the version 0.1.21"},
        {"a longer version in the trusted comment",
         {.trusted_comment = "version:0.1.210"},
         "the signature does not state the version 0.1.21"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        publish(c.release);
        Outcome r = run(kInstaller);
        // The offer comes before the download, so a refused release still logs it, and the user
        // sees two dialogs: the offer, then the reason.
        EXPECT_EQ(r.log,
                  (std::vector<std::string>{"updates: 0.1.21 offered",
                                            "updates: download or signature refused: " + c.error}));
        EXPECT_EQ(r.dialogs, (std::vector<std::string>{kOffer, failure_dialog(c.error)}));
        EXPECT_FALSE(r.installed);
    }
}

TEST_F(UpdateCheck, PostponesWithoutDownloading) {
    publish({});
    // Closing the dialog counts as a postponement, with the same two log lines as Plus tard.
    for (auto answer : {kLater, kClosed}) {
        Outcome r = run(answer);
        EXPECT_EQ(r.log, (std::vector<std::string>{"updates: 0.1.21 offered",
                                                   "updates: postponed by the user"}));
        EXPECT_EQ(r.dialogs, std::vector<std::string>{kOffer}) << "no other dialog follows";
        EXPECT_FALSE(r.installed);
    }
}

TEST_F(UpdateCheck, LogsEachEndWithoutAnOffer) {
    // The running version is 0.1.20. An equal version, an older one and the pre-release
    // 0.1.20-rc.1, which semantic versioning places below 0.1.20, all end the same way.
    publish({.version = "0.1.20"});
    EXPECT_EQ(run(kInstaller).log, std::vector<std::string>{"updates: this version is the latest"});
    publish({.version = "0.1.19"});
    EXPECT_EQ(run(kInstaller).log, std::vector<std::string>{"updates: this version is the latest"});
    publish({.version = "0.1.20-rc.1"});
    EXPECT_EQ(run(kInstaller).log, std::vector<std::string>{"updates: this version is the latest"});

    // The leading v alone makes the version unusable: 0.1.21 would be a semantic version, v0.1.21
    // is not.
    server.serve("/broken.json", R"({"version":"v0.1.21","url":"https://x","signature":"s"})");
    const std::string broken = server.url("/broken.json");
    EXPECT_EQ(
        run(kInstaller, {broken}).log,
        std::vector<std::string>{"updates: check failed: " + broken +
                                 ": the manifest's version v0.1.21 is not a semantic version"});
    const std::string missing = server.url("/missing.json");
    EXPECT_EQ(run(kInstaller, {missing}).log,
              std::vector<std::string>{"updates: check failed: " + missing +
                                       ": The requested URL returned error: 404"});

    publish({});
    // The first endpoint answers 404 and the second has the manifest. The offer being the first
    // log line shows that the failed endpoint leaves no line ahead of it.
    auto fallback = run(kLater, {missing, server.url("/manifest.json")});
    EXPECT_EQ(fallback.log.front(), "updates: 0.1.21 offered") << "the next endpoint is asked";
}

TEST_F(UpdateCheck, IsNotCheckedWithoutASoundSetup) {
    publish({});
    const std::string http = server.url("/manifest.json");
    // Plain http passes only when the test transport and a loopback address come together. Here
    // the address is loopback but the transport is https_only; in the next check it is the other
    // way round.
    EXPECT_EQ(run(kInstaller, {http}, Transport::https_only).log,
              std::vector<std::string>{"updates: not checked (the endpoint " + http +
                                       " is not an https address)"});
    EXPECT_EQ(
        run(kInstaller, {"http://updates.example/manifest.json"}).log,
        std::vector<std::string>{"updates: not checked (the endpoint "
                                 "http://updates.example/manifest.json is not an https address)"});

    Outcome none;
    ScriptedDialogs dialogs(kInstaller);
    RecordingInstaller installer;
    HttpsClient client;
    // Calls the check directly, as run() would fill in the published manifest.
    check_for_update({{}, "", true, "0.1.20"},
                     {[&](std::string_view line) { none.log.emplace_back(line); }, dialogs,
                      installer, client, dir.path()});
    EXPECT_EQ(none.log,
              std::vector<std::string>{"updates: not checked (no update endpoint is configured)"});
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(UpdateCheck, NeverFetchesAReleaseOverPlainHttpInProduction) {
    publish({});
    // Built without an argument, the client refuses even the loopback server that the other tests
    // reach, and the body stays empty although the manifest is there to be fetched.
    HttpsClient production;
    std::string body;
    auto got = production.get_text(server.url("/manifest.json"), 1 << 20, body);
    ASSERT_FALSE(got.ok());
    EXPECT_TRUE(body.empty());
}

}  // namespace
}  // namespace tavro
