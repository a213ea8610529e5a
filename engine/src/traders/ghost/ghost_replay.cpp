/*
 * Replays a wallet's trades over a period three times on the same market tapes: as the trader, as
 * a copy with delay, slippage, minimum order size, liquidation and stop loss, and as an ideal copy
 * without them. CopyBook turns trades into time-ordered orders, then steps through the hours:
 * funding, orders, liquidation, closing prices, stop. Trades and legs share one index. Cash holds
 * realised results, and equity adds the open legs valued at the latest marks. replay indexes the
 * tapes first, then runs the three passes.
 */
#include "traders/ghost/ghost_replay.h"

#include <algorithm>
#include <cmath>

namespace tavro::traders::ghost {
namespace {

// `trade` indexes both the input trades and the legs, and `at` already includes the copy's delay.
struct Order {
    std::int64_t at = 0;
    bool close = false;
    std::size_t trade = 0;
};

// Multiplying by this turns a price rise into a gain for a long and a loss for a short, and gives
// funding its direction.
double sign(const Trade& t) { return t.isLong ? 1.0 : -1.0; }

// The hourly candle of a tape starting at `hourMs`, if the market had one.
std::optional<std::size_t> hourIndex(const MarketTape& tape, std::int64_t hourMs) {
    // Once indexHours has run, hours inside the period are found by position: three hours after
    // slotsFromMs is slot 3, and -1 means no candle. Times outside the table or off the hour fall
    // through to the search below, which needs an exact match.
    if (!tape.slots.empty() && hourMs >= tape.slotsFromMs) {
        const auto k = static_cast<std::size_t>((hourMs - tape.slotsFromMs) / kHourMs);
        if (k < tape.slots.size() && (hourMs - tape.slotsFromMs) % kHourMs == 0) {
            const auto slot = tape.slots[k];
            return slot < 0 ? std::nullopt : std::optional<std::size_t>(static_cast<std::size_t>(slot));
        }
    }
    const auto& t = tape.hours.t;
    const auto it = std::lower_bound(t.begin(), t.end(), hourMs);
    if (it == t.end() || *it != hourMs) return std::nullopt;
    return static_cast<std::size_t>(it - t.begin());
}

// An hour without a known rate counts as 0, so no funding moves for it.
double fundingRate(const MarketTape& tape, std::int64_t hourMs) {
    if (!tape.rates.empty() && hourMs >= tape.slotsFromMs) {
        const auto k = static_cast<std::size_t>((hourMs - tape.slotsFromMs) / kHourMs);
        if (k < tape.rates.size() && (hourMs - tape.slotsFromMs) % kHourMs == 0) return tape.rates[k];
    }
    const auto& f = tape.funding;
    const auto it = std::lower_bound(f.begin(), f.end(), hourMs,
                                     [](const auto& p, std::int64_t h) { return p.hourMs < h; });
    return it != f.end() && it->hourMs == hourMs ? it->rate : 0.0;
}

// The price at the period's start: the open of its first hour, else the finest price, else the
// trade's own opening.
double startPrice(const MarketTape& tape, std::int64_t startMs, double fallback) {
    if (const auto i = hourIndex(tape, startMs)) return tape.hours.open[*i];
    if (tape.priceAt)
        if (const auto p = tape.priceAt(startMs)) return *p;
    return fallback;
}

double drawdown(const std::vector<std::pair<std::int64_t, double>>& curve) {
    double peak = 1, worst = 0;
    for (const auto& [at, r] : curve) {
        const double e = 1 + r;
        peak = std::max(peak, e);
        if (peak > 0) worst = std::max(worst, (peak - e) / peak);
    }
    return worst;
}

// One simulated account copying the trader, hour by hour and order by order.
class CopyBook {
  public:
    CopyBook(const ReplayInput& in, bool ideal) : in_(in), s_(in.settings), ideal_(ideal) {
        // One leg per trade, sized once: closeLeg finds a leg's index from its address, so this
        // vector must not be reordered or resized during a run.
        out_.legs.resize(in.trades.size());
        cash_ = s_.capital;
        // A fallback of 0 marks a coin with no known starting price; markOf then uses the price
        // its caller supplies.
        for (const auto& [coin, tape] : in.tapes) mark_[coin] = startPrice(tape, in.startMs, 0);
        // The trader's equity at the start includes the unrealised result of positions already
        // open, and takeovers are sized against it. With known leverage, a loss is held to 90 % of
        // the margin: a notional of 1000 at leverage 10 has 100 of margin, so it takes off at most
        // 90.
        traderStart_ = in.traderEquityAtStart;
        for (const auto& t : in.trades)
            if (t.openMs < in.startMs)
                traderStart_ += std::max(sign(t) * t.size * (markOf(t.coin, t.openPrice) - t.openPrice),
                                         in.traderLeverage > 0 ? -0.9 * t.notional() / in.traderLeverage
                                                               : -INFINITY);
    }

    // Moves the outcome out at the end, so a book can be run once.
    CopyOutcome run(const SimulationProgress& progress) {
        const auto delayMs = ideal_ ? 0 : static_cast<std::int64_t>(std::llround(s_.delayS * 1000));
        std::vector<Order> orders;
        for (std::size_t i = 0; i < in_.trades.size(); ++i) {
            const auto& t = in_.trades[i];
            // Trades on excluded coins or without a tape give no orders, and their legs stay
            // untouched.
            if (s_.excludes(t.coin) || !in_.tapes.contains(t.coin)) continue;
            // A position older than the period is taken over at its start with no delay; a later
            // one is copied after the delay. An opening or closing that lands at or past the end
            // is dropped, so such a leg can remain open and is valued at its last mark.
            const auto openAt = t.openMs < in_.startMs ? in_.startMs : t.openMs + delayMs;
            if (openAt < in_.endMs) orders.push_back({openAt, false, i});
            if (t.closeMs < in_.endMs && t.closeMs + delayMs < in_.endMs)
                orders.push_back({t.closeMs + delayMs, true, i});
        }
        // At the same instant closes come before opens, so the room they free is there when the
        // new position is sized. The stable sort keeps trade order for the remaining ties, which
        // makes the replay repeatable.
        std::stable_sort(orders.begin(), orders.end(), [](const Order& a, const Order& b) {
            return a.at != b.at ? a.at < b.at : a.close > b.close;
        });
        out_.curve.emplace_back(in_.startMs, 0.0);
        std::size_t k = 0;
        const auto span = std::max<std::int64_t>(1, in_.endMs - in_.startMs);
        for (auto h = in_.startMs; h < in_.endMs; h += kHourMs) {
            // Funding comes before the hour's orders, so it falls on positions held as the hour
            // begins: one opened at 10:20 first pays at 11:00.
            if (!done_) payFunding(h);
            for (; k < orders.size() && orders[k].at < h + kHourMs; ++k) execute(orders[k]);
            if (!done_ && !ideal_) liquidationCheck(h);
            markClose(h);
            if (!done_ && !ideal_) stopCheck(h);
            // Points continue after the account has ended, giving a flat line to the end of the
            // period because no leg is open any more.
            out_.curve.emplace_back(h + kHourMs, equity() / s_.capital - 1);
            // Reports once per simulated day.
            if (progress && (h - in_.startMs) % (24 * kHourMs) == 0)
                progress(static_cast<double>(h - in_.startMs) / static_cast<double>(span));
        }
        out_.endEquity = equity();
        out_.maxDrawdownPct = drawdown(out_.curve);
        double losses = 0;
        int losing = 0;
        for (const auto& leg : out_.legs) {
            // The leg's pnl is gross, so fees and funding are taken off before deciding whether it
            // lost.
            const double net = leg.pnl - leg.fees - leg.funding;
            if (leg.closed && net < 0 && leg.equityAtOpen > 0) {
                losses += -net / leg.equityAtOpen;
                ++losing;
            }
        }
        // The mean loss of the losing closed legs as a share of equity at their opening: losses of
        // 20 and 40 on an equity of 1000 give 0.03.
        if (losing > 0) out_.riskPerTrade = losses / losing;
        return std::move(out_);
    }

  private:
    double markOf(const std::string& coin, double fallback) const {
        const auto it = mark_.find(coin);
        return it != mark_.end() && it->second > 0 ? it->second : fallback;
    }

    // Opening a leg takes its fee from cash but not its notional, so an open leg adds just its
    // price move: a long of 2 from 100 to 110 adds 20.
    double equity() const {
        double e = cash_;
        for (const auto i : open_) {
            const auto& leg = out_.legs[i];
            const auto& t = in_.trades[i];
            e += sign(t) * leg.qty * (markOf(t.coin, leg.entry) - leg.entry);
        }
        return e;
    }

    // The copy's price: the trader's, moved by the market during the delay when that move goes
    // against the copy (never better than the trader), then the slippage.
    double fillPrice(const MarketTape& tape, double traderPrice, std::int64_t at, bool buy,
                     bool takeover, double& beforeSlippage) {
        // Buying at the trader's 100 when the market has moved to 101 starts from 101, and 10
        // basis points of slippage make it 101.101. Had the market fallen to 99, the base would
        // stay at 100.
        double base = traderPrice;
        if (!ideal_ && !takeover) {
            const auto market = tape.priceAt ? tape.priceAt(at) : std::nullopt;
            if (!market)
                ++out_.priceFallbacks;
            else
                base = buy ? std::max(traderPrice, *market) : std::min(traderPrice, *market);
        }
        // Handed back so that callers can mark the market without slippage and measure what
        // slippage cost.
        beforeSlippage = base;
        if (ideal_) return base;
        const double slip = s_.slippageBps / 10'000;
        return buy ? base * (1 + slip) : base * (1 - slip);
    }

    void execute(const Order& o) {
        if (done_) return;
        auto& leg = out_.legs[o.trade];
        const auto& t = in_.trades[o.trade];
        const auto& tape = in_.tapes.at(t.coin);
        if (o.close) {
            // The opening was skipped or refused, so there is nothing to close.
            if (!leg.open) return;
            double before = 0;
            // Closing a long is a sale and closing a short a purchase, hence the negation.
            const double px = fillPrice(tape, t.closePrice, o.at, !t.isLong, false, before);
            out_.slippageUsd += leg.qty * std::abs(px - before);
            // Marking before the curve point below revalues any other open leg on this coin at the
            // same price.
            mark_[t.coin] = before;
            // The ideal copy pays maker or taker as the trader did; the realistic one pays the
            // taker rate throughout.
            const double rate =
                ideal_ ? (t.closeMaker ? kMakerFeeRate : tape.takerFeeRate) : tape.takerFeeRate;
            closeLeg(leg, t, px, o.at, rate);
            ++out_.orders;
            out_.curve.emplace_back(o.at, equity() / s_.capital - 1);
            return;
        }
        const bool takeover = t.openMs < in_.startMs;
        // A takeover enters at the market price of the period's start, not at the trader's older
        // entry, so earlier gains are not credited to the copy.
        const double traderPrice = takeover ? markOf(t.coin, t.openPrice) : t.openPrice;
        double before = 0;
        const double px = fillPrice(tape, traderPrice, o.at, t.isLong, takeover, before);
        // Set before equity is read, so legs already held on this coin are valued at the present
        // price when the new one is sized.
        mark_[t.coin] = before;
        const double eq = equity();
        if (eq <= 0) return;
        // Unless the size is fixed, the copy commits the same share of equity as the trader: 5000
        // on an equity of 50000 becomes 100 for a copy holding 1000. An unknown or non-positive
        // trader equity gives 0, and the leg is skipped below.
        double desired = 0;
        if (s_.fixed)
            desired = s_.fixedNotional;
        else if (takeover)
            desired = traderStart_ > 0 ? t.size * traderPrice / traderStart_ * eq : 0;
        else
            desired = t.equityAtOpen > 0 ? t.notional() / t.equityAtOpen * eq : 0;
        // Longs and shorts add up here instead of offsetting each other, so a hedge uses room like
        // any other position.
        double exposure = 0, onCoin = 0;
        for (const auto i : open_) {
            const auto& other = out_.legs[i];
            const auto& ot = in_.trades[i];
            const double v = other.qty * markOf(ot.coin, other.entry);
            exposure += v;
            if (ot.coin == t.coin) onCoin += v;
        }
        // With a limit of 3, an equity of 1000 and 2500 already exposed, 500 of room is left. The
        // second limit applies the market's own leverage to the legs on this coin alone.
        const double room = s_.maxLeverage * eq - exposure;
        const double marketRoom = tape.maxLeverage * eq - onCoin;
        double notional = desired;
        // Room can be negative after losses and is then cut to 0, so a leg may be both capped and
        // skipped.
        if (desired > std::min(room, marketRoom)) {
            notional = std::max(0.0, std::min(room, marketRoom));
            leg.capped = true;
            ++out_.ordersCapped;
            if (marketRoom < room) ++out_.ordersCappedMarket;
        }
        // The minimum order size binds the realistic copy; the ideal one takes any positive
        // amount.
        if (notional <= 0 || (!ideal_ && notional < kMinimumOrderUsd)) {
            leg.skipped = true;
            if (!ideal_) ++out_.ordersSkipped;
            return;
        }
        // Dividing by the price after slippage makes quantity times entry equal the notional,
        // which is also what the fee is charged on.
        leg.qty = notional / px;
        leg.entry = px;
        // Taken before the opening fee, as the base for the risk per trade.
        leg.equityAtOpen = eq;
        leg.openAt = o.at;
        leg.open = leg.copied = true;
        leg.takenOver = takeover;
        open_.push_back(o.trade);
        // The ideal copy takes over a position the trader already paid to open.
        const double rate = ideal_ ? (takeover ? 0.0 : t.openMaker ? kMakerFeeRate : tape.takerFeeRate)
                                   : tape.takerFeeRate;
        const double fee = notional * rate;
        cash_ -= fee;
        leg.fees += fee;
        out_.feesUsd += fee;
        out_.slippageUsd += leg.qty * std::abs(px - before);
        ++out_.orders;
        out_.curve.emplace_back(o.at, equity() / s_.capital - 1);
    }

    // Closes a leg whole, settling its gross result and fee into cash. The leg must be an element
    // of out_.legs. It is also removed from open_, so callers closing several legs must loop over
    // a copy of that list.
    void closeLeg(Leg& leg, const Trade& t, double px, std::int64_t at, double feeRate) {
        const double pnl = sign(t) * leg.qty * (px - leg.entry);
        const double fee = leg.qty * px * feeRate;
        cash_ += pnl - fee;
        leg.pnl = pnl;
        leg.fees += fee;
        out_.feesUsd += fee;
        leg.exit = px;
        leg.closeAt = at;
        leg.open = false;
        leg.closed = true;
        std::erase(open_, static_cast<std::size_t>(&leg - out_.legs.data()));
    }

    // A positive rate makes longs pay and shorts receive, in which case `paid` is negative. A long
    // of 2 at 100 with a rate of 0.0001 pays 0.02.
    void payFunding(std::int64_t h) {
        for (const auto i : open_) {
            auto& leg = out_.legs[i];
            const auto& t = in_.trades[i];
            const auto& tape = in_.tapes.at(t.coin);
            const auto idx = hourIndex(tape, h);
            // Without a candle for the hour, the last mark stands in for its opening price.
            const double price = idx ? tape.hours.open[*idx] : markOf(t.coin, leg.entry);
            const double paid = sign(t) * leg.qty * price * fundingRate(tape, h);
            cash_ -= paid;
            leg.funding += paid;
            out_.fundingUsd += paid;
        }
    }

    // Within the hour's candle, each position at its worst extreme: the copy is liquidated when
    // what is left falls to the maintenance margin (half the initial margin at the market's
    // highest leverage), every position closed at that extreme.
    void liquidationCheck(std::int64_t h) {
        if (open_.empty()) return;
        // Starts from cash and adds each leg at its worst price, as though all the extremes came
        // at the same moment.
        double adverse = cash_, maintenance = 0;
        std::vector<double> worst;
        worst.reserve(open_.size());
        for (const auto i : open_) {
            const auto& leg = out_.legs[i];
            const auto& t = in_.trades[i];
            const auto& tape = in_.tapes.at(t.coin);
            const auto idx = hourIndex(tape, h);
            const double px = idx ? (t.isLong ? tape.hours.low[*idx] : tape.hours.high[*idx])
                                  : markOf(t.coin, leg.entry);
            worst.push_back(px);
            adverse += sign(t) * leg.qty * (px - leg.entry);
            // A position worth 1000 on a market allowing leverage 20 needs 25; the legs' needs are
            // summed because they share one account.
            maintenance += leg.qty * px / (2 * tape.maxLeverage);
        }
        if (adverse > maintenance) return;
        Liquidation l;
        l.at = h + kHourMs;
        // Read before any leg closes, at the marks in force before this hour's closing prices are
        // applied.
        l.equityBefore = equity();
        // A copy, since closeLeg shrinks open_; its order also keeps worst[k] matched with its
        // leg.
        const auto legs = open_;
        for (std::size_t k = 0; k < legs.size(); ++k) {
            auto& leg = out_.legs[legs[k]];
            const auto& t = in_.trades[legs[k]];
            if (std::find(l.markets.begin(), l.markets.end(), t.coin) == l.markets.end())
                l.markets.push_back(t.coin);
            closeLeg(leg, t, worst[k], l.at, in_.tapes.at(t.coin).takerFeeRate);
            leg.liquidated = true;
            mark_[t.coin] = worst[k];
        }
        // An account never owes more than it holds.
        cash_ = std::max(0.0, cash_);
        l.equityAfter = cash_;
        out_.liquidations.push_back(l);
        // An account left with enough for a minimum order goes on copying; below that it ends here
        // and later orders are ignored.
        if (cash_ < kMinimumOrderUsd) {
            out_.endedAt = l.at;
            done_ = true;
        }
    }

    // A market without a candle this hour keeps its earlier mark.
    void markClose(std::int64_t h) {
        for (const auto& [coin, tape] : in_.tapes)
            if (const auto idx = hourIndex(tape, h)) mark_[coin] = tape.hours.close[*idx];
    }

    void stopCheck(std::int64_t h) {
        // Judged on closing marks, not on the hour's extremes: with a capital of 1000 and a stop
        // of 20, it triggers at 800 or below.
        if (!s_.stopLossPct || equity() > s_.capital * (1 - *s_.stopLossPct / 100)) return;
        const double slip = s_.slippageBps / 10'000;
        for (const auto i : std::vector(open_)) {
            auto& leg = out_.legs[i];
            const auto& t = in_.trades[i];
            const double mark = markOf(t.coin, leg.entry);
            const double px = t.isLong ? mark * (1 - slip) : mark * (1 + slip);
            out_.slippageUsd += leg.qty * std::abs(px - mark);
            closeLeg(leg, t, px, h + kHourMs, in_.tapes.at(t.coin).takerFeeRate);
            // Exits forced by the stop count as orders, unlike those of a liquidation.
            ++out_.orders;
        }
        out_.stoppedAt = h + kHourMs;
        done_ = true;
    }

    const ReplayInput& in_;
    const GhostSettings& s_;
    bool ideal_;
    bool done_ = false;
    double cash_ = 0, traderStart_ = 0;
    // The last price known for each coin, before slippage when an order set it; 0 means none.
    std::map<std::string, double> mark_;
    std::vector<std::size_t> open_;  // the legs open now, in the order they opened
    CopyOutcome out_;
};

// The trader measured on the same hours: realised equity, its funding, and its open positions
// marked at each close.
TraderOutcome measureTrader(const ReplayInput& in) {
    TraderOutcome out;
    std::map<std::string, double> mark;
    for (const auto& [coin, tape] : in.tapes) mark[coin] = startPrice(tape, in.startMs, 0);
    const auto markOf = [&](const Trade& t) {
        const auto it = mark.find(t.coin);
        return it != mark.end() && it->second > 0 ? it->second : t.openPrice;
    };
    // The trades open at an instant, for instants that only increase (trades come oldest first).
    std::vector<std::size_t> active;
    std::size_t next = 0;
    // A trade closing exactly at the instant no longer counts as open. The cursor and the erasure
    // cannot go back, so asking for an earlier time would miss trades.
    const auto openAt = [&](std::int64_t at) -> const std::vector<std::size_t>& {
        for (; next < in.trades.size() && in.trades[next].openMs <= at; ++next) active.push_back(next);
        std::erase_if(active, [&](std::size_t i) { return in.trades[i].closeMs <= at; });
        return active;
    };
    double realised = in.traderEquityAtStart;
    double closed = 0;  // what the closes brought, without the funding the exchange's history leaves out
    // Applies the same floor on unrealised losses as the copy's view of the trader's starting
    // equity, so both measure the trader alike.
    const auto marked = [&](std::int64_t at) {
        double e = realised;
        for (const auto i : openAt(at)) {
            const auto& t = in.trades[i];
            const double unrealised = sign(t) * t.size * (markOf(t) - t.openPrice);
            e += in.traderLeverage > 0 ? std::max(unrealised, -0.9 * t.notional() / in.traderLeverage)
                                       : unrealised;
        }
        return e;
    };
    out.startEquity = marked(in.startMs);
    out.curve.emplace_back(in.startMs, 0.0);
    // Trades are ordered by opening, but profits arrive in closing order, so closings need an
    // index of their own.
    std::vector<std::size_t> byClose(in.trades.size());
    for (std::size_t i = 0; i < byClose.size(); ++i) byClose[i] = i;
    std::sort(byClose.begin(), byClose.end(),
              [&](std::size_t a, std::size_t b) { return in.trades[a].closeMs < in.trades[b].closeMs; });
    std::size_t c = 0;
    while (c < byClose.size() && in.trades[byClose[c]].closeMs < in.startMs) ++c;
    for (auto h = in.startMs; h < in.endMs; h += kHourMs) {
        for (const auto i : openAt(h)) {
            const auto& t = in.trades[i];
            const auto tape = in.tapes.find(t.coin);
            if (tape == in.tapes.end()) continue;
            const auto idx = hourIndex(tape->second, h);
            // Funding goes into realised equity hour by hour, for the positions open as the hour
            // begins.
            realised -= sign(t) * t.size * (idx ? tape->second.hours.open[*idx] : markOf(t)) *
                        fundingRate(tape->second, h);
        }
        for (; c < byClose.size() && in.trades[byClose[c]].closeMs < h + kHourMs; ++c) {
            realised += in.trades[byClose[c]].pnlUsd;
            closed += in.trades[byClose[c]].pnlUsd;
        }
        for (const auto& [coin, tape] : in.tapes)
            if (const auto idx = hourIndex(tape, h)) mark[coin] = tape.hours.close[*idx];
        const double e = marked(h + kHourMs);
        // Returns are relative to the marked equity at the start, unrealised results included;
        // with nothing there to divide by, the curve stays at 0.
        out.curve.emplace_back(h + kHourMs, out.startEquity > 0 ? e / out.startEquity - 1 : 0);
    }
    out.endEquity = marked(in.endMs);
    out.realisedStart = in.traderEquityAtStart;
    // Built from `closed` rather than `realised`, so the funding computed here is left out of
    // these two figures.
    out.realisedEnd = in.traderEquityAtStart + closed;
    out.maxDrawdownPct = drawdown(out.curve);
    double losses = 0;
    int losing = 0;
    for (const auto& t : in.trades)
        if (t.closeMs >= in.startMs && t.closeMs < in.endMs && t.pnlUsd < 0 && t.equityAtOpen > 0) {
            losses += -t.pnlUsd / t.equityAtOpen;
            ++losing;
        }
    if (losing > 0) out.riskPerTrade = losses / losing;
    return out;
}

}  // namespace

// Fills one slot and one rate per hour of the period, both starting at startMs. The tables are
// cleared first, and the hour being filled lies just past their end, so both lookups go to the
// sorted data rather than to old entries.
void MarketTape::indexHours(std::int64_t startMs, std::int64_t endMs) {
    slots.clear();
    rates.clear();
    slotsFromMs = startMs;
    for (auto h = startMs; h < endMs; h += kHourMs) {
        const auto candle = hourIndex(*this, h);
        rates.push_back(fundingRate(*this, h));
        slots.push_back(candle ? static_cast<std::int32_t>(*candle) : -1);
    }
}

ReplayOutcome replay(const ReplayInput& given, const SimulationProgress& progress) {
    // Every hour's candle and funding looked up once, not once per position and pass.
    ReplayInput input = given;
    // Indexing changes the tapes, which is why it works on a copy. Both books refer to this copy,
    // so it has to live until they are done.
    for (auto& [coin, tape] : input.tapes) tape.indexHours(input.startMs, input.endMs);
    ReplayOutcome out;
    // Counts openings and closings inside the period separately, so a trade opened earlier and
    // closed within it adds one.
    for (const auto& t : input.trades) {
        out.fills += t.openMs >= input.startMs && t.openMs < input.endMs;
        out.fills += t.closeMs >= input.startMs && t.closeMs < input.endMs;
    }
    // Maps a pass's own 0 to 1 onto its third of the whole: halfway through the pass starting at
    // 1/3 reports 0.5.
    const auto part = [&](double from) {
        return [&progress, from](double share) {
            if (progress) progress(from + share / 3);
        };
    };
    out.trader = measureTrader(input);
    if (progress) progress(1.0 / 3);
    // Each pass gets a fresh book, so no cash, marks or open legs carry over from one to the
    // other.
    out.copy = CopyBook(input, false).run(part(1.0 / 3));
    out.ideal = CopyBook(input, true).run(part(2.0 / 3));
    if (progress) progress(1.0);
    return out;
}

}  // namespace tavro::traders::ghost
