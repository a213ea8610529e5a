/*
 * Replays a strategy's rules candle by candle and returns its trades, equity curve and reports, or
 * decides only the last candle's close for live use. The rules are first compiled into entries
 * whose operands the evaluator prepares. Each candle then goes through its open, its inside and
 * its close: a close can signal an entry or an exit, and the following candle carries it out. Both
 * uses share atClose() for decisions and levelsOf() for stops and targets, and the replay sizes
 * its fills with fillAt(), so a change in one of these must suit both. A run holds at most one
 * position or one waiting signal at a time.
 */
#include "rules/backtest/backtester.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "rules/backtest/tick.h"
#include "rules/evaluator.h"
#include "rules/intervals.h"
#include "rules/strategy_type.h"

namespace tavro::rules::backtest {
namespace {

using Condition = RuleEvaluator::Condition;
using OperandRef = RuleEvaluator::Operand;
using nlohmann::json;

// Stands for no target in decideLast(), because NaN compares unequal to every number.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

enum class StopKind { percent, atr, level };
enum class TargetKind { none, r, percent, level, line };

// One entry of the rules with its operands prepared. The kinds say which of the value and ref
// fields count; the others keep their defaults.
struct Entry {
    std::string id;
    Side side = Side::long_;
    std::vector<Condition> when;
    bool numeric = false;  // at least one condition the engine evaluates
    bool hasTrigger = false;
    bool triggerAbove = true;
    OperandRef triggerLevel;
    StopKind stopKind = StopKind::percent;
    double stopValue = 0;  // percent, or ATR multiple
    OperandRef stopRef;    // ATR or level
    TargetKind targetKind = TargetKind::none;
    double targetValue = 0;
    OperandRef targetRef;
    std::vector<Condition>
        exitWhen;                 // numeric ones only: judgements never exit on the engine alone
    std::int64_t maxCandles = 0;  // 0: none
};

// Keeps the order of the rules, which is also their priority, since decide() takes the first entry
// that holds. The rules are expected to be validated: a missing required key throws.
std::vector<Entry> compileEntries(RuleEvaluator& evaluator, const json& rules) {
    std::vector<Entry> out;
    for (const auto& e : rules.at("entries")) {
        Entry entry;
        entry.id = e.at("id").get<std::string>();
        entry.side = e.at("side").get<std::string>() == "short" ? Side::short_ : Side::long_;
        for (const auto& c : e.at("when")) {
            entry.when.push_back(evaluator.prepareCondition(c));
            // One condition that is not a judgement is enough to make the entry numeric.
            entry.numeric = entry.numeric || !entry.when.back().judgment;
        }
        if (e.contains("trigger")) {
            entry.hasTrigger = true;
            entry.triggerAbove = e.at("trigger").at("direction").get<std::string>() == "above";
            entry.triggerLevel = evaluator.prepare(e.at("trigger").at("level"));
        }
        const auto& stop = e.at("stop");
        const auto stopKind = stop.at("kind").get<std::string>();
        // Percent is the default stopKind, so this branch sets only the value.
        if (stopKind == "percent") {
            entry.stopValue = stop.at("percent").get<double>();
        } else if (stopKind == "atr") {
            entry.stopKind = StopKind::atr;
            entry.stopValue = stop.at("times").get<double>();
            // An ATR stop is turned into an ordinary indicator operand, so levelsOf() reads it
            // like any other value.
            entry.stopRef = evaluator.prepare(json{{"indicator", "atr"}, {"period", stop.at("period")}});
        } else {
            entry.stopKind = StopKind::level;
            entry.stopRef = evaluator.prepare(stop.at("level"));
        }
        if (e.contains("target")) {
            const auto& target = e.at("target");
            const auto kind = target.at("kind").get<std::string>();
            if (kind == "r") {
                entry.targetKind = TargetKind::r;
                entry.targetValue = target.at("times").get<double>();
            } else if (kind == "percent") {
                entry.targetKind = TargetKind::percent;
                entry.targetValue = target.at("percent").get<double>();
            } else if (kind == "level") {
                entry.targetKind = TargetKind::level;
                entry.targetRef = evaluator.prepare(target.at("level"));
            } else {
                entry.targetKind = TargetKind::line;
                entry.targetRef = evaluator.prepare(target.at("line"));
            }
        }
        if (e.contains("exitWhen"))
            for (const auto& c : e.at("exitWhen")) {
                auto compiled = evaluator.prepareCondition(c);
                // Left-out judgements shorten this list, so its indices do not match those of the
                // rules' exitWhen.
                if (!compiled.judgment) entry.exitWhen.push_back(compiled);
            }
        entry.maxCandles = e.value("maxCandles", std::int64_t{0});
        out.push_back(std::move(entry));
    }
    return out;
}

// Every interval the rules read that is longer than the strategy's, built from its candles.
std::map<std::string, Bars> longerIntervals(const json& rules, const Bars& bars) {
    const auto timeframe = rules.at("timeframe").get<std::string>();
    std::map<std::string, Bars> out;
    // Relies on readIntervals() giving only names that intervalMs() knows, as its result is
    // dereferenced unchecked.
    for (const auto& interval : readIntervals(rules))
        if (interval != timeframe) out.emplace(interval, aggregate(bars, *intervalMs(interval)));
    return out;
}

// The evaluator over the strategy's candles and the longer intervals, read in place.
RuleEvaluator evaluatorFor(const json& rules, const Bars& bars,
                           const std::map<std::string, Bars>& longer) {
    const auto timeframe = rules.at("timeframe").get<std::string>();
    RuleEvaluator::CandlesByInterval candles;
    candles.emplace(timeframe, bars);
    for (const auto& [interval, aggregated] : longer) candles.emplace(interval, aggregated);
    return RuleEvaluator(timeframe, std::move(candles));
}

// Reasons a signal did not become a trade.
constexpr const char* kNoNextCandle = "pas de bougie suivante";
constexpr const char* kStopWrongSide = "stop du mauvais côté du prix d'entrée";
constexpr const char* kTargetWrongSide = "objectif du mauvais côté du prix d'entrée";
constexpr const char* kNoValue = "niveau pas encore calculable";
constexpr const char* kNoCapital = "capital épuisé";

// The state of one replay or one live decision; an object serves a single call of run() or
// decideLast(). While flat it may hold an armed trigger or a pending market entry, never both, and
// decide() looks for a new signal only when neither is set and no position is open.
class BacktestRun {
  public:
    // Members are built in the order they are declared, not the order written here: longer_ must
    // exist before the evaluator that reads it, and the evaluator before the entries it prepares.
    BacktestRun(const json& rules, const Bars& bars, std::span<const FundingPoint> funding,
           const BacktestSettings& s)
        : bars_(bars),
          funding_(funding),
          s_(s),
          longer_(longerIntervals(rules, bars)),
          evaluator_(evaluatorFor(rules, bars, longer_)),
          entries_(compileEntries(evaluator_, rules)),
          tick_(s.priceDecimals) {
        const auto& sizing = rules.at("sizing");
        riskPct_ = sizing.at("riskPct").get<double>();
        maxLeverage_ = sizing.value("maxLeverage", s.defaultMaxLeverage);
        // Comes after compileEntries() has prepared the operands; prepare new ones before this
        // point.
        evaluator_.settle();
        out_.judgmentsIgnored = judgmentCount(rules);
        equity_ = s.capital;
    }

    // Replays the candles that lie wholly within startMs and endMs. With hourly candles from 10:00
    // to 12:30, those of 10:00 and 11:00 are played and that of 12:00 is not, as it ends at 13:00.
    // Earlier candles are not traded but stay in the evaluator's series, so indicators can draw on
    // them.
    BacktestOutcome run(const ReplayProgress& progress) {
        const auto n = bars_.size();
        const auto base = bars_.intervalMs;
        std::size_t first = 0;
        while (first < n && bars_.t[first] < s_.startMs) ++first;
        std::size_t end = first;
        while (end < n && bars_.t[end] + base <= s_.endMs) ++end;
        out_.firstIndex = first;
        out_.endIndex = end;
        verification_ = s_.verificationFromMs;
        lastMtm_ = s_.capital;
        out_.equity.emplace_back(s_.startMs, s_.capital);
        if (s_.keepDrawdown) out_.drawdownPct.reserve(end - first);
        // Far past every candle when there is no verification.
        const auto verificationFrom =
            verification_.value_or(std::numeric_limits<std::int64_t>::max());

        for (std::size_t i = first; i < end; ++i) {
            // Called on the first candle and then every 65536 candles; the final 1.0 comes from
            // backtest().
            if (progress && (i - first) % 65536 == 0)
                progress(double(i - first) / double(end - first));
            // The order of these steps matters. Verification begins before anything happens in its
            // first candle, and a hole is paid for before the open, where a waiting exit may close
            // the position that was held across it.
            if (!inVerification_ && bars_.t[i] >= verificationFrom) enterVerification(i);
            if (i > first) acrossHole(i);
            atOpen(i);
            duringCandle(i);
            atClose(i, i + 1 == end);
        }
        finish(first, end);
        return std::move(out_);
    }

  private:
    // The open trade with what the replay needs to manage it. The entry points into entries_,
    // which must not change after construction. The distance is the one from entry price to stop
    // and gives close() its unit of risk.
    struct Position {
        bool open = false;
        const Entry* entry = nullptr;
        Trade trade;
        double distance = 0;
        bool filledInside = false;  // entered on a trigger inside the current candle
    };
    // A signal waiting for the next candle. The index is that of the candle whose close gave it,
    // and the stop, target and recorded conditions are later read there, not at the fill.
    struct Pending {
        bool set = false;
        const Entry* entry = nullptr;
        std::size_t signal = 0;
        double level = 0;  // trigger level
    };

    double at(const OperandRef& op, std::size_t i) const { return evaluator_.at(op, i); }

  public:
    // The live step: the run's own position in the replay's place, then the close of the last
    // candle as the loop decides it, a signal waiting for an open that has not come yet.
    CloseDecision decideLast(const std::optional<HeldPosition>& held) {
        CloseDecision out;
        const auto n = bars_.size();
        if (n == 0) return out;
        const auto i = n - 1;
        // Makes decide() skip its check of the following candle, which would read past the end
        // here.
        lastOpen_ = true;
        if (held) {
            // If the rules no longer contain the held entry's id, pos_ stays closed and the close
            // is decided as if nothing were held.
            const Entry* entry = nullptr;
            for (const auto& e : entries_)
                if (e.id == held->entryId) entry = &e;
            if (entry) {
                Trade t;
                t.entryId = held->entryId;
                t.side = held->side;
                t.openedAt = held->openedAt;
                t.entryPrice = held->entryPrice;
                t.stop = held->stop;
                t.target = held->target;
                t.quantity = held->quantity;
                // The first candle opening at or after openedAt counts as the entry candle, so
                // maxCandles is counted from there.
                std::size_t k = 0;
                while (k < n && bars_.t[k] < held->openedAt) ++k;
                t.entryIndex = static_cast<std::int64_t>(k);
                pos_ = Position{true, entry, std::move(t),
                                std::abs(held->entryPrice - held->stop), false};
            }
        }
        // Remembers the target before atClose() may move it. Without one, NaN makes the comparison
        // below fail, so a first target is reported as a change.
        const double targetBefore =
            pos_.open && pos_.trade.target ? *pos_.trade.target : kNaN;
        // Passing false for last keeps the position open; true would close it at this candle as
        // the end of a replay.
        atClose(i, false);
        if (pos_.open) {
            out.exitNext = exitAtOpen_;
            if (pos_.trade.target && !(*pos_.trade.target == targetBefore))
                out.target = pos_.trade.target;
        }
        // A market signal carries level 0, which has meaning only when trigger is set.
        const auto* signalled = pendingEntry_.set ? &pendingEntry_ : armed_.set ? &armed_ : nullptr;
        if (signalled) {
            const auto& e = *signalled->entry;
            EntrySignal sig;
            sig.entryId = e.id;
            sig.side = e.side;
            sig.closeMs = bars_.t[i] + bars_.intervalMs;
            sig.trigger = e.hasTrigger;
            sig.above = e.triggerAbove;
            sig.level = signalled->level;
            sig.levels = levelsOf(e, i);
            sig.followsTarget = e.targetKind == TargetKind::line;
            out.signal = std::move(sig);
        }
        out.skipped = out_.skipped;
        return out;
    }

  private:
    // What the stop and target of an entry signalled at close `signal` are made of.
    EntryLevels levelsOf(const Entry& e, std::size_t signal) const {
        EntryLevels l;
        switch (e.stopKind) {
            case StopKind::percent:
                l.stopKind = EntryLevels::Stop::percent;
                l.stopValue = e.stopValue;
                break;
            case StopKind::atr:
                // The multiple is applied here, at the signal: 2 times an ATR of 150 becomes a
                // distance of 300. A NaN value passes through, and fillAt() refuses it.
                l.stopKind = EntryLevels::Stop::distance;
                l.stopValue = e.stopValue * at(e.stopRef, signal);
                break;
            case StopKind::level:
                l.stopKind = EntryLevels::Stop::level;
                l.stopValue = at(e.stopRef, signal);
                break;
        }
        switch (e.targetKind) {
            case TargetKind::none:
                break;
            case TargetKind::r:
                l.targetKind = EntryLevels::Target::r;
                l.targetValue = e.targetValue;
                break;
            case TargetKind::percent:
                l.targetKind = EntryLevels::Target::percent;
                l.targetValue = e.targetValue;
                break;
            // Both start from the value at the signal. A line differs only afterwards, when
            // atClose() moves the target at each close.
            case TargetKind::level:
            case TargetKind::line:
                l.targetKind = EntryLevels::Target::level;
                l.targetValue = at(e.targetRef, signal);
                break;
        }
        return l;
    }
    double onTick(double price) const { return tick_.round(price); }
    // Reads the side of pos_, so it has meaning only while a position is open; close() must use it
    // before clearing pos_.
    double sign() const { return pos_.trade.side == Side::long_ ? 1.0 : -1.0; }

    // Counts refusals by reason, listed in the order they first occurred.
    void skip(const char* reason) {
        for (auto& [r, count] : out_.skipped)
            if (r == reason) {
                ++count;
                return;
            }
        out_.skipped.emplace_back(reason, 1);
    }

    // Peak and trough restart from the last mark, open profit included, so a fall that began
    // earlier is not measured from its old peak. The optional is set whenever this runs: without a
    // verification the caller's threshold lies beyond any candle.
    void enterVerification(std::size_t) {
        inVerification_ = true;
        equityAtVerification_ = equity_;
        verificationPeak_ = verificationTrough_ = lastMtm_;
        out_.equity.emplace_back(*verification_, equity_);
    }

    // A position held over a hole in the history before candle i pays the hours of the hole, on
    // its value at the last close before it (the hour at candle i's open is paid with the candle).
    void acrossHole(std::size_t i) {
        // With hourly candles at 10:00 and 14:00, the hole runs from 11:00 to 14:00, and the hours
        // starting at 11:00, 12:00 and 13:00 are paid here.
        const auto endOfLast = bars_.t[i - 1] + bars_.intervalMs;
        if (pos_.open && bars_.t[i] > endOfLast)
            payFunding(bars_.close[i - 1], endOfLast, bars_.t[i]);
    }

    // A pending market order, or a pending exit, at the open of candle i.
    void atOpen(std::size_t i) {
        // An exit decided at the last close fills at this open, whatever the price. It cannot meet
        // a pending entry, because decide() does not run while a position is open.
        if (pos_.open && exitAtOpen_) {
            close(i, bars_.open[i], *exitAtOpen_, bars_.t[i]);
            exitAtOpen_.reset();
        }
        if (pendingEntry_.set) {
            pendingEntry_.set = false;
            openPosition(*pendingEntry_.entry, pendingEntry_.signal, i, bars_.open[i], false);
        }
    }

    // Order inside the candle: trigger, funding due at the open, stop, target, then the remaining
    // funding. The candle does not tell whether its high or its low came first, so the doubtful
    // cases below are settled against the trade.
    void duringCandle(std::size_t i) {
        if (armed_.set && !pos_.open) {
            // An armed trigger lives for one candle. If the price does not reach it, it is
            // dropped, and the close must signal again.
            armed_.set = false;
            const auto& e = *armed_.entry;
            const double o = bars_.open[i], level = armed_.level;
            std::optional<double> fill;
            // A candle that opens beyond the level fills at its open, not at the better level. For
            // a trigger above 100, an open of 103 fills at 103; an open of 98 with a high of 101
            // fills at 100.
            if (e.triggerAbove) {
                if (o >= level)
                    fill = o;
                else if (bars_.high[i] >= level)
                    fill = level;
            } else {
                if (o <= level)
                    fill = o;
                else if (bars_.low[i] <= level)
                    fill = level;
            }
            // A fill that differs from the open happened inside the candle, which limits what may
            // be assumed about this candle's prices and funding.
            if (fill) openPosition(e, armed_.signal, i, *fill, *fill != o);
        }
        if (!pos_.open) return;
        auto& t = pos_.trade;
        const bool heldAtOpen = !pos_.filledInside;
        const bool isLong = t.side == Side::long_;
        const double o = bars_.open[i], h = bars_.high[i], l = bars_.low[i];
        // The one-millisecond range picks the hour that starts exactly at the open. It is paid
        // before the stop is checked, so a position stopped in this candle still pays it; the
        // later hours are paid only if the position outlives the candle.
        if (heldAtOpen) payFunding(o, bars_.t[i], bars_.t[i] + 1);
        // The stop first: a candle that touches both is counted as a loss.
        const bool stopTouched = isLong ? l <= t.stop : h >= t.stop;
        if (stopTouched) {
            // A gap through the stop fills at the open: a long with its stop at 95 and an open of
            // 92 leaves at 92. After a fill inside the candle the open came before the entry, so
            // the stop price itself is used.
            const double price = isLong ? std::min(o, t.stop) : std::max(o, t.stop);
            close(i, pos_.filledInside ? t.stop : price, ExitReason::stop, bars_.t[i]);
            return;
        }
        // Not checked in the candle of an inside fill, since the high or low that reaches the
        // target may have come before the entry.
        if (t.target && heldAtOpen) {
            const bool reached = isLong ? h >= *t.target : l <= *t.target;
            if (reached) {
                // A gap beyond the target pays the better open: a long with a target of 110 and an
                // open of 112 leaves at 112.
                const double price = isLong ? std::max(o, *t.target) : std::min(o, *t.target);
                close(i, price, ExitReason::target, bars_.t[i]);
                return;
            }
        }
        payFunding(o, bars_.t[i] + 1, bars_.t[i] + bars_.intervalMs);
        // From the next candle on the position is held at the open, so its target and opening hour
        // count.
        pos_.filledInside = false;
    }

    // On the last candle the position is closed at the close; otherwise the target is moved and an
    // exit may be set for the next open. Marking follows, so that a trade closed here is already
    // in the equity. New signals come last and only when flat.
    void atClose(std::size_t i, bool last) {
        const auto& bars = bars_;
        if (pos_.open) {
            auto& t = pos_.trade;
            const auto& e = *pos_.entry;
            if (last) {
                close(i, bars.close[i], ExitReason::end, bars.t[i] + bars.intervalMs);
            } else {
                if (e.targetKind == TargetKind::line) {
                    const double v = at(e.targetRef, i);
                    // Where the line has no value, the previous target stays in force.
                    if (!std::isnan(v)) {
                        const double value = onTick(v);
                        if (!t.target || value != *t.target) {
                            t.target = value;
                            t.targetPath.emplace_back(static_cast<std::int64_t>(i), value);
                        }
                    }
                }
                // An exit rule takes precedence over the time limit when both apply at the same
                // close.
                for (const auto& c : e.exitWhen)
                    if (evaluator_.holdsAt(c, i)) {
                        exitAtOpen_ = ExitReason::exitRule;
                        break;
                    }
                // The entry candle counts as the first. With entryIndex 10 and maxCandles 3, the
                // close of candle 12 gives 12 - 10 + 1 = 3, and the exit fills at the open of
                // candle 13.
                if (!exitAtOpen_ && e.maxCandles > 0 &&
                    static_cast<std::int64_t>(i) - t.entryIndex + 1 >= e.maxCandles)
                    exitAtOpen_ = ExitReason::time;
            }
        }
        markToMarket(i);
        if (!pos_.open && !armed_.set && !pendingEntry_.set) decide(i, last);
    }

    // The first entry whose numeric conditions all hold settles this close, even if it is then
    // skipped: later entries are not tried. In a replay the next candle must follow without a gap,
    // or the signal is skipped; testing last first keeps the look at candle i + 1 within the bars.
    void decide(std::size_t i, bool last) {
        for (const auto& e : entries_) {
            if (!e.numeric) continue;  // a judgement alone never enters on the engine
            bool all = true;
            for (const auto& c : e.when) {
                if (c.judgment) continue;
                if (!evaluator_.holdsAt(c, i)) {
                    all = false;
                    break;
                }
            }
            if (!all) continue;
            if (equity_ <= 0) return skip(kNoCapital);
            // Live, the next open is still to come.
            if (!lastOpen_ && (last || bars_.t[i + 1] != bars_.t[i] + bars_.intervalMs))
                return skip(kNoNextCandle);
            if (e.hasTrigger) {
                const double level = at(e.triggerLevel, i);
                if (std::isnan(level)) return skip(kNoValue);
                // Rounded to the tick here, as this price can become the fill price.
                armed_ = {true, &e, i, onTick(level)};
            } else {
                pendingEntry_ = {true, &e, i, 0};
            }
            return;
        }
    }

    // Levels come from the signal candle and the price from the fill, so a gap between them
    // changes the distance and the quantity, and can put the stop or target on the wrong side. A
    // refusal is counted and leaves the run flat.
    void openPosition(const Entry& e, std::size_t signal, std::size_t i, double price,
                      bool inside) {
        const auto fill = fillAt(levelsOf(e, signal), e.side, price, equity_, riskPct_,
                                 maxLeverage_, s_.priceDecimals);
        if (fill.refused) return skip(fill.refused);
        const double stop = fill.stop;
        const double distance = (price - stop) * (e.side == Side::long_ ? 1.0 : -1.0);
        const std::optional<double> target = fill.target;
        Trade t;
        t.entryId = e.id;
        t.side = e.side;
        t.openedAt = bars_.t[i];
        t.entryPrice = price;
        t.stop = stop;
        t.target = target;
        t.targetAtEntry = target;
        t.equityBefore = equity_;
        t.signalIndex = static_cast<std::int64_t>(signal);
        t.entryIndex = static_cast<std::int64_t>(i);
        const double quantity = fill.quantity;
        t.capped = fill.capped;
        t.quantity = quantity;
        t.riskPct = fill.riskPct;
        // The entry fee is held on the trade and leaves equity_ only at close(); until then
        // markToMarket() subtracts it.
        t.fees = quantity * price * s_.takerFeeRate;
        for (std::size_t k = 0; k < e.when.size(); ++k) {
            const auto& c = e.when[k];
            // Judgements are recorded too, with left and right at 0, so the index still matches
            // the rules' when list.
            ConditionAtSignal seen{k, 0, 0, std::nullopt};
            if (!c.judgment) {
                seen.left = at(c.left, signal);
                seen.right = at(c.right, signal);
                seen.holds = evaluator_.holds(c, signal);
            }
            t.conditions.push_back(seen);
        }
        pos_ = Position{true, &e, std::move(t), distance, inside};
    }

    // Funding of the hours starting in [fromMs, toMs), on the position's value at `price`.
    void payFunding(double price, std::int64_t fromMs, std::int64_t toMs) {
        while (fundingAt_ < funding_.size() && funding_[fundingAt_].hourMs < fromMs) ++fundingAt_;
        // The shared cursor stops at fromMs and a local index walks the range. Paid hours are
        // passed over by the next call, whose fromMs is later; a call with an earlier one would
        // miss hours.
        auto k = fundingAt_;
        while (k < funding_.size() && funding_[k].hourMs < toMs) {
            // A positive rate costs a long and credits a short. A long of 2 at 100 with a rate of
            // 0.0001 pays 0.02.
            pos_.trade.funding += sign() * pos_.trade.quantity * price * funding_[k].rate;
            ++k;
        }
    }

    // Settles the trade into equity_. A long of 2 from 100 to 110 with a stop at 95, a fee rate of
    // 0.001 and no funding gains 20, pays 0.2 + 0.22 in fees and nets 19.58, which is 19.58 / (2 *
    // 5) = 1.958 R.
    void close(std::size_t i, double price, ExitReason reason, std::int64_t at) {
        auto& t = pos_.trade;
        t.exitPrice = price;
        t.exitReason = reason;
        t.closedAt = at;
        t.exitIndex = static_cast<std::int64_t>(i);
        t.fees += t.quantity * price * s_.takerFeeRate;
        const double pnl = (price - t.entryPrice) * sign() * t.quantity;
        t.net = pnl - t.fees - t.funding;
        t.r = t.net / (t.quantity * pos_.distance);
        t.returnPct = t.net / t.equityBefore * 100;
        equity_ += t.net;
        out_.equity.emplace_back(at, equity_);
        // The trade is moved out here, so pos_ must be reset afterwards and not read in between.
        out_.trades.push_back(std::move(t));
        pos_ = Position{};
        exitAtOpen_.reset();
    }

    // Values the account at the close of candle i, with the position's open profit less the fees
    // and funding so far. The fee of a future exit is not included.
    void markToMarket(std::size_t i) {
        double mtm = equity_;
        if (pos_.open) {
            const auto& t = pos_.trade;
            mtm += (bars_.close[i] - t.entryPrice) * sign() * t.quantity - t.fees - t.funding;
        }
        lastMtm_ = mtm;
        // For one peak the fall is largest at the lowest mark after it: the division waits for a
        // new low.
        if (mtm > peak_) peak_ = trough_ = mtm;
        // Marks of 100, 90, 95 and 80 divide twice, at 90 for 10 % and at 80 for 20 %; the 95 is
        // neither a peak nor a new low.
        if (mtm < trough_) {
            trough_ = mtm;
            overallDrawdown_ = std::max(overallDrawdown_, drawdownFrom(peak_, mtm));
        }
        if (inVerification_) {
            if (mtm > verificationPeak_) verificationPeak_ = verificationTrough_ = mtm;
            if (mtm < verificationTrough_) {
                verificationTrough_ = mtm;
                verificationDrawdown_ =
                    std::max(verificationDrawdown_, drawdownFrom(verificationPeak_, mtm));
            }
        } else {
            // Follows the overall drawdown until verification begins, then keeps its last value.
            constructionDrawdown_ = overallDrawdown_;
        }
        if (s_.keepDrawdown) out_.drawdownPct.push_back(drawdownFrom(peak_, mtm));
    }

    // The fall from a peak, in percent of it. A part whose capital is already gone (its peak is
    // not above 0) has nothing left to fall from: its drawdown stays 0, a number as the report's
    // record wants, never a division by 0.
    static double drawdownFrom(double peak, double mtm) {
        return peak > 0 && mtm < peak ? (peak - mtm) / peak * 100 : 0;
    }

    // Closes the equity curve at endMs and builds the reports: one overall and, with a
    // verification, one for each side of its start.
    void finish(std::size_t first, std::size_t end) {
        (void)first;
        (void)end;
        out_.finalEquity = equity_;
        out_.equity.emplace_back(s_.endMs, equity_);
        // Must be stable: points of the same instant keep the order they were recorded in, and the
        // merge below keeps the last of them.
        std::stable_sort(out_.equity.begin(), out_.equity.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        // One point per instant: the capital once everything at that instant has happened.
        std::vector<std::pair<std::int64_t, double>> points;
        points.reserve(out_.equity.size());
        for (const auto& point : out_.equity) {
            if (!points.empty() && points.back().first == point.first)
                points.back().second = point.second;
            else
                points.push_back(point);
        }
        out_.equity = std::move(points);
        out_.overall = makeReport(out_.trades, s_.startMs, s_.endMs, s_.capital, overallDrawdown_);
        if (verification_) {
            out_.construction = makeReport(out_.trades, s_.startMs, *verification_, s_.capital,
                                           constructionDrawdown_);
            // The verification's starting capital includes each trade opened before it, even one
            // closed after. With a capital of 1000 and such a trade netting 50, it starts from
            // 1050.
            double before = s_.capital;
            for (const auto& t : out_.trades)
                if (t.openedAt < *verification_) before += t.net;
            out_.verification =
                makeReport(out_.trades, *verification_, s_.endMs, before, verificationDrawdown_);
        }
    }

    // The bars, the funding and the settings are borrowed, so the caller must keep them alive as
    // long as this object.
    const Bars& bars_;
    std::span<const FundingPoint> funding_;
    const BacktestSettings& s_;
    std::map<std::string, Bars> longer_;  // the evaluator reads them: built first, kept as long
    RuleEvaluator evaluator_;
    std::vector<Entry> entries_;
    Tick tick_;
    double riskPct_ = 1, maxLeverage_ = 50;
    double equity_ = 0, lastMtm_ = 0, peak_ = 0, trough_ = 0;
    double overallDrawdown_ = 0, constructionDrawdown_ = 0, verificationDrawdown_ = 0;
    std::optional<std::int64_t> verification_;
    bool inVerification_ = false;
    double equityAtVerification_ = 0, verificationPeak_ = 0, verificationTrough_ = 0;
    // Index of the first funding point not yet passed; it only moves forward.
    std::size_t fundingAt_ = 0;
    Position pos_;
    // The first waits for an open at any price, the second for its level to be reached within one
    // candle.
    Pending pendingEntry_, armed_;
    // Both the flag and the reason: a value means the position leaves at the next open.
    std::optional<ExitReason> exitAtOpen_;
    bool lastOpen_ = false;  // live: the last candle's next open is still to come
    BacktestOutcome out_;
};

}  // namespace

// Turns levels and a fill price into stop, target and quantity, or into a refusal whose stop,
// target and quantity must not be used. It keeps no state and calculates both sides with one
// formula through dir, +1 for a long and -1 for a short.
EntryFill fillAt(const EntryLevels& l, Side side, double price, double equity, double riskPct,
                 double maxLeverage, int priceDecimals) {
    const Tick tick(priceDecimals);
    const double dir = side == Side::long_ ? 1.0 : -1.0;
    EntryFill out;
    double stop = 0;
    switch (l.stopKind) {
        case EntryLevels::Stop::percent:
            // At a price of 200 with 2 percent, a long stops at 196 and a short at 204.
            stop = price * (1 - dir * l.stopValue / 100);
            break;
        case EntryLevels::Stop::distance:
            stop = price - dir * l.stopValue;
            break;
        case EntryLevels::Stop::level:
            stop = l.stopValue;
            break;
    }
    if (std::isnan(stop)) return out.refused = kNoValue, out;
    // Rounded before the distance is taken, so the quantity matches the stop really placed. A stop
    // that rounds onto the price is refused.
    stop = tick.round(stop);
    const double distance = (price - stop) * dir;
    if (distance <= 0) return out.refused = kStopWrongSide, out;
    std::optional<double> target;
    switch (l.targetKind) {
        case EntryLevels::Target::none:
            break;
        case EntryLevels::Target::r:
            // With a price of 100, a stop at 95 and 2 R, a long aims at 110; a short from 100 with
            // its stop at 105 aims at 90.
            target = price + dir * l.targetValue * distance;
            break;
        case EntryLevels::Target::percent:
            target = price * (1 + dir * l.targetValue / 100);
            break;
        case EntryLevels::Target::level:
            target = l.targetValue;
            break;
    }
    if (target && std::isnan(*target)) return out.refused = kNoValue, out;
    if (target) {
        // Checked after rounding, so a target that lands on the entry price is refused too.
        target = tick.round(*target);
        if ((*target - price) * dir <= 0) return out.refused = kTargetWrongSide, out;
    }
    out.stop = stop;
    out.target = target;
    // Sized so that reaching the stop loses riskPct of the equity, before fees. An equity of
    // 10000, a risk of 1 and a distance of 5 give 100 / 5 = 20 units.
    double quantity = equity * riskPct / 100 / distance;
    // The most units the leverage allows. With an equity of 10000, a leverage of 50 and a price of
    // 100 the cap is 5000; a distance of 0.01 at 1 percent risk would ask for 10000 and is capped.
    const double cap = equity * maxLeverage / price;
    if (quantity > cap) {
        quantity = cap;
        out.capped = true;
    }
    out.quantity = quantity;
    // The risk really taken, below riskPct when capped: 5000 * 0.01 / 10000 * 100 = 0.5.
    out.riskPct = quantity * distance / equity * 100;
    return out;
}

// Judges only the last bar, without replaying the earlier ones, so what happened before must come
// in through held. No funding is passed, as this path pays none.
CloseDecision decideAtClose(const json& rules, const Bars& bars, const BacktestSettings& settings,
                            const std::optional<HeldPosition>& held) {
    BacktestRun run(rules, bars, {}, settings);
    return run.decideLast(held);
}

// Reports 1.0 after the replay, even when the period contains no candle.
BacktestOutcome backtest(const json& rules, const Bars& bars, std::span<const FundingPoint> funding,
                         const BacktestSettings& settings, const ReplayProgress& progress) {
    BacktestRun backtestRun(rules, bars, funding, settings);
    auto outcome = backtestRun.run(progress);
    if (progress) progress(1.0);
    return outcome;
}

}  // namespace tavro::rules::backtest
