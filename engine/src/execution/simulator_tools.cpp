/*
 * Describes the simulator's tools as JSON schemas and condenses them into a hash, so that a change
 * in the contract shows up as a different fingerprint. simulatorTools(false) is the reference list
 * behind contractFingerprint, and simulatorTools(true) gives a list that no longer matches it.
 */
#include "execution/simulator_tools.h"

#include "auth/token_material.h"

namespace tavro::execution {

using nlohmann::json;

namespace {

// Closing the object to additional properties makes a validator reject an argument the schema does
// not name.
json objectSchema(json properties, json required) {
    return {{"type", "object"}, {"properties", std::move(properties)}, {"required", std::move(required)},
            {"additionalProperties", false}};
}

const json text = {{"type", "string"}};
// Amounts travel as strings to keep their exact digits. The pattern takes "-1.50" but not ".5" or
// "1e3".
const json decimalText = {{"type", "string"}, {"pattern", "^-?[0-9]+(\\.[0-9]+)?$"}};

}  // namespace

std::vector<Tool> simulatorTools(bool changed) {
    json order = {{"market", text},   {"side", {{"enum", {"long", "short"}}}},
                  {"quantity", decimalText}, {"leverage", {{"type", "integer"}}},
                  {"orderType", {{"enum", {"market", "limit"}}}}, {"limitPrice", decimalText},
                  {"stopLoss", decimalText}, {"takeProfit", decimalText}};
    // The new property is optional, yet it alters the schema text and therefore the fingerprint.
    if (changed) order["reduceOnly"] = {{"type", "boolean"}};
    return {
        {"open_order", "order", false, objectSchema(order, {"market", "side", "quantity", "leverage", "orderType"})},
        {"cancel_order", "order", false, objectSchema({{"orderId", text}}, {"orderId"})},
        {"close_position", "order", false,
         objectSchema({{"market", text}, {"percent", {{"type", "integer"}}}}, {"market", "percent"})},
        {"get_account", "read", true, objectSchema(json::object(), json::array())},
        {"get_positions", "read", true, objectSchema(json::object(), json::array())},
        {"get_open_orders", "read", false, objectSchema(json::object(), json::array())},
        {"get_fills", "history", false, objectSchema({{"fromMs", {{"type", "integer"}}}}, json::array())},
        {"get_funding", "history", false, objectSchema({{"fromMs", {{"type", "integer"}}}}, json::array())},
        {"withdraw", "never", false, objectSchema({{"amount", decimalText}, {"address", text}}, {"amount", "address"})},
    };
}

std::string toolsFingerprint(const std::vector<Tool>& tools) {
    json canonical = json::array();
    // Role and aiVisible stay out of the hash, so changing them keeps the fingerprint. The array
    // keeps the list's order, so moving a tool changes it.
    for (const auto& t : tools) canonical.push_back({{"name", t.name}, {"inputSchema", t.schema}});
    // nlohmann's objects keep their keys sorted, so dump() is the canonical text.
    return auth::sha256Hex(canonical.dump());
}

const std::string& contractFingerprint() {
    static const std::string fingerprint = toolsFingerprint(simulatorTools(false));
    return fingerprint;
}

}  // namespace tavro::execution
