#pragma once
// The past fills of a trader that the public interface no longer gives, read only on request
// from the stand-in of the past-fills provider (the simulated history itself: nothing leaves the
// computer, no key is needed). One execution read is one credit; credits are counted per UTC day
// and month, and a trader's read never goes past its ceiling. What was read is kept: a read
// stopped by a quota resumes where it stopped and nothing is read twice.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "clock/clock.h"
#include "store/store.h"
#include "traders/trader_universe.h"

namespace tavro::archive {

struct PastFillQuotas {
    std::int64_t daily = 200'000, monthly = 3'000'000, perTrader = 50'000;
};

struct PastFillGrant {
    std::int64_t read = 0;       // credits taken by this request
    std::int64_t readSoFar = 0;  // of the trader, this request included
    std::int64_t needed = 0;
    bool complete = false;       // the trader's past fills are all read
    std::string refusal;         // why the read stopped short, in French; empty when complete
};

// The fills of a wallet's last `periodDays` before `nowMs` that the public history no longer gives.
std::int64_t pastFillsNeeded(const traders::TraderUniverse& u, const traders::WalletStyle& w, int periodDays,
                             std::int64_t nowMs);

class PastFills {
  public:
    PastFills(store::Store& store, const clock::Clock& clock, PastFillQuotas quotas = {});

    nlohmann::json status();
    // Reads what remains of `needed` past fills of a trader, within the quotas.
    PastFillGrant read(const std::string& address, std::int64_t needed);

  private:
    store::Store& store_;
    const clock::Clock& clock_;
    PastFillQuotas quotas_;
};

}  // namespace tavro::archive
