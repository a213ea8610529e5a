#pragma once
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "clock/clock.h"
#include "daily/summary_writer.h"
#include "store/store.h"

namespace tavro::daily {

// The daily analysis: every block's answer from the simulated sources as read at the present
// minute, and the shared summary with its slot machine.
class DailyService {
  public:
    // How long the model takes over a summary.
    static constexpr std::int64_t kWritingMs = 3'000;
    // The pause before a second try after a failed writing.
    static constexpr std::int64_t kRetryMs = 60'000;

    DailyService(store::Store& store, const clock::Clock& clock,
                 std::unique_ptr<SummaryModel> model = std::make_unique<SimulatedSummaryModel>());

    nlohmann::json board() const;
    nlohmann::json dexBoards() const;
    nlohmann::json quotes(const std::string& userId) const;
    nlohmann::json saveWatchlist(const std::string& userId, const nlohmann::json& body) const;
    nlohmann::json movers() const;
    nlohmann::json agenda() const;
    nlohmann::json news() const;

    nlohmann::json summaryState();
    // Starts writing the due summary (once per slot, whoever asks) and answers the new state.
    nlohmann::json requestSummary(const std::string& userId);

    // What the writer is given for the inputs read at `readMs`.
    static SummaryInputs summaryInputs(std::int64_t readMs);

  private:
    void finishWriting(std::int64_t nowMs);
    nlohmann::json stateAt(std::int64_t nowMs);

    store::Store& store_;
    const clock::Clock& clock_;
    std::unique_ptr<SummaryModel> model_;
};

}  // namespace tavro::daily
