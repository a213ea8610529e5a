#pragma once
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

#include "clock/clock.h"
#include "execution/execution_types.h"
#include "store/store.h"

namespace tavro::execution {

// Who sends an order: the user's test form, or the holder of the simulator account's reservation
// (a live copy), or a live run on its own account ("run:<id>").
struct OrderOrigin {
    std::string account;             // "" the simulator's own account
    bool reservationHolder = false;  // a reserved account accepts only its holder's orders
};

// The execution layer: every order of every module goes through placeOrder, which runs the
// safeguards, then the simulator; nothing else reaches an account. The real connector is locked
// here in code. One order at a time per engine, so checks and fills never interleave.
class ExecutionService {
  public:
    ExecutionService(store::Store& store, const clock::Clock& clock) : store_(store), clock_(clock) {}

    OrderResult placeOrder(const std::string& userId, const OrderRequest& order, const OrderOrigin& origin = {});
    // Never checked against the safeguards; refused only while another holds the account.
    OrderResult closePosition(const std::string& userId, const std::string& connector, const std::string& market,
                              int percent, const OrderOrigin& origin = {});

    nlohmann::json status(const std::string& userId);
    nlohmann::json connectSimulator(const std::string& userId);
    nlohmann::json disconnectSimulator(const std::string& userId);
    nlohmann::json setFaults(const std::string& userId, const nlohmann::json& body);
    nlohmann::json saveLimits(const std::string& userId, const Limits& limits);
    nlohmann::json account(const std::string& userId, const std::string& accountKey = "");
    nlohmann::json reconcile(const std::string& userId, const std::string& accountKey = "");
    nlohmann::json stop(const std::string& userId);
    nlohmann::json resume(const std::string& userId);
    nlohmann::json journal(const std::string& userId, int limit);

    // A live copy takes the simulator's account for itself; test orders, closes and disconnecting
    // then wait for release, while the stop stays allowed.
    void reserve(const std::string& userId, const std::string& label);
    void release(const std::string& userId);

  private:
    store::Store& store_;
    const clock::Clock& clock_;
    std::mutex orders_;
};

// The order result as the calls answer it.
nlohmann::json orderResultJson(const OrderResult& r);

}  // namespace tavro::execution
