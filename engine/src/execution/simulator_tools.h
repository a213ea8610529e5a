#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace tavro::execution {

// A tool of the ZivaV MCP protocol as the simulator serves it, with what Tavro lets it do:
// `order` (code only), `read` (the AI may read it when `aiVisible`), `history` (journal import),
// `never` (never called), `unknown` (ignored).
struct Tool {
    std::string name, role;
    bool aiVisible = false;
    nlohmann::json schema;
};

// The tools the simulator lists; with `changed`, the order tool's schema differs (a test fault).
std::vector<Tool> simulatorTools(bool changed);
// SHA-256 of the canonical schemas (names and input schemas, keys sorted), in hex.
std::string toolsFingerprint(const std::vector<Tool>& tools);
// The fingerprint of the provisional contract the engine was written against.
const std::string& contractFingerprint();

}  // namespace tavro::execution
