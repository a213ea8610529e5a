/*
 * Follows a simulated wallet and mirrors its positions, scaled by a ratio, on the user's simulator
 * account. Between calls a copy lives in SQLite: each operation loads it into a Copy, lets step()
 * or finish() change it and collect events in `fresh`, then save() writes row and events together.
 * step() does the trading: it reads the account, derives the trader's fills from the universe and
 * lets its align lambda send the orders. The public calls that load or change a copy hold mutex_,
 * except events(), which copyJson() calls with the lock already held. resumeAll() has to come
 * before the first tick().
 */
#include "traders/copylive/copylive_service.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <random>
#include <set>

#include "execution/execution_service.h"
#include "http/error.h"
#include "market/market_directory.h"
#include "market/mid_price.h"
#include "traders/copylive/copylive_settings.h"
#include "traders/trader_universe.h"

namespace tavro::traders::copylive {

using nlohmann::json;

// One row of copy_live_copies in memory, plus the events waiting to be written. `s` is the parsed
// form of `settings`, rebuilt at each load. nextSeq has to be saved together with `fresh`,
// otherwise the next step would reuse a number and break the primary key of the events.
struct CopyLiveService::Copy {
    std::string id, userId, address, status;
    std::int64_t createdMs = 0, startedMs = 0;
    std::optional<std::int64_t> stoppedMs;
    std::optional<std::string> stopKind, stopMessage;
    json settings;  // as sent back
    // start() creates the keys the other methods read. held maps a market to its signed size as
    // text, setAside maps a market to the time it may come back, pending lists markets with an
    // order of unknown result, and accountStart is the account's equity before the copy's first
    // order.
    json state;
    std::int64_t nextSeq = 1;
    std::vector<json> fresh;  // events of this step, not yet written
    Settings s;
};

namespace {

// Values that would round to zero are set to zero first, so that -0.003 with 2 decimals prints
// 0.00 and not -0.00.
std::string num(double v, int decimals) {
    if (std::abs(v) < 0.5 * std::pow(10.0, -decimals)) v = 0;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// Takes amounts sent either as JSON numbers or as decimal text. Anything unreadable gives 0
// instead of an exception, so a missing equity reads as zero.
double readNumber(const json& j) {
    if (j.is_number()) return j.get<double>();
    if (j.is_string()) {
        try {
            return std::stod(j.get<std::string>());
        } catch (const std::exception&) {
        }
    }
    return 0;
}

// skip() looks codes up with at(), so a new code needs its label here first: an unknown one would
// throw out of step() and make tick() stop the copy. The half per cent in the text repeats the
// threshold in align and must change with it.
const std::map<std::string, std::string>& skipLabels() {
    static const std::map<std::string, std::string> m{
        {"in_line", "déjà à sa cible"},
        {"under_min", "sous le minimum de 10 $"},
        {"leverage_cap", "levier maximal de la copie atteint"},
        {"margin", "marge insuffisante"},
        {"max_positions", "nombre maximal de positions atteint"},
        {"tiny_reduction", "réduction de moins d'un demi pour cent"},
        {"excluded", "marché exclu"},
        {"set_aside", "marché laissé de côté"},
        {"no_price", "aucun prix pour le marché"},
        {"account", "compte du simulateur illisible"},
        {"protection", "protection de prix et de délai"},
        {"paused", "copie en pause"},
        {"under_step", "sous le pas de taille du marché"},
        {"failed", "ordre en échec"},
    };
    return m;
}

json skip(const std::string& code) { return {{"code", code}, {"message", skipLabels().at(code)}}; }

// One fill of the trader as the copy reads it.
struct TraderFill {
    std::string coin;
    std::int64_t timeMs = 0;
    double size = 0;  // signed: + buy, − sell
    double price = 0;
    int leverage = 1;
};

// Splits each trade into an opening fill and, once closed, a fill of opposite sign: a short of 2
// gives -2 at its opening and +2 at its closing. What lies after `now` is left out. Leverage is
// rounded up, with a small margin so that 3.0000000001 stays 3 while 2.4 becomes 3. The stable
// sort keeps an opening ahead of its own closing when both have the same time.
std::vector<TraderFill> fillsOf(const std::vector<Trade>& trades, std::int64_t now) {
    std::vector<TraderFill> out;
    for (const auto& t : trades) {
        const int lev = std::max(1, static_cast<int>(std::ceil(t.leverage() - 1e-9)));
        const double signedSize = t.isLong ? t.size : -t.size;
        if (t.openMs <= now) out.push_back({t.coin, t.openMs, signedSize, t.openPrice, lev});
        if (t.closeMs <= now) out.push_back({t.coin, t.closeMs, -signedSize, t.closePrice, lev});
    }
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.timeMs < b.timeMs; });
    return out;
}

// Sums the signed fills up to and including `at`. Residues such as 0.1 + 0.2 - 0.3, about 5.6e-17,
// are erased, so callers can take a missing market to mean that the trader is flat there.
std::map<std::string, double> positionsAt(const std::vector<TraderFill>& fills, std::int64_t at) {
    std::map<std::string, double> pos;
    for (const auto& f : fills)
        if (f.timeMs <= at) pos[f.coin] += f.size;
    for (auto it = pos.begin(); it != pos.end();) it = std::abs(it->second) < 1e-12 ? pos.erase(it) : std::next(it);
    return pos;
}

// Gives nullopt both for an unknown market and for a market without a price at that time. The mid
// is a scaled integer: 6512345 units at scale 2 is 65123.45.
std::optional<double> midOf(const std::string& coin, std::int64_t now) {
    const auto* m = market::findMarket(coin);
    if (!m) return std::nullopt;
    const auto mid = market::midPrice(*m, now);
    if (!mid) return std::nullopt;
    return static_cast<double>(mid->units()) / std::pow(10.0, mid->scale());
}

// The trader's account value at an instant: closed trades plus open ones at the mid.
double traderValue(const WalletStyle& w, const std::vector<Trade>& trades, std::int64_t at) {
    // An open trade adds its gain at the mid: a short of 2 opened at 100 with the mid at 90 adds
    // (90 - 100) × -2 = 20. A trade whose market has no mid adds nothing. The bounds match
    // fillsOf: a trade closing exactly at `at` is already closed.
    double v = equityAt(w, trades, at);
    for (const auto& t : trades)
        if (t.openMs <= at && t.closeMs > at)
            if (const auto mid = midOf(t.coin, at)) v += (*mid - t.openPrice) * (t.isLong ? t.size : -t.size);
    return v;
}

// The curve as sent: every point while short, else evenly spaced points and the latest, so a
// month of minutes stays a few hundred points.
json downSampled(const json& curve) {
    if (curve.size() <= kCurvePoints) return curve;
    // Rounded up so that the stride never leaves more than kCurvePoints points, before the latest
    // one is added: a curve of two and a half times the limit gets a stride of 3.
    const auto stride = (curve.size() + kCurvePoints - 1) / kCurvePoints;
    json out = json::array();
    for (std::size_t i = 0; i < curve.size(); i += stride) out.push_back(curve[i]);
    if (out.back() != curve.back()) out.push_back(curve.back());
    return out;
}

// A position of the user's simulator account, signed like the trader's so that the two can be
// compared directly. The entry price serves as a fallback when a market has no mid.
struct CopyPosition {
    double size = 0;  // signed
    double entry = 0;
    int leverage = 1;
    json raw;
};

}  // namespace

CopyLiveService::CopyLiveService(store::Store& store, const clock::Clock& clock, execution::ExecutionService& execution,
                                 const TraderUniverse& universe)
    : store_(store), clock_(clock), execution_(execution), universe_(universe) {}

namespace {

// Keys the account's positions by market and gives shorts a negative size. A market the account
// does not hold is absent, which step() relies on to notice positions closed outside the copy.
std::map<std::string, CopyPosition> accountPositions(const json& account) {
    std::map<std::string, CopyPosition> out;
    for (const auto& p : account.value("positions", json::array())) {
        const double q = readNumber(p["quantity"]);
        out[p["market"].get<std::string>()] = {p["side"] == "short" ? -q : q, readNumber(p["entryPrice"]),
                                               p.value("leverage", 1), p};
    }
    return out;
}

// The part common to every order in the journal. The callers add what depends on the order:
// percent for a closing, side, quantity, leverage and stop for an opening.
json orderJson(const std::string& action, const execution::OrderResult& r, std::int64_t sent, std::int64_t done) {
    json refusals = json::array();
    for (const auto& x : r.refusals) refusals.push_back({{"code", x.code}, {"message", x.message}});
    return {{"action", action},
            {"status", execution::statusWord(r.status)},
            {"message", r.message},
            {"refusals", refusals},
            {"orderId", r.orderId ? json(*r.orderId) : json(nullptr)},
            {"sentMs", sent},
            {"doneMs", done}};
}

}  // namespace

// One pass over one copy, in an order that matters: settle unknown orders, check the kill switch,
// read the account, notice positions closed outside, test the automatic stop, and only then follow
// the trader. A live pass handles each new fill by itself; a take-up or a resync goes straight to
// the trader's current positions. Nothing is written here, and the pass may end in finish(), so
// the caller saves in both cases.
void CopyLiveService::step(Copy& c, std::int64_t now, Pass pass) {
    const bool resync = pass != Pass::live;
    const auto& s = c.s;
    auto& st = c.state;
    const auto* w = universe_.find(c.address);
    // Returns an index and not a reference, because a later event can make the vector reallocate.
    auto event = [&](const std::string& kind, json body = json::object()) {
        body["seq"] = c.nextSeq++;
        body["kind"] = kind;
        body["atMs"] = now;
        if (!body.contains("orders")) body["orders"] = json::array();
        c.fresh.push_back(body);
        return c.fresh.size() - 1;
    };
    auto count = [&](const std::string& key) { st["counts"][key] = st["counts"].value(key, 0) + 1; };

    // An unknown result is settled by reading the account again, never by sending it again.
    if (!st["pending"].empty()) {
        execution_.reconcile(c.userId);
        // Emptied at the start of each step, so the pending test in the fill loop only concerns
        // orders sent earlier in the same step.
        st["pending"] = json::array();
    }
    // The kill switch closed every account: what the copy held is closed outside it, and it stops.
    const auto status = execution_.status(c.userId);
    if (status["killSwitch"]["active"].get<bool>()) {
        for (const auto& [market, size] : st["held"].items())
            event("closed_outside", {{"market", market}, {"position", {{"before", size}, {"after", "0"}}},
                                     {"note", "Fermée par l'arrêt d'urgence de l'exécution."}});
        st["held"] = json::object();
        finish(c, now, "kill_switch", "L'arrêt d'urgence de l'exécution a fermé ses positions.", false);
        return;
    }
    json account;
    try {
        account = execution_.account(c.userId);
    } catch (const std::exception&) {
        // lastSeenMs is left alone here, so the trader's fills of this step are still new to the
        // next one.
        event("note", {{"note", "Compte du simulateur illisible : la copie attend le prochain pas."}, {"skip", skip("account")}});
        st["lastStepMs"] = now;
        return;
    }
    auto copyPos = accountPositions(account);
    const double equity = readNumber(account["equity"]);
    // The account's whole change since the start is counted as the copy's result: with a capital
    // of 1000, an account that started at 10000 and now stands at 10150 gives 1150. The sum is
    // right only while nothing else trades on that account, hence the reservation made in start().
    const double copyEquity = s.capital + equity - st["accountStart"].get<double>();

    // A market the copy held and no longer holds without an order of its own: its stop was touched.
    for (const auto& [market, size] : st["held"].items()) {
        if (copyPos.count(market)) continue;
        event("closed_outside", {{"market", market}, {"position", {{"before", size}, {"after", "0"}}},
                                 {"note", "Stop de protection touché : position fermée par le simulateur."}});
        count("closedOutside");
        // The market is kept out for the chosen delay, otherwise the trader's next fill there
        // would reopen at once what the stop just closed. 30 minutes gives now + 1800000 ms. The
        // cast comes before the product so that it is done in 64 bits.
        st["setAside"][market] = now + static_cast<std::int64_t>(s.returnAfterMinutes) * 60'000;
    }

    // Tested before any new fill is followed, so a copy at its limit sends only closings. With a
    // capital of 1000 and 20 %, it stops at 800 or less.
    if (s.autoStopPct && copyEquity <= s.capital * (1 - *s.autoStopPct / 100)) {
        finish(c, now, "auto_stop", "La copie a perdu " + num(*s.autoStopPct, 1) + " % de son capital.", true);
        return;
    }

    // A wallet the universe does not find gives no trades: a live pass then has no fill to follow,
    // while a resync sees the trader as flat and takes each copied position to 0.
    const auto trades = w ? universe_.trades(*w, now) : std::vector<Trade>{};
    const auto fills = fillsOf(trades, now);
    const std::int64_t lastSeen = st["lastSeenMs"].get<std::int64_t>();
    // Resuming writes null instead of removing the key, so both forms count as not paused.
    const bool paused = st.contains("pausedMs") && !st["pausedMs"].is_null();
    const double ratio = st["ratio"].get<double>();
    const auto excluded = [&](const std::string& m) {
        return std::find(s.excludedMarkets.begin(), s.excludedMarkets.end(), m) != s.excludedMarkets.end();
    };
    // The trader's leverage, capped at 10 and at the user's own maximum, and at least 1: 25
    // becomes 10, or 5 if the user allows 5.
    const auto levOf = [&](int traderLev) {
        int lev = std::min(traderLev, 10);
        if (s.maxLeverage) lev = std::min(lev, *s.maxLeverage);
        return std::max(lev, 1);
    };

    // Sends what carries the copy's position in `market` to `target`; `riskChecks` false for a
    // take-up, a return or a resync, which have no trader price to protect against.
    auto align = [&](std::size_t ev, const std::string& market, double target, int traderLev,
                     std::optional<TraderFill> fill) {
        // Works in two halves: first close or reduce, which ends the call unless the position
        // changes side, then open or add under the copy's limits. `fill` is empty when no single
        // trade of the trader caused the move. The reference stays valid because no event is added
        // before align returns.
        auto& e = c.fresh[ev];
        const auto* marketSpec = market::findMarket(market);
        const auto mid = midOf(market, now);
        const double have = copyPos.count(market) ? copyPos[market].size : 0;
        // Recorded before the checks, so that a skipped event still shows the size aimed at and
        // the price seen.
        e["target"] = {{"size", num(target, 8)}, {"ratio", num(ratio, 8)}, {"copyEquity", num(copyEquity, 2)},
                       {"price", mid ? json(num(*mid, marketSpec ? marketSpec->priceDecimals : 2)) : json(nullptr)}};
        e["position"] = {{"before", num(have, 8)}};
        if (!marketSpec || !mid) {
            e["skip"] = skip("no_price");
            return;
        }
        // Smallest size the market trades: 3 decimals give 0.001. Differences under half of it
        // count as none: holding 1.000 with a target of 1.0004 neither adds nor reduces, and ends
        // as in_line.
        const double step = std::pow(10.0, -marketSpec->sizeDecimals);
        const bool flips = have != 0 && target != 0 && (have > 0) != (target > 0);
        const bool reduces = !flips && std::abs(target) < std::abs(have) - step / 2;
        const bool adds = flips || std::abs(target) > std::abs(have) + step / 2;
        const auto send = [&](const std::string& action, const execution::OrderResult& r, std::int64_t sent) {
            auto o = orderJson(action, r, sent, clock_.nowMs());
            o["slippageReference"] = "mid";
            // In basis points, positive when the mid is worse for the copy than the trader's
            // price: he bought at 100 and the mid is 100.5, so 50. For a sale the difference is
            // reversed.
            if (fill) o["slippageBps"] = (fill->size > 0 ? *mid - fill->price : fill->price - *mid) / fill->price * 10'000;
            o["price"] = num(*mid, marketSpec->priceDecimals);
            e["orders"].push_back(o);
            // Any status other than these three is counted as notPlaced.
            count(r.status == execution::OrderStatus::confirmed ? "confirmed"
                  : r.status == execution::OrderStatus::refused ? "refused"
                  : r.status == execution::OrderStatus::unknown ? "unknown"
                                                                : "notPlaced");
            // An unknown result is never sent again: the market waits for the account's reconcile.
            if (r.status == execution::OrderStatus::unknown) st["pending"].push_back(market);
            return o;
        };
        double now_have = have;
        if (reduces || flips) {
            const double part = flips ? 1.0 : (std::abs(have) - std::abs(target)) / std::abs(have);
            // Without this, a reduction from 1 to 0.996 would round to 0 % and then be raised to 1
            // % by the clamp below, at each small move of the trader.
            if (!flips && target != 0 && part < 0.005) {
                e["skip"] = skip("tiny_reduction");
                return;
            }
            // Closings are expressed in whole per cent: from 2 to 1.5 is 25 %. The rounding can
            // reach 100, so a target of 0.004 against 1 held closes the whole position. A change
            // of side closes everything first.
            const int percent = target == 0 || flips ? 100 : std::clamp(static_cast<int>(std::lround(part * 100)), 1, 100);
            const auto sent = clock_.nowMs();
            const auto r = execution_.closePosition(c.userId, "simulator", market, percent, {"", true});
            auto& o = e["orders"];
            send(percent == 100 ? "close" : "reduce", r, sent);
            o.back()["percent"] = percent;
            // If the closing is not confirmed the old position may still be there, so the other
            // side of a reversal is not opened on top of it.
            if (r.status != execution::OrderStatus::confirmed) return;
            now_have = percent == 100 ? 0 : have * (1 - percent / 100.0);
            // A plain reduction ends here, before the exclusions, the pause and the limits: those
            // hold back added risk, and the copy still follows the trader out of a position.
            if (!flips) return;
        }
        if (!adds) {
            if (!reduces) e["skip"] = skip("in_line");
            return;
        }
        // What follows adds risk: the rules of a copy's openings.
        if (excluded(market)) return void(e["skip"] = skip("excluded"));
        if (st["setAside"].contains(market)) return void(e["skip"] = skip("set_aside"));
        if (paused) return void(e["skip"] = skip("paused"));
        // Applies to a new position only; adding to an existing one is not limited here. The
        // market itself is left out of the count, so a reversal, whose old side has just been
        // closed, does not compete with itself.
        if (now_have == 0 && s.maxOpenPositions) {
            int open = 0;
            for (const auto& [m, p] : copyPos)
                if (p.size != 0 && m != market) ++open;
            if (open >= *s.maxOpenPositions) return void(e["skip"] = skip("max_positions"));
        }
        if (fill) {
            // Only a price worse than the trader's counts: he bought at 100 and the mid is 100.3,
            // so the gap is 30; at 99 it is negative and passes. Take-ups, returns and resyncs
            // have no fill and skip this block.
            const double gap = (fill->size > 0 ? *mid - fill->price : fill->price - *mid) / fill->price * 10'000;
            const bool late = s.maxDelaySeconds && now - fill->timeMs > *s.maxDelaySeconds * 1000LL;
            if ((s.maxPriceGapBps && gap > *s.maxPriceGapBps) || late) return void(e["skip"] = skip("protection"));
        }
        // After the closing half of a reversal now_have is 0, so the quantity is the whole target.
        double qty = std::abs(target - now_have);
        std::optional<std::string> cut;
        // With a maximum of 500 and a mid of 100, an order of 8 is cut to 5. The rest is not sent
        // in a second order: the target is a full position and not a change, so the market's next
        // fill asks again for what is missing.
        if (s.maxOrderNotional && qty * *mid > *s.maxOrderNotional) {
            qty = *s.maxOrderNotional / *mid;
            cut = "max_order";
        }
        if (s.maxLeverage) {
            // Exposure of the whole copy, with the entry price standing in for a missing mid. The
            // current market is added from now_have because copyPos may still show the side just
            // closed.
            double exposure = 0;
            for (const auto& [m, p] : copyPos)
                if (m != market) exposure += std::abs(p.size) * midOf(m, now).value_or(p.entry);
            exposure += std::abs(now_have) * *mid;
            // With a maximum of 3, a copy worth 1000 and 2500 already exposed, 500 is left: an
            // order of 800 is cut to 500. The room is compared with the minimum first, so that the
            // reason given is the leverage and not the order's size.
            const double room = *s.maxLeverage * copyEquity - exposure;
            if (room < kMinOrderUsd) return void(e["skip"] = skip("leverage_cap"));
            if (qty * *mid > room) {
                qty = room / *mid;
                cut = "leverage";
            }
        }
        // Rounded down so that the caps above still hold. The small margin absorbs binary error:
        // 0.3 / 0.1 gives 2.9999999999999996, which would otherwise lose a whole step.
        const auto units = static_cast<std::int64_t>(std::floor(qty / step + 1e-9));
        if (units <= 0) return void(e["skip"] = skip("under_step"));
        // Checked on the rounded size, which is the one that would be sent.
        if (units * step * *mid < kMinOrderUsd) return void(e["skip"] = skip("under_min"));
        execution::OrderRequest req;
        req.market = market;
        req.side = target > 0 ? execution::Side::long_ : execution::Side::short_;
        req.quantity = decimal::Decimal(units, marketSpec->sizeDecimals);
        req.leverage = levOf(traderLev);
        const double dir = target > 0 ? 1 : -1;
        std::optional<double> stopAt;
        // Placed at 80 % of the move that would use up the margin: at 5x that move is 20 %, so the
        // stop is 16 % away, at 84 for a long opened at 100 and at 116 for a short.
        if (s.stop == Stop::liquidation) stopAt = *mid * (1 - dir * 0.8 / req.leverage);
        // 5 % from a mid of 100 gives 95 for a long and 105 for a short. stopLossPct is read
        // without a test and must be present whenever this kind of stop is chosen.
        if (s.stop == Stop::percent) stopAt = *mid * (1 - dir * *s.stopLossPct / 100);
        if (stopAt) {
            // Rounded to the market's price decimals: 84.126 with 2 decimals becomes 8413 units,
            // that is 84.13.
            const auto ticks = static_cast<std::int64_t>(std::llround(*stopAt * std::pow(10.0, marketSpec->priceDecimals)));
            req.stopLoss = decimal::Decimal(ticks, marketSpec->priceDecimals);
        }
        const auto sent = clock_.nowMs();
        const auto r = execution_.placeOrder(c.userId, req, {"", true});
        auto o = send(now_have == 0 ? "open" : "add", r, sent);
        // send() has just appended this order, so the last entry is the right one even when a
        // closing precedes it in the same event.
        auto& last = e["orders"].back();
        last["side"] = target > 0 ? "buy" : "sell";
        last["quantity"] = req.quantity.text();
        last["leverage"] = req.leverage;
        if (req.stopLoss) last["stopLoss"] = req.stopLoss->text();
        if (cut) last["cut"] = *cut;
        // An unknown result is not marked as failed, since the order may have gone through; send()
        // has put the market in pending instead.
        if (r.status != execution::OrderStatus::confirmed && r.status != execution::OrderStatus::unknown)
            e["skip"] = skip("failed");
    };

    const auto pendingMarket = [&](const std::string& m) {
        return std::find(st["pending"].begin(), st["pending"].end(), json(m)) != st["pending"].end();
    };

    if (resync) {
        int missed = 0;
        // Counts the fills that came while the engine was away. They are reported but not replayed
        // one by one: only the trader's final positions are aligned.
        for (const auto& f : fills)
            if (f.timeMs > lastSeen) ++missed;
        const auto traderPos = positionsAt(fills, now);
        std::map<std::string, int> lev;
        for (const auto& f : fills) lev[f.coin] = f.leverage;
        // Both sides are gathered, so that a market the trader has left while the copy still holds
        // it is visited too, with a target of 0 that closes it.
        std::set<std::string> markets;
        for (const auto& [m, _] : traderPos) markets.insert(m);
        for (const auto& [m, _] : copyPos) markets.insert(m);
        for (const auto& m : markets) {
            const double tp = traderPos.count(m) ? traderPos.at(m) : 0;
            // A take-up concerns only what the trader holds, and only if the user asked for it;
            // otherwise start() has already set those markets aside.
            if (pass == Pass::takeUp && (tp == 0 || !s.takeOpenPositions)) continue;
            json body{{"market", m}, {"trader", {{"positionAfter", tp}, {"caughtUp", true}}}};
            if (pass == Pass::resync) body["missedFills"] = missed;
            const auto ev = event(pass == Pass::resync ? "resync" : "take_up", body);
            // For a market without any fill, lev[m] creates a 0, which levOf raises to 1.
            align(ev, m, tp * ratio, lev[m], std::nullopt);
        }
        if (pass == Pass::resync) st["counts"]["missedFills"] = st["counts"].value("missedFills", 0) + missed;
        st["lastSeenMs"] = now;
    } else {
        // Replays the trader from the last position seen: 1 known and a fill of +0.5 give 1.5, so
        // with a ratio of 0.1 the target is 0.15.
        std::map<std::string, double> known = positionsAt(fills, lastSeen);
        for (const auto& f : fills) {
            if (f.timeMs <= lastSeen) continue;
            const double before = known[f.coin];
            // A residue is brought to exactly 0 because align tests target == 0 to choose a full
            // closing.
            const double after = std::abs(before + f.size) < 1e-12 ? 0 : before + f.size;
            known[f.coin] = after;
            count("traderFills");
            const int dec = market::findMarket(f.coin) ? market::findMarket(f.coin)->priceDecimals : 2;
            const auto ev = event("trader", {{"market", f.coin},
                                             {"trader", {{"timeMs", f.timeMs}, {"receivedMs", now}, {"fills", 1},
                                                         {"side", f.size > 0 ? "buy" : "sell"},
                                                         {"size", num(std::abs(f.size), 8)}, {"price", num(f.price, dec)},
                                                         {"positionBefore", before}, {"positionAfter", after}}}});
            // The trader has left the market, so his next opening there is a new trade and can be
            // copied without waiting for the delay.
            if (after == 0 && st["setAside"].contains(f.coin)) st["setAside"].erase(f.coin);
            if (pendingMarket(f.coin)) {
                c.fresh[ev]["note"] = "Ordre précédent de résultat inconnu : la copie attend la relecture du compte.";
                continue;
            }
            // The target is the whole position and not the fill's own size, so an addition skipped
            // earlier is caught up by the next fill that passes the checks.
            align(ev, f.coin, after * ratio, f.leverage, f);
            // Detection is the time from the trader's fill to this step; the total also includes
            // sending the copy's orders.
            c.fresh[ev]["latency"] = {{"detectionMs", now - f.timeMs}, {"totalMs", clock_.nowMs() - f.timeMs}};
            // Read again after each fill so that the next one starts from what is really held.
            // With targets of 1 then 1.5 in the same step, the old reading of 0 would make the
            // second order 1.5 instead of 0.5.
            copyPos = accountPositions(execution_.account(c.userId));
        }
        // Set to the step's own time, which is also the upper bound given to fillsOf, so a fill is
        // neither missed nor handled twice between steps.
        st["lastSeenMs"] = now;
    }

    // A set-aside market whose pause is over comes back at the trader's position × ratio.
    const auto traderNow = positionsAt(fills, now);
    // Collected first, because erasing from setAside while walking through it would invalidate the
    // iteration.
    std::vector<std::string> back;
    for (const auto& [m, until] : st["setAside"].items())
        if (until.get<std::int64_t>() <= now) back.push_back(m);
    for (const auto& m : back) {
        // Erased before align, which refuses any market still set aside.
        st["setAside"].erase(m);
        // The trader no longer holds the market: the set-aside simply ends, with no event.
        if (!traderNow.count(m)) continue;
        int lev = 1;
        for (const auto& f : fills)
            if (f.coin == m) lev = f.leverage;
        const auto ev = event("return", {{"market", m}, {"trader", {{"positionAfter", traderNow.at(m)}}}});
        align(ev, m, traderNow.at(m) * ratio, lev, std::nullopt);
    }

    if (!st["counts"].contains("skipped")) st["counts"]["skipped"] = json::object();
    // `fresh` holds only events not yet saved, so each skip is counted once.
    for (auto& e : c.fresh)
        if (e.contains("skip")) {
            auto& n = st["counts"]["skipped"][e["skip"]["code"].get<std::string>()];
            n = n.is_number() ? n.get<int>() + 1 : 1;
        }

    // Read after the orders so that `held` describes the account as this step leaves it. The next
    // step compares against it: a position the copy closed itself is already gone from `held` and
    // is not taken for a touched stop.
    const auto after = execution_.account(c.userId);
    copyPos = accountPositions(after);
    json held = json::object();
    for (const auto& [m, p] : copyPos) held[m] = num(p.size, 8);
    st["held"] = held;
    const double eq = readNumber(after["equity"]);
    st["equity"] = s.capital + eq - st["accountStart"].get<double>();
    st["unrealized"] = readNumber(after["unrealizedPnl"]);
    // Integer division numbers the minutes, so steps a second apart add one point per clock
    // minute.
    if (w && (st["curve"].empty() || st["curve"].back()["t"].get<std::int64_t>() / 60'000 < now / 60'000)) {
        const double tv0 = st["traderValueStart"].get<double>();
        // Stays at 0 when the starting value is not positive, which avoids a division by zero.
        const double traderPct = tv0 > 0 ? (traderValue(*w, trades, now) - tv0) / tv0 * 100 : 0;
        // Three returns in per cent since the start. With a capital of 1000 now worth 1050, the
        // copy is at 5; a trader at 4 with a multiplier of 1.5 gives a reference of 6.
        st["curve"].push_back({{"t", now}, {"copy", (st["equity"].get<double>() - s.capital) / s.capital * 100},
                               {"trader", traderPct}, {"reference", traderPct * s.multiplier}});
    }
    st["lastStepMs"] = now;
}

// Turns the copy to stopped in memory, records the stop event and releases the account; the caller
// must save afterwards. `close` is false when the positions are already closed or must be left as
// they are.
void CopyLiveService::finish(Copy& c, std::int64_t now, const std::string& kind, const std::string& message, bool close) {
    json orders = json::array();
    if (close) {
        try {
            // An exception ends the closings but not the stop itself: the event keeps the orders
            // answered so far.
            for (const auto& [m, p] : accountPositions(execution_.account(c.userId))) {
                const auto sent = clock_.nowMs();
                orders.push_back(orderJson("close", execution_.closePosition(c.userId, "simulator", m, 100, {"", true}),
                                           sent, clock_.nowMs()));
                orders.back()["percent"] = 100;
            }
        } catch (const std::exception&) {
        }
    }
    c.fresh.push_back({{"seq", c.nextSeq++}, {"kind", "stop"}, {"atMs", now}, {"note", message}, {"orders", orders}});
    // From the next save on, running() no longer finds this copy, so no further step is made for
    // it.
    c.status = "stopped";
    c.stoppedMs = now;
    c.stopKind = kind;
    c.stopMessage = message;
    c.state["held"] = json::object();
    execution_.release(c.userId);
}

// The user is part of the condition, so another user's id gives nullopt exactly like one that does
// not exist, and callers answer 404 to both.
std::optional<CopyLiveService::Copy> CopyLiveService::load(const std::string& userId, const std::string& id) {
    return store_.read([&](SQLite::Database& db) -> std::optional<Copy> {
        SQLite::Statement q(db, "SELECT id, user_id, address, status, created_ms, started_ms, stopped_ms, stop_kind, "
                                "stop_message, settings, state, next_seq FROM copy_live_copies WHERE id = ? AND user_id = ?");
        q.bind(1, id);
        q.bind(2, userId);
        if (!q.executeStep()) return std::nullopt;
        Copy c;
        c.id = q.getColumn(0).getString();
        c.userId = q.getColumn(1).getString();
        c.address = q.getColumn(2).getString();
        c.status = q.getColumn(3).getString();
        c.createdMs = q.getColumn(4).getInt64();
        c.startedMs = q.getColumn(5).getInt64();
        if (!q.getColumn(6).isNull()) c.stoppedMs = q.getColumn(6).getInt64();
        if (!q.getColumn(7).isNull()) c.stopKind = q.getColumn(7).getString();
        if (!q.getColumn(8).isNull()) c.stopMessage = q.getColumn(8).getString();
        c.settings = json::parse(q.getColumn(9).getString());
        c.state = json::parse(q.getColumn(10).getString());
        c.nextSeq = q.getColumn(11).getInt64();
        // Stored settings go through the same parser as a request, hence the wrapping object. A
        // change in readSettings therefore has to keep accepting what earlier copies saved.
        c.s = readSettings(json{{"settings", c.settings}});
        return c;
    });
}

// Takes the keys first and loads afterwards, so that the read in load() is not nested in this one.
// A copy that disappears in between is left out. The oldest come first.
std::vector<CopyLiveService::Copy> CopyLiveService::running() {
    const auto keys = store_.read([&](SQLite::Database& db) {
        std::vector<std::pair<std::string, std::string>> out;
        SQLite::Statement q(db, "SELECT user_id, id FROM copy_live_copies WHERE status = 'running' ORDER BY created_ms");
        while (q.executeStep()) out.emplace_back(q.getColumn(0).getString(), q.getColumn(1).getString());
        return out;
    });
    std::vector<Copy> out;
    for (const auto& [u, id] : keys)
        if (auto c = load(u, id)) out.push_back(std::move(*c));
    return out;
}

// Inserts the copy or updates it, in the same transaction as its new events, so that state and
// journal cannot disagree. On an update only the status, stop, state and next_seq change: the
// owner, address, settings and start time keep their first values.
void CopyLiveService::save(Copy& c) {
    store_.write([&](SQLite::Database& db) {
        SQLite::Statement u(db, "INSERT INTO copy_live_copies (id, user_id, address, status, created_ms, started_ms, "
                                "stopped_ms, stop_kind, stop_message, settings, state, next_seq) VALUES "
                                "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (id) DO UPDATE SET status = excluded.status, "
                                "stopped_ms = excluded.stopped_ms, stop_kind = excluded.stop_kind, "
                                "stop_message = excluded.stop_message, state = excluded.state, next_seq = excluded.next_seq");
        u.bind(1, c.id);
        u.bind(2, c.userId);
        u.bind(3, c.address);
        u.bind(4, c.status);
        u.bind(5, static_cast<std::int64_t>(c.createdMs));
        u.bind(6, static_cast<std::int64_t>(c.startedMs));
        // A parameter left unbound is NULL in SQLite, which load() reads back as an empty
        // optional.
        if (c.stoppedMs) u.bind(7, static_cast<std::int64_t>(*c.stoppedMs));
        if (c.stopKind) u.bind(8, *c.stopKind);
        if (c.stopMessage) u.bind(9, *c.stopMessage);
        u.bind(10, c.settings.dump());
        u.bind(11, c.state.dump());
        u.bind(12, static_cast<std::int64_t>(c.nextSeq));
        u.exec();
        // Comes after the copy's row, which the foreign key of the events refers to.
        SQLite::Statement e(db, "INSERT INTO copy_live_events (copy_id, seq, body) VALUES (?, ?, ?)");
        for (const auto& ev : c.fresh) {
            e.bind(1, c.id);
            e.bind(2, static_cast<std::int64_t>(ev["seq"].get<std::int64_t>()));
            e.bind(3, ev.dump());
            e.exec();
            e.reset();
        }
    });
    // Cleared once the transaction has succeeded: saving the same Copy again would otherwise
    // insert the same seq twice.
    c.fresh.clear();
}

// The events table has no user column, so ownership is checked by loading the copy first. Pages go
// from newest to oldest; `before` excludes its own seq, and without it the page starts at the
// latest event.
json CopyLiveService::events(const std::string& userId, const std::string& id, int limit, std::optional<std::int64_t> before) {
    if (!load(userId, id)) throw http::HttpError(404, "Copie inconnue.");
    return store_.read([&](SQLite::Database& db) {
        SQLite::Statement q(db, "SELECT seq, body FROM copy_live_events WHERE copy_id = ? AND seq < ? ORDER BY seq DESC LIMIT ?");
        q.bind(1, id);
        q.bind(2, static_cast<std::int64_t>(before.value_or(INT64_MAX)));
        // One row more than asked tells whether anything is left: for a limit of 50, a 51st row is
        // dropped and `next` becomes the seq of the 50th, to be passed back as `before`.
        q.bind(3, limit + 1);
        json list = json::array();
        while (q.executeStep()) list.push_back(json::parse(q.getColumn(1).getString()));
        json next = nullptr;
        if (static_cast<int>(list.size()) > limit) {
            list.erase(list.end() - 1);
            next = list.back()["seq"];
        }
        return json{{"events", list}, {"next", next}};
    });
}

// Builds the full answer from the saved state. The events are read from the database, so a changed
// copy must be saved before this call or its latest events would be missing.
json CopyLiveService::copyJson(const Copy& c, int eventLimit) {
    const auto& st = c.state;
    const double equity = st.value("equity", c.s.capital);
    const double ret = (equity - c.s.capital) / c.s.capital * 100;
    const double traderPct = st["curve"].empty() ? 0 : st["curve"].back()["trader"].get<double>();
    json positions = json::array();
    std::map<std::string, json> rows;
    if (const auto* w = universe_.find(c.address)) {
        // The trader's positions are computed at the last step and not at the present time, so
        // that they describe the same moment as the copy's saved ones.
        const auto now = st["lastStepMs"].get<std::int64_t>();
        for (const auto& [m, size] : positionsAt(fillsOf(universe_.trades(*w, now), now), now))
            rows[m]["trader"] = {{"size", size}};
    }
    for (const auto& [m, size] : st["held"].items()) rows[m]["copy"] = {{"size", size}};
    // One row per market held by either side; a row may therefore lack "trader" or "copy".
    for (auto& [m, row] : rows) {
        row["market"] = m;
        row["excluded"] = std::find(c.s.excludedMarkets.begin(), c.s.excludedMarkets.end(), m) != c.s.excludedMarkets.end();
        if (st["setAside"].contains(m)) {
            row["setAside"] = "Laissé de côté le temps de la pause avant le retour.";
            row["setAsideUntilMs"] = st["setAside"][m];
        }
        positions.push_back(row);
    }
    const auto ev = events(c.userId, c.id, eventLimit, std::nullopt)["events"];
    // Counters appear only when first incremented, so each is read with a default of 0.
    const auto& counts = st["counts"];
    // The figures follow from one another: an equity of 1050 on a capital of 1000 with 20
    // unrealized gives 30 realized. The gap is the copy's return less the trader's times the
    // multiplier: 5 - 4 × 1.5 = -1 point.
    return {{"id", c.id},
            {"address", c.address},
            {"status", c.status},
            {"createdMs", c.createdMs},
            {"startedMs", c.startedMs},
            {"stoppedMs", c.stoppedMs ? json(*c.stoppedMs) : json(nullptr)},
            {"updatedMs", st["lastStepMs"]},
            {"stop", c.stopKind ? json{{"kind", *c.stopKind}, {"message", *c.stopMessage}} : json(nullptr)},
            {"pausedMs", st.value("pausedMs", json(nullptr))},
            {"settings", c.settings},
            {"connectorLabel", kConnectorLabel},
            {"positions", positions},
            {"notes", json::array({"Copie simulée : un wallet simulé suivi sur le compte fictif du simulateur, au milieu "
                                   "du carnet simulé. Aucun argent ni ordre réel."})},
            {"errors", json::array()},
            {"figures",
             {{"capital", num(c.s.capital, 2)},
              {"equity", num(equity, 2)},
              {"realizedPnl", num(equity - c.s.capital - st.value("unrealized", 0.0), 2)},
              {"unrealizedPnl", num(st.value("unrealized", 0.0), 2)},
              {"fees", "0.00"},
              {"returnPct", ret},
              {"trader", {{"sizingValueStart", st["traderValueStart"]}, {"collateral", "perp"}, {"returnPct", traderPct}}},
              {"referencePct", traderPct * c.s.multiplier},
              {"gapPoints", ret - traderPct * c.s.multiplier},
              {"updatedMs", st["lastStepMs"]}}},
            {"counts",
             {{"traderFills", counts.value("traderFills", 0)},
              {"orders",
               {{"confirmed", counts.value("confirmed", 0)},
                {"refused", counts.value("refused", 0)},
                {"notPlaced", counts.value("notPlaced", 0)},
                {"unknown", counts.value("unknown", 0)}}},
              {"skipped", counts.value("skipped", json::object())},
              {"closedOutside", counts.value("closedOutside", 0)},
              {"missedFills", counts.value("missedFills", 0)}}},
            {"events", ev},
            {"curve", downSampled(st["curve"])}};
}

json CopyLiveService::read(const std::string& userId, const std::string& id) {
    // copyJson reads the events separately from the row; holding the lock keeps a tick from saving
    // between the two reads.
    std::lock_guard lock(mutex_);
    const auto c = load(userId, id);
    if (!c) throw http::HttpError(404, "Copie inconnue.");
    return copyJson(*c, kOverviewEvents);
}

// Lists the user's 50 latest copies in short form, and the running one in full under "active".
// Each short row is taken from copyJson, so both show the same figures.
json CopyLiveService::overview(const std::string& userId) {
    std::lock_guard lock(mutex_);
    const auto ids = store_.read([&](SQLite::Database& db) {
        std::vector<std::string> out;
        SQLite::Statement q(db, "SELECT id FROM copy_live_copies WHERE user_id = ? ORDER BY created_ms DESC LIMIT 50");
        q.bind(1, userId);
        while (q.executeStep()) out.push_back(q.getColumn(0).getString());
        return out;
    });
    json copies = json::array(), active = nullptr;
    for (const auto& id : ids) {
        const auto c = load(userId, id);
        if (!c) continue;
        const auto full = copyJson(*c, kOverviewEvents);
        // The copies come newest first and a later match replaces an earlier one, so with several
        // running the oldest in the list would be shown.
        if (c->status == "running") active = full;
        const auto& f = full["figures"];
        copies.push_back({{"id", c->id}, {"address", c->address}, {"status", c->status}, {"createdMs", c->createdMs},
                          {"startedMs", c->startedMs}, {"stoppedMs", full["stoppedMs"]}, {"stop", full["stop"]},
                          {"returnPct", f["returnPct"]}, {"traderReturnPct", f["trader"]["returnPct"]},
                          {"referencePct", f["referencePct"]}, {"multiplier", c->settings["exposureMultiplier"]},
                          {"gapPoints", f["gapPoints"]}, {"traderFills", full["counts"]["traderFills"]}});
    }
    const auto status = execution_.status(userId);
    bool connected = false;
    for (const auto& k : status["connectors"])
        if (k.value("id", "") == "simulator") connected = k.value("state", "") == "connected";
    json reserved = status["reservedBy"];
    return {{"service", {{"where", "ce moteur local"}, {"alwaysOn", false}}},
            {"active", active},
            {"copies", copies},
            {"clock", {{"offset", nullptr}, {"error", nullptr}}},
            {"simulator", {{"connected", connected},
                           {"reservedBy", reserved.is_object() ? reserved["label"] : json(nullptr)},
                           {"killSwitch", status["killSwitch"]["active"]}}}};
}

// Shows what a copy would do without placing an order or saving anything. start() calls it again
// and refuses on any finding of level "block"; a "warn" is only shown. It does not take the lock,
// and start() calls it before taking its own.
json CopyLiveService::preflight(const std::string& userId, const json& body) {
    const auto address = body.value("address", json()).is_string() ? body["address"].get<std::string>() : "";
    const auto s = readSettings(body);
    const auto* w = universe_.find(address);
    if (!w) throw http::HttpError(422, "Wallet inconnu du simulateur de traders.", {{"address", "Adresse inconnue."}});
    const auto now = clock_.nowMs();
    const auto trades = universe_.trades(*w, now);
    const double value = traderValue(*w, trades, now);
    // A capital of 1000 with a multiplier of 2 against a trader worth 50000 gives 0.04. It stays 0
    // for fixed sizing, so the copied notionals shown are then 0 and the ratio is sent as null.
    const double ratio = s.proportional && value > 0 ? s.capital * s.multiplier / value : 0;
    const auto status = execution_.status(userId);
    const auto& limits = status["limits"];
    json findings = json::array(), positions = json::array();
    // The execution layer refuses every new order without a stop when the user's safeguards ask
    // for one: a copy without its own protective stop could not place a single order.
    if (limits.value("requireStopLoss", false) && s.stop == Stop::none)
        findings.push_back({{"level", "block"},
                            {"message", "Tes garde-fous exigent un stop sur chaque ordre : choisis un stop de protection, "
                                        "sinon chaque ordre de la copie serait refusé."}});
    if (status["killSwitch"]["active"].get<bool>())
        findings.push_back({{"level", "block"}, {"message", "L'arrêt d'urgence est actif : aucun ordre ne peut passer."}});
    if (status["reservedBy"].is_object())
        findings.push_back({{"level", "block"},
                            {"message", status["reservedBy"]["label"].get<std::string>() + " utilise le compte du simulateur."}});
    double notional = 0, margin = 0;
    std::set<std::string> allowed;
    for (const auto& m : limits.value("allowedMarkets", json::array())) allowed.insert(m.get<std::string>());
    for (const auto& t : trades) {
        // Same bounds as fillsOf: open from openMs inclusive, closed from closeMs on.
        if (t.openMs > now || t.closeMs <= now) continue;
        const double n = t.size * midOf(t.coin, now).value_or(t.openPrice);
        const int lev = std::max(1, static_cast<int>(std::ceil(t.leverage() - 1e-9)));
        json row{{"market", t.coin}, {"size", t.isLong ? t.size : -t.size}, {"notional", n}, {"copyNotional", n * ratio},
                 {"leverage", lev}, {"isolated", w->isolated}};
        const bool ex = std::find(s.excludedMarkets.begin(), s.excludedMarkets.end(), t.coin) != s.excludedMarkets.end();
        if (ex) row["leftOut"] = "marché exclu";
        if (!ex && s.takeOpenPositions) {
            notional += n * ratio;
            // Uses the same ceiling of 10 as levOf: 400 at a trader's leverage of 25 needs 40 of
            // margin. The user's own maximum leverage is not applied to this estimate.
            margin += n * ratio / std::min(lev, 10);
        }
        positions.push_back(row);
    }
    for (const auto& coin : w->coins)
        if (!allowed.count(coin) &&
            std::find(s.excludedMarkets.begin(), s.excludedMarkets.end(), coin) == s.excludedMarkets.end())
            findings.push_back({{"level", "warn"},
                                {"message", "Il trade " + coin + ", hors des marchés permis par tes garde-fous : ces ordres seront refusés."}});
    return {{"address", address},
            {"readAtMs", now},
            {"sizingValue", value},
            {"collateral", "perp"},
            {"ratio", s.proportional ? json(ratio) : json(nullptr)},
            {"positions", positions},
            {"findings", findings},
            {"risk", {{"takenUp", s.takeOpenPositions}, {"positions", positions.size()}, {"notional", notional},
                      {"margin", margin}, {"marginShare", margin / s.capital}, {"falls", json::array()}}},
            {"notes", json::array({"Compte simulé : un wallet du simulateur de traders, aux prix du marché simulé."})}};
}

// Checks, prepares the account, builds the copy, then runs a first step before saving, so that
// row, start event and first orders are written together. The returned JSON already shows the
// result of that step.
json CopyLiveService::start(const std::string& userId, const json& body) {
    const auto pre = preflight(userId, body);
    for (const auto& f : pre["findings"])
        if (f["level"] == "block") throw http::HttpError(409, f["message"].get<std::string>());
    std::lock_guard lock(mutex_);
    const auto s = readSettings(body);
    const auto now = clock_.nowMs();
    const auto address = pre["address"].get<std::string>();
    // The simulator's account plugs in at launch.
    bool connected = false;
    // Connection and reservation come before the account is read below, since that reading fixes
    // the starting equity.
    for (const auto& k : execution_.status(userId)["connectors"])
        if (k.value("id", "") == "simulator") connected = k.value("state", "") == "connected";
    if (!connected) execution_.connectSimulator(userId);
    execution_.reserve(userId, "La copie de " + address.substr(0, 6) + "…" + address.substr(address.size() - 4));
    Copy c;
    std::random_device rd;
    char id[13];
    // Two draws of 24 bits make 12 hexadecimal digits; the 13th char is the terminating zero.
    std::snprintf(id, sizeof id, "%06x%06x", rd() & 0xffffff, rd() & 0xffffff);
    c.id = id;
    c.userId = userId;
    c.address = address;
    c.status = "running";
    c.createdMs = c.startedMs = now;
    c.settings = s.sent;
    c.s = s;
    const auto account = execution_.account(userId);
    const auto* w = universe_.find(address);
    const auto trades = universe_.trades(*w, now);
    const double tv = traderValue(*w, trades, now);
    // Creates the keys that step() and copyJson() then read without testing for them. lastSeenMs
    // is now, so fills up to this instant are never replayed: positions already open are either
    // taken up by the first step or set aside below.
    c.state = {{"ratio", s.proportional ? s.capital * s.multiplier / tv : 0.0},
               {"traderValueStart", tv},
               {"accountStart", readNumber(account["equity"])},
               {"equity", s.capital},
               {"lastSeenMs", now},
               {"lastStepMs", now},
               {"held", json::object()},
               {"setAside", json::object()},
               {"pending", json::array()},
               {"counts", json::object()},
               {"curve", json::array()}};
    if (!s.proportional) {
        // Fixed sizing: each opening is worth the amount; reinforcements and reductions follow the ratio.
        double open = 0;
        for (const auto& t : trades)
            if (t.openMs <= now && t.closeMs > now) open += t.notional();
        // Set once and kept for the copy's life: an amount of 200 against open trades worth 8000
        // gives 0.025. With nothing open, the trader's account value is used instead, raised to at
        // least 1 so that the division is possible.
        c.state["ratio"] = open > 0 ? s.fixedNotional / open : s.fixedNotional / std::max(tv, 1.0);
    }
    c.fresh.push_back({{"seq", c.nextSeq++}, {"kind", "start"}, {"atMs", now}, {"orders", json::array()},
                       {"note", "Départ de la copie."}});
    const auto fills = fillsOf(trades, now);
    if (!s.takeOpenPositions)
        for (const auto& [m, size] : positionsAt(fills, now))
            c.state["setAside"][m] = now + static_cast<std::int64_t>(s.returnAfterMinutes) * 60'000;
    // Take-ups go through the same alignment as a resync, without any trader price to protect.
    step(c, now, Pass::takeUp);
    save(c);
    return copyJson(c, kOverviewEvents);
}

// Only marks the state: steps keep running, so reductions and closings are still followed while
// additions are skipped as "paused". Resuming sends no order by itself; a market catches up at the
// trader's next fill there.
json CopyLiveService::pause(const std::string& userId, const std::string& id, bool paused) {
    std::lock_guard lock(mutex_);
    auto c = load(userId, id);
    if (!c) throw http::HttpError(404, "Copie inconnue.");
    if (c->status != "running") throw http::HttpError(409, "La copie est arrêtée.");
    c->state["pausedMs"] = paused ? json(clock_.nowMs()) : json(nullptr);
    save(*c);
    return copyJson(*c, kOverviewEvents);
}

// Can be repeated: a copy already stopped is returned as it is, with no second stop event and no
// new orders.
json CopyLiveService::stop(const std::string& userId, const std::string& id) {
    std::lock_guard lock(mutex_);
    auto c = load(userId, id);
    if (!c) throw http::HttpError(404, "Copie inconnue.");
    if (c->status == "running") {
        finish(*c, clock_.nowMs(), "user", "Arrêtée à ta demande : ses positions sont fermées.", true);
        save(*c);
    }
    return copyJson(*c, kOverviewEvents);
}

// Handles the copies still marked running after a restart. The time since their last step decides:
// beyond kResumeWindowMs the copy is stopped and its positions closed, otherwise one resync step
// brings it to the trader's present positions. The stop message speaks of an hour and must follow
// that constant.
void CopyLiveService::resumeAll() {
    std::lock_guard lock(mutex_);
    const auto now = clock_.nowMs();
    for (auto& c : running()) {
        const auto last = c.state["lastStepMs"].get<std::int64_t>();
        try {
            if (now - last > kResumeWindowMs) {
                finish(c, now, "engine_stopped", "Le moteur est resté arrêté plus d'une heure : la copie s'arrête et ferme ses positions.", true);
            } else {
                execution_.reserve(c.userId, "La copie de " + c.address.substr(0, 6) + "…" + c.address.substr(c.address.size() - 4));
                step(c, now, Pass::resync);
            }
        } catch (const std::exception& e) {
            // Drops the events of the interrupted step. Their numbers stay used, so seq may have
            // gaps, which the paging tolerates because it only compares and sorts.
            c.fresh.clear();
            finish(c, now, "start_failed", std::string("Reprise impossible : ") + e.what(), false);
        }
        save(c);
    }
}

// Runs one live step for each running copy and saves it at once. A step that throws stops that
// copy alone and closes its positions; the others still get their turn.
void CopyLiveService::tick() {
    std::lock_guard lock(mutex_);
    for (auto& c : running()) {
        const auto t0 = std::chrono::steady_clock::now();
        // Read again for each copy, because the orders of the previous one take time.
        const auto now = clock_.nowMs();
        try {
            step(c, now, Pass::live);
        } catch (const std::exception& e) {
            c.fresh.clear();
            finish(c, now, "error", std::string("Erreur de la copie : ") + e.what(), true);
        }
        save(c);
        // Milliseconds on the steady clock for step and save together, unaffected by changes of
        // the system time.
        stepTimes_.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
}

// Hands the durations over and leaves the list empty, so each is reported once. It takes the lock
// because tick() appends to the same list.
std::vector<double> CopyLiveService::takeStepTimes() {
    std::lock_guard lock(mutex_);
    return std::exchange(stepTimes_, {});
}

}  // namespace tavro::traders::copylive
