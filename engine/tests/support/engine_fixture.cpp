/*
 * Sets up a store, the areas and a dispatcher before each test, then passes requests to that
 * dispatcher in-process. `call` builds on `send` and parses the answer as JSON, while `send`
 * returns the raw response.
 */
#include "support/engine_fixture.h"

namespace tavro::support {

void EngineFixture::SetUp() {
    store_ = std::make_unique<store::Store>(dir_.path() / "tavro.db");
    areas_ = std::make_unique<app::Areas>(
        app::Areas{options_, *store_, clock_, router_, tools_, {}, {}, {}, {}});
    // The store and areas exist here but `dispatcher_` is still null, so an override can install
    // routes and cannot send requests yet.
    plugIn(*areas_);
    dispatcher_ = std::make_unique<http::Dispatcher>(router_, 8443);
    // Any token other than the two yields no user, which lets a test play an unknown caller.
    dispatcher_->setTokenVerifier([](std::string_view token) -> std::optional<ids::UserId> {
        if (token == "alice") return ids::UserId{kAlice};
        if (token == "bob") return ids::UserId{kBob};
        return std::nullopt;
    });
}

http::Response EngineFixture::send(const std::string& method, const std::string& path,
                                   const std::string& body, const Headers& headers,
                                   const std::string& token) {
    http::Message req;
    req.method = method;
    req.target = path;
    req.body = body;
    req.headers = {{"Host", "localhost:8443"}, {"Authorization", "Bearer " + token}};
    // Appended, not replaced: passing "Host" or "Authorization" here gives the request two entries
    // of that name.
    for (const auto& [name, value] : headers) req.headers.emplace_back(name, value);
    return dispatcher_->dispatch(req).response;
}

Answer EngineFixture::call(const std::string& method, const std::string& path,
                           const std::string& body, const std::string& token) {
    const Headers json = body.empty() ? Headers{} : Headers{{"Content-Type", "application/json"}};
    const auto r = send(method, path, body, json, token);
    // `parse` throws on an empty or non-JSON body, so routes such as a CSV download go through
    // `send`.
    return {r.status, nlohmann::json::parse(r.body)};
}

// Matches the name's exact case and returns the first hit; an absent header and an empty one both
// give "".
std::string EngineFixture::header(const http::Response& r, const std::string& name) {
    for (const auto& [n, v] : r.headers)
        if (n == name) return v;
    return "";
}

}  // namespace tavro::support
