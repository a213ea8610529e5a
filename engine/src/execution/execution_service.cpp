/*
 * Runs a user's orders on the local simulator and applies the safeguards around them: limits, kill
 * switch, reservation, test faults and journal. Calls that change something load the settings or
 * an account, alter them in memory and save them in the same transaction, so a change left unsaved
 * is lost. Calls that touch an account take `orders_` first and read the clock once, so prices,
 * settlement and journal share one instant. When an order's outcome is unknown, placeOrder leaves
 * its market in `pending`; reconcile reads the account again and clears that list.
 */
#include "execution/execution_service.h"

#include <algorithm>
#include <set>

#include "decimal/decimal_arithmetic.h"
#include "execution/execution_store.h"
#include "execution/limits.h"
#include "execution/order_checks.h"
#include "execution/simulator_account.h"
#include "execution/simulator_tools.h"
#include "http/error.h"
#include "log/log.h"
#include "market/market_directory.h"
#include "market/mid_price.h"

namespace tavro::execution {

using nlohmann::json;

namespace {

constexpr const char* kSimulator = "simulator";
constexpr const char* kReal = "zivav";
// Written in code: nothing the interface or a setting does can open it.
constexpr bool kRealExecutionEnabled = false;

// Binds the instant into the price function, so the figures of one call are all asked for the same
// `nowMs` even if the clock moves on. An unknown market gives nullopt, not an error: callers must
// test the result or know that it was tested before.
PriceOf midAt(std::int64_t nowMs) {
    return [nowMs](const std::string& market) -> std::optional<Decimal> {
        const auto* m = market::findMarket(market);
        if (!m) return std::nullopt;
        return market::midPrice(*m, nowMs);
    };
}

json optionalText(const std::optional<Decimal>& d) { return d ? json(d->text()) : json(nullptr); }

// Amounts shown to the user: cents of the currency.
std::string cents(const Decimal& d) { return d.rescaled(2)->text(); }

json refusalsJson(const std::vector<Refusal>& refusals) {
    json out = json::array();
    for (const auto& r : refusals) out.push_back({{"code", r.code}, {"message", r.message}});
    return out;
}

json resultJson(const OrderResult& r) {
    return {{"status", statusWord(r.status)},
            {"orderId", r.orderId ? json(*r.orderId) : json(nullptr)},
            {"message", r.message},
            {"refusals", refusalsJson(r.refusals)}};
}

json eventJson(const AuditEvent& e) {
    return {{"id", e.id},
            {"atMs", e.atMs},
            {"event", e.event},
            {"connector", e.connector ? json(*e.connector) : json(nullptr)},
            {"message", e.message},
            {"details", e.details}};
}

std::string reservedText(const std::string& label) {
    return label + " utilise le compte du simulateur : attends qu'elle s'arrête (onglet Copie).";
}

// Builds the answer from the settings alone and opens no account, so it serves a plain read as
// well as the end of a change. Limits that were never saved appear as the defaults, the same
// fallback placeOrder applies, so the user sees what is enforced.
json statusOf(const Settings& s) {
    const auto limits = s.limits.value_or(defaultLimits());
    json connectors = json::array();
    connectors.push_back({{"id", kReal}, {"label", "ZivaV"}, {"mode", "real"}, {"state", "locked"}});
    json sim = {{"id", kSimulator},
                {"label", "Simulateur ZivaV (local)"},
                {"mode", "simulation"},
                {"state", s.simulatorConnected ? "connected" : "disconnected"},
                {"faults",
                 {{"loseNextResponse", s.loseNextResponse},
                  {"refuseNext", s.refuseNext},
                  {"changeTools", s.changeTools}}},
                {"pending", s.pending}};
    // The result of the tools check is not stored: the fingerprint is computed again for each
    // answer, so a change of `changeTools` shows at once. While disconnected, the answer has
    // neither `toolsCheck` nor `tools`.
    if (s.simulatorConnected) {
        const auto tools = simulatorTools(s.changeTools);
        const auto fingerprint = toolsFingerprint(tools);
        sim["toolsCheck"] = {{"ok", fingerprint == contractFingerprint()},
                             {"fingerprint", fingerprint},
                             {"expected", contractFingerprint()},
                             {"missing", json::array()}};
        json list = json::array();
        for (const auto& t : tools) list.push_back({{"name", t.name}, {"role", t.role}, {"aiVisible", t.aiVisible}});
        sim["tools"] = list;
    }
    connectors.push_back(sim);
    // The `done` values are literals: no setting and no past order turns one true.
    json conditions = json::array({
        {{"id", "decision"}, {"label", "Une décision consignée autorise l'argent réel."}, {"done", false}},
        {{"id", "contract"}, {"label", "ZivaV publie la liste de ses outils, vérifiée par le moteur."}, {"done", false}},
        {{"id", "vault"}, {"label", "La clé est gardée dans le coffre du système, jamais dans un fichier."}, {"done", false}},
        {{"id", "trial"}, {"label", "Un mois d'ordres de test sans écart sur le simulateur."}, {"done", false}},
    });
    return {{"realExecution", {{"enabled", kRealExecutionEnabled}, {"conditions", conditions}}},
            {"killSwitch",
             {{"active", s.killActive},
              {"sinceMs", s.killSinceMs ? json(*s.killSinceMs) : json(nullptr)},
              {"reason", s.killReason ? json(*s.killReason) : json(nullptr)}}},
            {"limits", limitsJson(limits)},
            {"hardMaxLeverage", hardMaxLeverage},
            {"connectors", connectors},
            {"reservedBy", s.reservedLabel ? json{{"label", *s.reservedLabel}} : json(nullptr)}};
}

// Formats an account that the caller has already loaded and settled; it saves nothing. `price`
// must be bound to the same instant as `nowMs`, so that the equity, the positions and the listed
// prices agree.
json accountJson(const SimAccount& a, const Limits& limits, const PriceOf& price, std::int64_t nowMs) {
    const auto f = figuresOf(a, price);
    json positions = json::array();
    // The index pairs a position with its figures, so figuresOf must return `f.positions` in the
    // order of `a.positions`, one entry for each.
    for (std::size_t i = 0; i < a.positions.size(); ++i) {
        const auto& p = a.positions[i];
        positions.push_back({{"market", p.market},
                             {"side", sideWord(p.side)},
                             {"quantity", p.quantity.text()},
                             {"entryPrice", p.entryPrice.text()},
                             {"leverage", p.leverage},
                             {"unrealizedPnl", cents(f.positions[i].unrealizedPnl)},
                             {"stopLoss", optionalText(p.stopLoss)},
                             {"takeProfit", optionalText(p.takeProfit)},
                             {"liquidationPrice", optionalText(f.positions[i].liquidationPrice)}});
    }
    json orders = json::array();
    for (const auto& o : a.orders)
        orders.push_back({{"orderId", o.orderId},
                          {"market", o.market},
                          {"side", sideWord(o.side)},
                          {"orderType", "limit"},
                          {"quantity", o.quantity.text()},
                          {"price", o.price.text()}});
    // A set, so a market that is allowed, held and ordered is priced once. Held and ordered
    // markets are added because the allowed list can change after they were opened. A market
    // without a price is left out of `prices`.
    std::set<std::string> markets(limits.allowedMarkets.begin(), limits.allowedMarkets.end());
    for (const auto& p : a.positions) markets.insert(p.market);
    for (const auto& o : a.orders) markets.insert(o.market);
    json prices = json::object();
    for (const auto& m : markets)
        if (auto mid = price(m)) prices[m] = mid->text();
    // Both stay null until the account has a day-start equity. The loss is that equity minus the
    // current one: 1000 at the start and 950 now gives 50, while 1020 now gives -20, a gain.
    json dailyLoss = nullptr, dayStart = nullptr;
    if (a.dayStartEquity) {
        dayStart = cents(*a.dayStartEquity);
        dailyLoss = cents(*decimal::subtract(*a.dayStartEquity, f.equity));
    }
    return {{"connector", kSimulator},   {"mode", "simulation"},       {"currency", "USDT"},
            {"equity", cents(f.equity)}, {"available", cents(f.available)}, {"unrealizedPnl", cents(f.unrealizedPnl)},
            {"dayStartEquity", dayStart}, {"dailyLoss", dailyLoss},    {"positions", positions},
            {"openOrders", orders},      {"prices", prices},           {"readAtMs", nowMs}};
}

// Increments before use, so a counter at 7 gives "sim-8". Only the loaded settings change: the
// caller must save them, or the next order gets the same id. The counter belongs to the user and
// is shared by all of that user's accounts.
std::string nextOrderId(Settings& s) { return "sim-" + std::to_string(++s.orderSeq); }

// A reservation covers only the simulator's own account, whose key is empty. An order passes when
// nothing is reserved, when its origin holds the reservation, or when it names another account
// such as a run's. A false result therefore implies that `reservedLabel` is set, which is what
// lets callers dereference it.
bool holds(const Settings& s, const OrderOrigin& origin) {
    return !s.reservedLabel || origin.reservationHolder || !origin.account.empty();
}

// These details are read back later: reconcile finds the last `order_sent` by `$.market` and takes
// its `$.orderId`. Renaming either key here alone would make a lost order look as if it had not
// been placed.
json orderDetails(const OrderRequest& o, const std::string& orderId) {
    json d = {{"orderId", orderId},
              {"market", o.market},
              {"side", sideWord(o.side)},
              {"quantity", o.quantity.text()},
              {"leverage", o.leverage},
              {"orderType", orderTypeWord(o.orderType)}};
    if (o.limitPrice) d["limitPrice"] = o.limitPrice->text();
    if (o.stopLoss) d["stopLoss"] = o.stopLoss->text();
    if (o.takeProfit) d["takeProfit"] = o.takeProfit->text();
    return d;
}

}  // namespace

// Checks and journals the order in one transaction, then applies it to the account in a second.
// The lock spans both, so neither another order nor stop can fall between them. Settings calls
// such as setFaults take no lock, so the second transaction loads the settings again. An HTTP
// error thrown in the first reaches the caller as it is; a std::exception in the second becomes an
// `unknown` result.
OrderResult ExecutionService::placeOrder(const std::string& userId, const OrderRequest& order,
                                         const OrderOrigin& origin) {
    std::lock_guard lock(orders_);
    const auto now = clock_.nowMs();
    const auto price = midAt(now);
    std::string orderId;

    // First step, committed on its own: the checks, and once they pass, `order_sent`. From then on
    // the order counts as dispatched: whatever happens next, the answer is never "not sent".
    auto early = store_.write([&](SQLite::Database& db) -> std::optional<OrderResult> {
        auto s = loadSettings(db, userId);
        // With the constant false, the connector alone decides. Setting it to true would not open
        // real orders: this branch would then refuse every order, the simulator's included.
        if (order.connector == kReal || kRealExecutionEnabled) {
            appendEvent(db, userId, now, "locked", kReal, "Ordre réel refusé : le connecteur réel est verrouillé dans le code.",
                        {{"market", order.market}});
            return OrderResult{OrderStatus::refused, std::nullopt, "Ordres réels verrouillés : rien n'est parti.",
                               {{"real_locked", "Le connecteur réel est verrouillé dans le code du moteur."}}};
        }
        // A reservation conflict, like a market without a price further down, leaves by exception
        // and writes no journal entry. The other early exits are journaled.
        if (!holds(s, origin))
            throw http::HttpError(409, reservedText(*s.reservedLabel));
        if (!s.simulatorConnected) {
            appendEvent(db, userId, now, "order_refused", kSimulator, "Simulateur débranché : ordre non passé.",
                        {{"codes", json::array({"not_connected"})}, {"market", order.market}});
            return OrderResult{OrderStatus::not_placed, std::nullopt,
                               "Le simulateur n'est pas connecté : l'ordre n'est pas parti.", {}};
        }
        auto account = loadAccount(db, userId, origin.account);
        // Settling comes before the checks because the open markets and the daily loss are read
        // from the account it updates.
        settle(account, price, now);
        const auto mid = price(order.market);
        if (!mid) throw http::HttpError(422, "Ce marché n'a pas de prix.", {{"market", "Marché inconnu."}});
        const auto limits = s.limits.value_or(defaultLimits());
        CheckState st;
        st.killSwitchActive = s.killActive;
        // The tools are compared again for each order, so a result seen at connection time is not
        // relied on after `changeTools` has moved.
        st.toolsMatch = toolsFingerprint(simulatorTools(s.changeTools)) == contractFingerprint();
        st.pendingMarkets = s.pending;
        st.referencePrice = entryPrice(order, *mid);
        // Counts markets, not entries: a position and two resting orders on the same market count
        // as one. `marketAlreadyOpen` lets checkOrder tell an addition to such a market from the
        // opening of a new one.
        std::set<std::string> open;
        for (const auto& p : account.positions) open.insert(p.market);
        for (const auto& o : account.orders) open.insert(o.market);
        st.openMarkets = static_cast<int>(open.size());
        st.marketAlreadyOpen = open.contains(order.market);
        // The window is the last 60 seconds. This order is not in it yet, since its own
        // `order_sent` is written only after the checks pass. Orders refused by the checks do not
        // count, being journaled under another event, but one that the simulator rejects later
        // does.
        st.ordersLastMinute = countEventsSince(db, userId, "order_sent", now - 60'000);
        // Without a day-start equity there is nothing to compare with, so `dailyLoss` keeps its
        // initial value.
        if (account.dayStartEquity)
            st.dailyLoss = decimal::subtract(*account.dayStartEquity, figuresOf(account, price).equity);
        const auto refusals = checkOrder(limits, order, st);
        // Saved before the refusals are looked at, so the settlement is kept even when the order
        // goes no further.
        saveAccount(db, userId, account);
        if (!refusals.empty()) {
            json codes = json::array();
            for (const auto& r : refusals) codes.push_back(r.code);
            // The journal entry keeps every code but only the first message; the caller's answer
            // carries the complete refusals.
            appendEvent(db, userId, now, "order_refused", kSimulator, refusals.front().message,
                        {{"codes", codes}, {"market", order.market}});
            return OrderResult{OrderStatus::refused, std::nullopt, "Refusé par les garde-fous : rien n'est parti.",
                               refusals};
        }
        // Taken only once the checks have passed, so a refused order uses up no number. The
        // counter and the `order_sent` entry are written in the same transaction and cannot
        // disagree.
        orderId = nextOrderId(s);
        saveSettings(db, userId, s);
        appendEvent(db, userId, now, "order_sent", kSimulator, "Ordre " + orderId + " envoyé au simulateur.",
                    orderDetails(order, orderId));
        return std::nullopt;
    });
    // A value here means the order stopped before dispatch; nullopt means it was journaled as
    // sent.
    if (early) return *early;

    try {
        return store_.write([&](SQLite::Database& db) {
            auto s = loadSettings(db, userId);
            auto account = loadAccount(db, userId, origin.account);
            // Dereferenced without a test because the first transaction has already stopped on a
            // market without a price, and `price` is still bound to the same `now`.
            const auto mid = *price(order.market);
            // This fault serves once: it is cleared and saved together with the rejection. It is
            // tested before the lost response, so when both are set this order is refused and the
            // other fault stays armed for a later one.
            if (s.refuseNext) {
                s.refuseNext = false;
                saveSettings(db, userId, s);
                appendEvent(db, userId, now, "order_rejected", kSimulator,
                            "Le simulateur a répondu par une erreur (panne de test).", {{"orderId", orderId}});
                return OrderResult{OrderStatus::refused, orderId, "Le simulateur a refusé l'ordre : rien n'a été exécuté.",
                                   {{"exchange", "Erreur du simulateur (panne de test « Refuser le prochain ordre »)."}}};
            }
            // A limit order fills at once when its price is at least as good for the market as the
            // mid. With the mid at 100, a long limited to 105 fills and one limited to 95 rests;
            // for a short it is the reverse. An order that is not a market order must carry a
            // limit price, which is dereferenced here.
            const bool marketable =
                order.orderType == OrderType::market ||
                (order.side == Side::long_ ? decimal::compare(*order.limitPrice, mid) >= 0
                                           : decimal::compare(*order.limitPrice, mid) <= 0);
            // A marketable limit order fills at the mid, not at its own limit: the long at 105
            // pays 100. The margin is measured at the price where the order will fill or rest.
            const auto at = marketable ? mid : *order.limitPrice;
            const auto figures = figuresOf(account, price);
            // An order that reduces the position needs no margin.
            const auto current = std::find_if(account.positions.begin(), account.positions.end(),
                                              [&](const Position& p) { return p.market == order.market; });
            // Against a long of 2, a short of 1.5 reduces and skips the margin check. A short of 3
            // goes past the position, so it does not count as reducing and needs margin for its
            // full quantity.
            const bool reduces = current != account.positions.end() && current->side != order.side &&
                                 decimal::compare(order.quantity, current->quantity) <= 0;
            if (!reduces && decimal::compare(figures.available, marginOf(order.quantity, at, order.leverage)) < 0) {
                appendEvent(db, userId, now, "order_rejected", kSimulator, "Marge insuffisante sur le compte fictif.",
                            {{"orderId", orderId}, {"available", cents(figures.available)}});
                return OrderResult{OrderStatus::refused, orderId, "Le simulateur a refusé l'ordre : marge insuffisante.",
                                   {{"exchange", "Marge disponible " + frenchDecimal(*figures.available.rescaled(2)) + " USDT, trop faible pour cet ordre."}}};
            }
            std::string message;
            if (marketable) {
                applyFill(account, order.market, order.side, order.quantity, mid, order.leverage, order.stopLoss,
                          order.takeProfit, orderId, "order", now);
                message = "Ordre exécuté au prix du simulateur, " + frenchDecimal(mid) + ".";
            } else {
                account.orders.push_back({orderId, order.market, order.side, order.quantity, *order.limitPrice,
                                          order.leverage, order.stopLoss, order.takeProfit, now});
                message = "Ordre limite posé à " + frenchDecimal(*order.limitPrice) + " : il attend que le prix l'atteigne.";
            }
            saveAccount(db, userId, account);
            // The account has just been saved, so the fill or resting order exists although the
            // answer is `unknown` and carries no id. The market then waits in `pending` for
            // reconcile. An order rejected earlier, for lack of margin for instance, does not use
            // this fault up.
            if (s.loseNextResponse) {
                s.loseNextResponse = false;
                // A market is listed once, so reconcile writes a single entry for it.
                if (std::find(s.pending.begin(), s.pending.end(), order.market) == s.pending.end())
                    s.pending.push_back(order.market);
                saveSettings(db, userId, s);
                appendEvent(db, userId, now, "order_lost", kSimulator,
                            "La réponse du simulateur s'est perdue : le marché attend une relecture du compte.",
                            {{"orderId", orderId}, {"market", order.market}});
                return OrderResult{OrderStatus::unknown, std::nullopt,
                                   "La réponse du simulateur s'est perdue : l'ordre a pu être exécuté.", {}};
            }
            appendEvent(db, userId, now, "order_acknowledged", kSimulator, message, {{"orderId", orderId}});
            return OrderResult{OrderStatus::confirmed, orderId, message, {}};
        });
    } catch (const std::exception& e) {
        // The exception's text goes to the log only; the user gets a general message.
        log::error(std::string("execution: an order failed after dispatch: ") + e.what());
        // `order_sent` is already committed, so the order can no longer be reported as unsent.
        // This separate transaction marks the market as pending, which leaves the outcome to
        // reconcile. An exception thrown here is not caught and leaves the method.
        store_.write([&](SQLite::Database& db) {
            auto s = loadSettings(db, userId);
            if (std::find(s.pending.begin(), s.pending.end(), order.market) == s.pending.end())
                s.pending.push_back(order.market);
            saveSettings(db, userId, s);
            appendEvent(db, userId, now, "error", kSimulator, "Erreur après l'envoi : le résultat de l'ordre est inconnu.",
                        {{"orderId", orderId}, {"market", order.market}});
        });
        return OrderResult{OrderStatus::unknown, std::nullopt,
                           "Erreur après l'envoi : le résultat est inconnu, relis le compte.", {}};
    }
}

// Does its work in one transaction and does not call checkOrder, so limits, pending markets and
// the kill switch that can hold back new orders are not consulted for a close. The reservation and
// the connection still are.
OrderResult ExecutionService::closePosition(const std::string& userId, const std::string& connector,
                                            const std::string& market, int percent, const OrderOrigin& origin) {
    std::lock_guard lock(orders_);
    const auto now = clock_.nowMs();
    const auto price = midAt(now);
    return store_.write([&](SQLite::Database& db) {
        auto s = loadSettings(db, userId);
        if (connector == kReal)
            return OrderResult{OrderStatus::refused, std::nullopt, "Ordres réels verrouillés : rien n'est parti.",
                               {{"real_locked", "Le connecteur réel est verrouillé dans le code du moteur."}}};
        if (!holds(s, origin)) throw http::HttpError(409, reservedText(*s.reservedLabel));
        if (!s.simulatorConnected)
            return OrderResult{OrderStatus::not_placed, std::nullopt,
                               "Le simulateur n'est pas connecté : rien n'a été fermé.", {}};
        auto account = loadAccount(db, userId, origin.account);
        settle(account, price, now);
        const auto mid = price(market);
        // The new number is saved only if something closes. Otherwise the stored counter does not
        // move and the next order gets this same id.
        const auto orderId = nextOrderId(s);
        // Without a price, closePart is not called at all. The account is saved in this branch
        // too, to keep what settle changed. A market without a price and a market without a
        // position get the same answer.
        if (!mid || !closePart(account, market, percent, *mid, orderId, "close", now)) {
            saveAccount(db, userId, account);
            return OrderResult{OrderStatus::not_placed, std::nullopt, "Aucune position ouverte sur " + market + ".", {}};
        }
        saveAccount(db, userId, account);
        saveSettings(db, userId, s);
        // The journal shows the percentage held between 1 and 100, whatever the caller passed: 250
        // is written as 100.
        appendEvent(db, userId, now, "close_sent", kSimulator,
                    "Fermeture de " + std::to_string(std::clamp(percent, 1, 100)) + " % sur " + market + " au prix " +
                        frenchDecimal(*mid) + ".",
                    {{"orderId", orderId}, {"market", market}, {"percent", std::clamp(percent, 1, 100)}});
        return OrderResult{OrderStatus::confirmed, orderId, "Position fermée au prix du simulateur, " + frenchDecimal(*mid) + ".", {}};
    });
}

json ExecutionService::status(const std::string& userId) {
    return store_.read([&](SQLite::Database& db) { return statusOf(loadSettings(db, userId)); });
}

// Repeating the call on a connected simulator changes and journals nothing. A mismatch of the
// tools does not prevent the connection: it is journaled and shown in the status, and the tools
// are compared again at each order.
json ExecutionService::connectSimulator(const std::string& userId) {
    const auto now = clock_.nowMs();
    return store_.write([&](SQLite::Database& db) {
        auto s = loadSettings(db, userId);
        if (!s.simulatorConnected) {
            s.simulatorConnected = true;
            saveSettings(db, userId, s);
            appendEvent(db, userId, now, "connected", kSimulator, "Simulateur branché.");
            const auto fingerprint = toolsFingerprint(simulatorTools(s.changeTools));
            const bool ok = fingerprint == contractFingerprint();
            appendEvent(db, userId, now, ok ? "tools_checked" : "tools_changed", kSimulator,
                        ok ? "Outils conformes au contrat." : "Outils différents du contrat : aucun ordre ne partira.",
                        {{"fingerprint", fingerprint}});
        }
        return statusOf(s);
    });
}

json ExecutionService::disconnectSimulator(const std::string& userId) {
    const auto now = clock_.nowMs();
    return store_.write([&](SQLite::Database& db) {
        auto s = loadSettings(db, userId);
        // Refused while reserved, because the holder's orders need the simulator to be connected.
        if (s.reservedLabel) throw http::HttpError(409, reservedText(*s.reservedLabel));
        if (s.simulatorConnected) {
            s.simulatorConnected = false;
            saveSettings(db, userId, s);
            appendEvent(db, userId, now, "disconnected", kSimulator,
                        "Simulateur débranché : son compte garde ses ordres et ses positions.");
        }
        return statusOf(s);
    });
}

// Applies only the faults named in the body: {"refuseNext": true} leaves a lost response that was
// armed before as it was. The whole body is checked before the transaction, so the wrong keys are
// reported together and none of the faults is applied.
json ExecutionService::setFaults(const std::string& userId, const json& body) {
    if (!body.is_object() || body.empty())
        throw http::HttpError(422, "Indique au moins une panne.", {{"faults", "Au moins une panne, oui ou non."}});
    std::vector<http::Issue> issues;
    for (const auto& [key, value] : body.items()) {
        if (key != "loseNextResponse" && key != "refuseNext" && key != "changeTools")
            issues.push_back({key, "Panne inconnue : « " + key + " »."});
        else if (!value.is_boolean())
            issues.push_back({key, "Oui ou non."});
    }
    if (!issues.empty()) throw http::HttpError(422, "Ces pannes ne conviennent pas.", issues);
    const auto now = clock_.nowMs();
    return store_.write([&](SQLite::Database& db) {
        auto s = loadSettings(db, userId);
        if (!s.simulatorConnected) throw http::HttpError(409, "Connecte le simulateur pour provoquer une panne.");
        const bool toolsBefore = s.changeTools;
        if (body.contains("loseNextResponse")) s.loseNextResponse = body["loseNextResponse"].get<bool>();
        if (body.contains("refuseNext")) s.refuseNext = body["refuseNext"].get<bool>();
        if (body.contains("changeTools")) s.changeTools = body["changeTools"].get<bool>();
        saveSettings(db, userId, s);
        appendEvent(db, userId, now, "faults_changed", kSimulator, "Pannes de test modifiées.", body);
        // Journaled only on a real change: sending `changeTools` as true twice writes
        // `faults_changed` twice but `tools_changed` once.
        if (s.changeTools != toolsBefore) {
            const auto fingerprint = toolsFingerprint(simulatorTools(s.changeTools));
            if (s.changeTools)
                appendEvent(db, userId, now, "tools_changed", kSimulator,
                            "Le schéma de l'outil d'ouverture a changé : plus aucun ordre.", {{"fingerprint", fingerprint}});
            else
                appendEvent(db, userId, now, "tools_checked", kSimulator, "Outils de nouveau conformes au contrat.",
                            {{"fingerprint", fingerprint}});
        }
        return statusOf(s);
    });
}

// Replaces the whole set and checks nothing itself; the route builds the value with readLimits.
// Open positions and resting orders are left as they are, and the next order is checked against
// the new limits.
json ExecutionService::saveLimits(const std::string& userId, const Limits& limits) {
    const auto now = clock_.nowMs();
    return store_.write([&](SQLite::Database& db) {
        auto s = loadSettings(db, userId);
        s.limits = limits;
        saveSettings(db, userId, s);
        appendEvent(db, userId, now, "limits_changed", std::nullopt, "Garde-fous modifiés.", limitsJson(limits));
        return statusOf(s);
    });
}

// Reading the account also changes it: settle runs first and its result is saved. This is why a
// plain GET needs the lock and a write transaction.
json ExecutionService::account(const std::string& userId, const std::string& accountKey) {
    std::lock_guard lock(orders_);
    const auto now = clock_.nowMs();
    const auto price = midAt(now);
    return store_.write([&](SQLite::Database& db) {
        const auto s = loadSettings(db, userId);
        if (!s.simulatorConnected) throw http::HttpError(409, "Connecte le simulateur pour voir son compte fictif.");
        auto a = loadAccount(db, userId, accountKey);
        settle(a, price, now);
        saveAccount(db, userId, a);
        return accountJson(a, s.limits.value_or(defaultLimits()), price, now);
    });
}

// Settles the doubt left by placeOrder: for each pending market it finds the last order journaled
// as sent, then looks for its id among the stored fills and orders. The account is saved first so
// that these queries see its current rows. `pending` belongs to the user and not to one account,
// so the whole list is cleared whatever `accountKey` is.
json ExecutionService::reconcile(const std::string& userId, const std::string& accountKey) {
    std::lock_guard lock(orders_);
    const auto now = clock_.nowMs();
    const auto price = midAt(now);
    return store_.write([&](SQLite::Database& db) {
        auto s = loadSettings(db, userId);
        if (!s.simulatorConnected) throw http::HttpError(409, "Connecte le simulateur pour relire son compte.");
        auto a = loadAccount(db, userId, accountKey);
        settle(a, price, now);
        saveAccount(db, userId, a);
        for (const auto& market : s.pending) {
            // The last order sent on that market: executed when a fill or a resting order bears its id.
            SQLite::Statement last(db,
                                   "SELECT json_extract(details, '$.orderId') FROM execution_journal WHERE user_id = ?"
                                   " AND event = 'order_sent' AND json_extract(details, '$.market') = ?"
                                   " ORDER BY id DESC LIMIT 1");
            last.bind(1, userId);
            last.bind(2, market);
            // No journal row, or a row without an id, gives an empty text, which ends as not
            // placed.
            std::string orderId = last.executeStep() && !last.isColumnNull(0) ? last.getColumn(0).getString() : "";
            // The numbered parameters are bound once and used in both subqueries. There is no
            // filter on the account, so an order sent for a run is found as well.
            SQLite::Statement seen(db,
                                   "SELECT (SELECT COUNT(*) FROM execution_fills WHERE user_id = ?1 AND order_id = ?2)"
                                   " + (SELECT COUNT(*) FROM execution_orders WHERE user_id = ?1 AND order_id = ?2)");
            seen.bind(1, userId);
            seen.bind(2, orderId);
            seen.executeStep();
            // The test on the empty id matters: stop closes positions with an empty order id, so
            // an empty text could match fills that belong to no order.
            const bool executed = !orderId.empty() && seen.getColumn(0).getInt() > 0;
            appendEvent(db, userId, now, "order_reconciled", kSimulator,
                        executed ? "Compte relu : l'ordre " + orderId + " a bien été exécuté."
                                 : "Compte relu : l'ordre n'a pas été passé.",
                        {{"market", market}, {"orderId", orderId.empty() ? json(nullptr) : json(orderId)},
                         {"status", executed ? "confirmed" : "not_placed"}});
        }
        s.pending.clear();
        saveSettings(db, userId, s);
        return accountJson(a, s.limits.value_or(defaultLimits()), price, now);
    });
}

// The switch is set even when the simulator is disconnected, but the stored orders and positions
// are then left untouched. The reservation is not consulted. A second call keeps the first
// `killSinceMs` and runs the cancelling and closing again, which catches positions left open the
// first time.
json ExecutionService::stop(const std::string& userId) {
    std::lock_guard lock(orders_);
    const auto now = clock_.nowMs();
    const auto price = midAt(now);
    return store_.write([&](SQLite::Database& db) {
        auto s = loadSettings(db, userId);
        if (!s.killActive) {
            s.killActive = true;
            s.killSinceMs = now;
            s.killReason = std::nullopt;
        }
        json reports = json::array();
        if (s.simulatorConnected) {
            int cancelled = 0, closed = 0;
            auto keys = accountKeys(db, userId);
            // The simulator's own account is added when the store does not list it, so it is
            // handled along with the runs' accounts.
            if (std::find(keys.begin(), keys.end(), "") == keys.end()) keys.insert(keys.begin(), "");
            bool ok = true;
            for (const auto& key : keys) {
                auto a = loadAccount(db, userId, key);
                cancelled += static_cast<int>(a.orders.size());
                a.orders.clear();
                // The names are copied first because closePart works on this same account, and
                // changing `a.positions` while looping over it could invalidate the loop.
                std::vector<std::string> markets;
                for (const auto& p : a.positions) markets.push_back(p.market);
                for (const auto& m : markets) {
                    const auto mid = price(m);
                    // A position that has no price stays open and turns `ok` to false, while the
                    // remaining ones are still closed.
                    if (mid && closePart(a, m, 100, *mid, "", "kill_switch", now)) ++closed;
                    else ok = false;
                }
                saveAccount(db, userId, a);
            }
            reports.push_back({{"connector", kSimulator},
                               {"action", "cancel_close"},
                               {"ok", ok},
                               {"message", std::to_string(cancelled) + " ordre(s) annulé(s), " + std::to_string(closed) +
                                               " position(s) fermée(s)."}});
        } else {
            reports.push_back({{"connector", kSimulator}, {"action", "not_connected"}, {"ok", false},
                               {"message", "Simulateur non branché."}});
        }
        reports.push_back({{"connector", kReal}, {"action", "not_connected"}, {"ok", false},
                           {"message", "Connecteur réel verrouillé : jamais branché."}});
        saveSettings(db, userId, s);
        appendEvent(db, userId, now, "kill_switch", std::nullopt,
                    "Arrêt d'urgence : ordres annulés, positions fermées, nouveaux ordres bloqués.", {{"reports", reports}});
        return json{{"killSwitch", statusOf(s)["killSwitch"]}, {"reports", reports}};
    });
}

// Lifts the switch and nothing else: cancelled orders and closed positions do not come back, and
// limits and pending markets still apply. When the switch is not set, nothing is written.
json ExecutionService::resume(const std::string& userId) {
    const auto now = clock_.nowMs();
    return store_.write([&](SQLite::Database& db) {
        auto s = loadSettings(db, userId);
        if (s.killActive) {
            s.killActive = false;
            s.killSinceMs = std::nullopt;
            s.killReason = std::nullopt;
            saveSettings(db, userId, s);
            appendEvent(db, userId, now, "resumed", std::nullopt, "Réarmé : les ordres de test peuvent repartir.");
        }
        return statusOf(s);
    });
}

// `limit` is used as given. The route holds it between 1 and 500; another caller must bound it
// itself.
json ExecutionService::journal(const std::string& userId, int limit) {
    return store_.read([&](SQLite::Database& db) {
        json events = json::array();
        for (const auto& e : readJournal(db, userId, limit)) events.push_back(eventJson(e));
        return json{{"events", events}};
    });
}

// The label is the holder's identity: asking again with the same one succeeds, another one gets a
// 409, and two holders using the same text are not told apart. While it is set, orders on the
// simulator's own account need an origin marked as the holder.
void ExecutionService::reserve(const std::string& userId, const std::string& label) {
    store_.write([&](SQLite::Database& db) {
        auto s = loadSettings(db, userId);
        if (s.reservedLabel && *s.reservedLabel != label) throw http::HttpError(409, reservedText(*s.reservedLabel));
        s.reservedLabel = label;
        saveSettings(db, userId, s);
    });
}

// Takes no label and clears whichever one is set, so the call belongs to the current holder. With
// nothing reserved, it leaves the settings as they were.
void ExecutionService::release(const std::string& userId) {
    store_.write([&](SQLite::Database& db) {
        auto s = loadSettings(db, userId);
        s.reservedLabel = std::nullopt;
        saveSettings(db, userId, s);
    });
}

// Gives the routes access to the file-local resultJson, so placing and closing answer in the same
// shape.
json orderResultJson(const OrderResult& r) { return resultJson(r); }

}  // namespace tavro::execution
