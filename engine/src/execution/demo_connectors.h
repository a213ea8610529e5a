#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "clock/clock.h"
#include "execution/key_vault.h"
#include "execution/simulator_account.h"
#include "store/store.h"

namespace tavro::execution {

// A platform whose demo account links with a key. The engine simulates each demo offline and says
// so: nothing leaves this computer, the key is only checked, sealed and kept.
struct DemoPlatform {
    std::string id, name;
    std::vector<std::string> fields;  // the key fields by name
    bool reportsRights = true;        // false: its demo cannot tell a key's rights
};

const std::vector<DemoPlatform>& demoPlatforms();
const DemoPlatform* findDemoPlatform(const std::string& id);

// The seeded history of a linked demo account, for the journal's exchange import: every fill
// since the account opened and the funding paid or received on the open positions, hourly.
struct FundingPayment {
    std::string market;
    std::int64_t atMs = 0;
    Decimal rate, amount;  // amount: positive when received
};
struct DemoHistory {
    std::vector<Fill> fills;
    std::vector<FundingPayment> funding;
};

class DemoConnectors {
  public:
    DemoConnectors(store::Store& store, const clock::Clock& clock, KeyVault& vault)
        : store_(store), clock_(clock), vault_(vault) {}

    nlohmann::json keysCapability(const std::string& userId);
    // The fields by name; 422 per field when one is missing or malformed. Answers `savedAtMs`.
    nlohmann::json storeKey(const std::string& userId, const std::string& platform, const nlohmann::json& body);
    nlohmann::json state(const std::string& userId, const std::string& platform);
    nlohmann::json connect(const std::string& userId, const std::string& platform);
    // Erases the key and the link.
    nlohmann::json disconnect(const std::string& userId, const std::string& platform);
    nlohmann::json account(const std::string& userId, const std::string& platform);
    // nullopt while the platform is not linked.
    std::optional<DemoHistory> history(const std::string& userId, const std::string& platform);

  private:
    store::Store& store_;
    const clock::Clock& clock_;
    KeyVault& vault_;
};

}  // namespace tavro::execution
