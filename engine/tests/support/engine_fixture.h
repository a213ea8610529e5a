#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "app/areas.h"
#include "clock/clock.h"
#include "http/dispatcher.h"
#include "http/router.h"
#include "store/store.h"
#include "support/temp_dir.h"
#include "support/users.h"

namespace tavro::support {

struct Answer {
    int status;
    nlohmann::json body;
};

using Headers = std::vector<std::pair<std::string, std::string>>;

// Areas behind the engine's real dispatcher (identity, ids, limits, JSON errors) on a fresh data
// folder, without sockets; the tokens "alice" and "bob" stand for kAlice and kBob. A test plugs in
// the areas it needs; the clock starts at `now`.
class EngineFixture : public ::testing::Test {
  protected:
    explicit EngineFixture(std::int64_t now) : clock_{now} {}

    void SetUp() override;
    virtual void plugIn(app::Areas& areas) = 0;

    http::Response send(const std::string& method, const std::string& path, const std::string& body,
                        const Headers& headers, const std::string& token = "alice");
    // A JSON request (when it has a body) and its JSON answer.
    Answer call(const std::string& method, const std::string& path, const std::string& body = "",
                const std::string& token = "alice");
    static std::string header(const http::Response& r, const std::string& name);

    // Declared in the order they are built, so they close in reverse: the dispatcher first, the
    // folder last.
    TempDir dir_;
    app::Options options_;
    clock::ManualClock clock_;
    http::Router router_;
    app::ToolRegistry tools_;
    std::unique_ptr<store::Store> store_;
    std::unique_ptr<app::Areas> areas_;
    std::unique_ptr<http::Dispatcher> dispatcher_;
};

}  // namespace tavro::support
