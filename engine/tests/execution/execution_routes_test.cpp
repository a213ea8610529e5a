/*
 * Drives the execution and demo-platform routes through a test engine with a hand-moved clock, and
 * checks the answers, the journal and the stored data. A typical test connects the simulator,
 * places orders through the helpers of the fixture, then reads back the account, status or newest
 * journal event. Connection, limits, faults and the stop are state kept between calls, so the
 * order of the calls matters: an order sent before connecting is not placed, and one sent after a
 * stop is refused until the resume. A few tests go past the routes to the service, the database or
 * files on disk.
 */
#include <gtest/gtest.h>

#include <SQLiteCpp/Statement.h>

#include <fstream>
#include <set>

#include "execution/demo_connectors.h"
#include "execution/execution_area.h"
#include "execution/key_vault.h"
#include "execution/execution_service.h"
#include "log/log.h"
#include "support/engine_fixture.h"

namespace tavro::execution {
namespace {

using nlohmann::json;

constexpr std::int64_t kNow = 1'797'800'000'000;  // December 2026

class ExecutionRoutes : public support::EngineFixture {
  protected:
    ExecutionRoutes() : EngineFixture(kNow) { options_.dataDir = dir_.path(); }
    void plugIn(app::Areas& areas) override { install(areas); }

    // Refusals by the safeguards also arrive with status 200, so this helper serves them too; a
    // different status is recorded as a failure, yet the body is still returned and the test goes
    // on.
    json ok(const std::string& method, const std::string& path, const json& body = json::object()) {
        const auto a = call(method, path, method == "GET" ? "" : body.dump());
        EXPECT_EQ(a.status, 200) << method << " " << path << " " << a.body;
        return a.body;
    }
    std::string mid(const std::string& market) {
        return ok("GET", "/api/execution/connectors/simulator/account")["prices"][market].get<std::string>();
    }
    // Extra keys overwrite the defaults one by one, and a null value is sent as null rather than
    // dropped, which is how a test asks for no stop. The default stop of 1000 suits a BTC long but
    // not a market trading below it.
    json order(const json& extra = json::object()) {
        json body = {{"connector", "simulator"}, {"market", "BTC"}, {"side", "long"}, {"quantity", "0.001"},
                     {"leverage", 2},            {"orderType", "market"}, {"stopLoss", "1000"}};
        for (const auto& [k, v] : extra.items()) body[k] = v;
        return ok("POST", "/api/execution/orders", body);
    }
    // The journal answers newest first, so front() is the latest event.
    std::vector<std::string> events() {
        std::vector<std::string> out;
        const auto journal = ok("GET", "/api/execution/journal?limit=500");
        for (const auto& e : journal["events"]) out.push_back(e["event"]);
        // Keeps front() defined on an empty journal: the caller then compares with an empty text
        // and the check fails, instead of reading past the end.
        if (out.empty()) out.push_back("");
        return out;
    }
};

TEST_F(ExecutionRoutes, StatusHoldsTheLockTheDefaultsAndTheCeiling) {
    const auto s = ok("GET", "/api/execution/status");
    EXPECT_EQ(s["realExecution"]["enabled"], false);
    EXPECT_EQ(s["hardMaxLeverage"], 10);
    EXPECT_EQ(s["killSwitch"]["active"], false);
    EXPECT_EQ(s["limits"]["allowedMarkets"], json::array({"BTC", "ETH"}));
    // The real connector comes first in this list and the simulator second; other tests here rely
    // on index 1 being the simulator.
    EXPECT_EQ(s["connectors"][0]["id"], "zivav");
    EXPECT_EQ(s["connectors"][0]["state"], "locked");
    EXPECT_EQ(s["connectors"][1]["state"], "disconnected");
    EXPECT_TRUE(s["reservedBy"].is_null());
    // Nothing opens the real connector: an order to it is refused and journalled.
    ok("POST", "/api/execution/connectors/simulator/connect");
    const auto r = order({{"connector", "zivav"}});
    EXPECT_EQ(r["status"], "refused");
    EXPECT_EQ(r["refusals"][0]["code"], "real_locked");
    EXPECT_EQ(events().front(), "locked");
}

TEST_F(ExecutionRoutes, AnOrderFillsAtTheMidAndClosesByPercent) {
    EXPECT_EQ(order()["status"], "not_placed");  // not connected yet
    ok("POST", "/api/execution/connectors/simulator/connect");
    // Read before the order is sent: the entry price is compared with it as text, so the price
    // must stay put between the two calls.
    const auto price = mid("BTC");
    const auto r = order({{"quantity", "0.002"}});
    ASSERT_EQ(r["status"], "confirmed") << r;
    auto account = ok("GET", "/api/execution/connectors/simulator/account");
    ASSERT_EQ(account["positions"].size(), 1u);
    EXPECT_EQ(account["positions"][0]["entryPrice"], price);
    EXPECT_EQ(account["positions"][0]["quantity"], "0.002");
    EXPECT_EQ(account["equity"], "10000.00");
    EXPECT_EQ(account["dailyLoss"], "0.00");

    auto closed = ok("POST", "/api/execution/positions/close", {{"connector", "simulator"}, {"market", "BTC"}, {"percent", 50}});
    EXPECT_EQ(closed["status"], "confirmed");
    account = ok("GET", "/api/execution/connectors/simulator/account");
    EXPECT_EQ(account["positions"][0]["quantity"], "0.001");
    // A resting limit far below waits, and fills once the price comes down to it.
    const auto far = order({{"orderType", "limit"}, {"limitPrice", "1500"}, {"stopLoss", "1000"}});
    // Here confirmed means that the order was accepted, not filled: at 1500 it stays among the
    // open orders.
    EXPECT_EQ(far["status"], "confirmed");
    EXPECT_EQ(ok("GET", "/api/execution/connectors/simulator/account")["openOrders"].size(), 1u);
}

TEST_F(ExecutionRoutes, SafeguardsAreCheckedInTheEngineAndSavedWithIssues) {
    ok("POST", "/api/execution/connectors/simulator/connect");
    // One order breaks three rules and gets all three refusals in one answer, since checking goes
    // on after the first breach.
    auto refused = order({{"leverage", 4}, {"market", "SOL"}});
    EXPECT_EQ(refused["status"], "refused");
    ASSERT_EQ(refused["refusals"].size(), 3u);
    EXPECT_EQ(refused["refusals"][0]["code"], "market_not_allowed");
    EXPECT_EQ(refused["refusals"][1]["code"], "leverage");
    EXPECT_EQ(refused["refusals"][2]["code"], "stop_wrong_side");  // SOL trades far below 1000
    EXPECT_EQ(events().front(), "order_refused");

    // Five of the seven fields are wrong and are reported together: a zero loss, 21 positions, a
    // leverage one above the ceiling of 10, an exponent in a decimal text and an empty market
    // list. Six orders per minute and the required stop pass.
    const auto bad = call("PUT", "/api/execution/limits",
                          json{{"maxDailyLoss", "0"}, {"maxOpenPositions", 21}, {"maxLeverage", 11},
                               {"maxOrderNotional", "1e3"}, {"maxOrdersPerMinute", 6}, {"requireStopLoss", true},
                               {"allowedMarkets", json::array()}}
                              .dump());
    EXPECT_EQ(bad.status, 422);
    std::set<std::string> paths;
    for (const auto& i : bad.body["issues"]) paths.insert(i["path"]);
    EXPECT_EQ(paths, (std::set<std::string>{"maxDailyLoss", "maxOpenPositions", "maxLeverage", "maxOrderNotional",
                                            "allowedMarkets"}));
    const auto saved = ok("PUT", "/api/execution/limits",
                          {{"maxDailyLoss", "50"}, {"maxOpenPositions", 2}, {"maxLeverage", 5},
                           {"maxOrderNotional", "5000"}, {"maxOrdersPerMinute", 2}, {"requireStopLoss", false},
                           {"allowedMarkets", {"BTC", "SOL"}}});
    EXPECT_EQ(saved["limits"]["maxLeverage"], 5);
    // Passes with a null stop because the saved limits no longer require one, and SOL is now
    // allowed.
    EXPECT_EQ(order({{"market", "SOL"}, {"quantity", "1"}, {"stopLoss", nullptr}})["status"], "confirmed");
    // Second order of a limit of two. The refused order at the start was sent at the same clock
    // time and did not count, or this one would fail.
    EXPECT_EQ(order({{"quantity", "0.001"}})["status"], "confirmed");
    // A third order within the minute is one too many.
    const auto third = order({{"quantity", "0.001"}});
    EXPECT_EQ(third["refusals"][0]["code"], "rate");
    // 61 seconds put both confirmed orders outside the one-minute window, so the count starts
    // again from nothing.
    clock_.advance(61'000);
    EXPECT_EQ(order({{"quantity", "0.001"}})["status"], "confirmed");
}

TEST_F(ExecutionRoutes, EachFaultAndItsReconcile) {
    ok("POST", "/api/execution/connectors/simulator/connect");
    EXPECT_EQ(call("PUT", "/api/execution/connectors/simulator/faults", R"({"nope":true})").status, 422);

    ok("PUT", "/api/execution/connectors/simulator/faults", {{"refuseNext", true}});
    const auto rejected = order();
    EXPECT_EQ(rejected["status"], "refused");
    // The code exchange and the event order_rejected mark a no from the exchange side, where a
    // safeguard gives its own code and order_refused.
    EXPECT_EQ(rejected["refusals"][0]["code"], "exchange");
    EXPECT_TRUE(ok("GET", "/api/execution/connectors/simulator/account")["positions"].empty());
    EXPECT_EQ(events().front(), "order_rejected");

    auto s = ok("PUT", "/api/execution/connectors/simulator/faults", {{"loseNextResponse", true}});
    // The refusal fault reads false though this body doesn't name it, so the next order meets just
    // the lost response.
    EXPECT_EQ(s["connectors"][1]["faults"]["refuseNext"], false);
    const auto lost = order();
    // With the response lost the engine can't tell whether the order ran, so it reports neither
    // success nor failure and has no order id to give.
    EXPECT_EQ(lost["status"], "unknown");
    EXPECT_TRUE(lost["orderId"].is_null());
    s = ok("GET", "/api/execution/status");
    EXPECT_EQ(s["connectors"][1]["pending"], json::array({"BTC"}));
    // The market stays blocked while the outcome is open; a second order could double a position
    // that already exists.
    EXPECT_EQ(order()["refusals"][0]["code"], "market_pending");
    const auto account = ok("POST", "/api/execution/connectors/simulator/reconcile");
    EXPECT_EQ(account["positions"].size(), 1u);  // the lost order did execute
    const auto journal = ok("GET", "/api/execution/journal?limit=50")["events"];
    // Reconciling settles the outcome from the account: the lost order becomes confirmed and BTC
    // leaves the pending list.
    EXPECT_EQ(journal[0]["event"], "order_reconciled");
    EXPECT_EQ(journal[0]["details"]["status"], "confirmed");
    EXPECT_TRUE(ok("GET", "/api/execution/status")["connectors"][1]["pending"].empty());
    EXPECT_NE(std::find(events().begin(), events().end(), "order_lost"), events().end());

    s = ok("PUT", "/api/execution/connectors/simulator/faults", {{"changeTools", true}});
    EXPECT_EQ(s["connectors"][1]["toolsCheck"]["ok"], false);
    EXPECT_NE(s["connectors"][1]["toolsCheck"]["fingerprint"], s["connectors"][1]["toolsCheck"]["expected"]);
    EXPECT_EQ(order({{"quantity", "0.0001"}})["refusals"][0]["code"], "tools_mismatch");
    s = ok("PUT", "/api/execution/connectors/simulator/faults", {{"changeTools", false}});
    EXPECT_EQ(s["connectors"][1]["toolsCheck"]["ok"], true);
}

TEST_F(ExecutionRoutes, StopClosesEverythingReportsTheUnpluggedAndResumesOnConfirm) {
    // Simulator unplugged: both connectors are reported not connected.
    auto stop = ok("POST", "/api/execution/stop");
    EXPECT_EQ(stop["killSwitch"]["active"], true);
    ASSERT_EQ(stop["reports"].size(), 2u);
    EXPECT_EQ(stop["reports"][0]["action"], "not_connected");
    EXPECT_EQ(stop["reports"][1]["action"], "not_connected");
    // An empty body is not enough to resume: confirm has to be sent as true.
    EXPECT_EQ(call("POST", "/api/execution/resume", "{}").status, 422);
    ok("POST", "/api/execution/resume", {{"confirm", true}});

    ok("POST", "/api/execution/connectors/simulator/connect");
    order();
    order({{"orderType", "limit"}, {"limitPrice", "1500"}});
    stop = ok("POST", "/api/execution/stop");
    EXPECT_EQ(stop["reports"][0]["connector"], "simulator");
    EXPECT_EQ(stop["reports"][0]["ok"], true);
    EXPECT_EQ(stop["reports"][1]["connector"], "zivav");
    EXPECT_EQ(stop["reports"][1]["action"], "not_connected");
    const auto account = ok("GET", "/api/execution/connectors/simulator/account");
    EXPECT_TRUE(account["positions"].empty());
    EXPECT_TRUE(account["openOrders"].empty());
    EXPECT_EQ(order()["refusals"][0]["code"], "kill_switch");
    EXPECT_EQ(ok("GET", "/api/execution/status")["killSwitch"]["sinceMs"], kNow);
    ok("POST", "/api/execution/resume", {{"confirm", true}});
    EXPECT_EQ(order()["status"], "confirmed");
    EXPECT_EQ(events().front(), "order_acknowledged");
}

TEST_F(ExecutionRoutes, AReservedAccountRefusesTestOrdersClosesAndDisconnectButNotTheStop) {
    ok("POST", "/api/execution/connectors/simulator/connect");
    order();
    areas_->execution->reserve(support::kAlice, "Copie de Lune");
    EXPECT_EQ(ok("GET", "/api/execution/status")["reservedBy"]["label"], "Copie de Lune");
    // The reservation answers 409 before the safeguards have their say; this order has no stop,
    // which would otherwise come back as a refusal with status 200.
    EXPECT_EQ(call("POST", "/api/execution/orders", json{{"market", "BTC"}, {"side", "long"}, {"quantity", "1"},
                                                         {"leverage", 1}, {"orderType", "market"}}.dump())
                  .status,
              409);
    EXPECT_EQ(call("POST", "/api/execution/positions/close", R"({"connector":"simulator","market":"BTC","percent":100})").status, 409);
    EXPECT_EQ(call("POST", "/api/execution/connectors/simulator/disconnect", "{}").status, 409);
    // The holder still trades; a live run trades on its own account.
    OrderRequest o;
    o.market = "BTC";
    o.quantity = *Decimal::parse("0.001");
    o.stopLoss = Decimal::parse("1000");
    // With the flag set the order passes as the holder's; without it, an account name of its own
    // keeps the run clear of the reservation on the main account.
    EXPECT_EQ(areas_->execution->placeOrder(support::kAlice, o, {"", true}).status, OrderStatus::confirmed);
    EXPECT_EQ(areas_->execution->placeOrder(support::kAlice, o, {"run:lr_1", false}).status, OrderStatus::confirmed);
    EXPECT_EQ(ok("POST", "/api/execution/stop")["reports"][0]["ok"], true);
    EXPECT_TRUE(ok("GET", "/api/execution/connectors/simulator/account")["positions"].empty());
    // The stop empties the run's account too, although the request named no account.
    EXPECT_TRUE(areas_->execution->account(support::kAlice, "run:lr_1")["positions"].empty());
}

TEST_F(ExecutionRoutes, DataIsPerUser) {
    ok("POST", "/api/execution/connectors/simulator/connect");
    ok("POST", "/api/execution/stop");
    EXPECT_EQ(call("GET", "/api/execution/status", "", "bob").body["killSwitch"]["active"], false);
    EXPECT_TRUE(call("GET", "/api/execution/journal", "", "bob").body["events"].empty());
}

// Demo platforms: the key goes in sealed, is checked, and never comes back out in clear.
TEST_F(ExecutionRoutes, ADemoKeyIsNeverInClearInTheDatabaseALogOrAnAnswer) {
    const std::string secret = "sk-demo-4f1c9a77e2b0d35a";
    // Debug level gives the captured log the most chances to contain the key; info is put back
    // once capture ends.
    log::setLevel(log::Level::debug);
    testing::internal::CaptureStderr();
    std::vector<std::string> answers;
    // Stores the body of every answer passed through it, so error answers are searched for the
    // secret as well.
    const auto keep = [&](const support::Answer& a) {
        answers.push_back(a.body.dump());
        return a;
    };
    EXPECT_EQ(keep(call("POST", "/api/copy/live/keys/okx", R"({"apiKey":"ak-1234567890"})")).status, 422);
    // The body carries the secret to an unknown platform too: a 404 must not echo it either.
    EXPECT_EQ(keep(call("POST", "/api/copy/live/keys/kraken", json{{"apiKey", secret}}.dump())).status, 404);
    const auto saved = keep(call("POST", "/api/copy/live/keys/okx",
                                 json{{"apiKey", "ak-1234567890"}, {"secretKey", secret}, {"passphrase", "phrase-longue"}}.dump()));
    ASSERT_EQ(saved.status, 200);
    EXPECT_EQ(saved.body["savedAtMs"], kNow);
    auto state = keep(call("POST", "/api/copy/live/demo/okx/connect", "{}"));
    EXPECT_EQ(state.body["connected"], true);
    EXPECT_EQ(state.body["check"]["ok"], true);
    EXPECT_EQ(state.body["keySavedAtMs"], kNow);
    const auto account = keep(call("GET", "/api/copy/live/demo/okx/account"));
    ASSERT_EQ(account.status, 200);
    EXPECT_FALSE(account.body["positions"].empty());
    keep(call("GET", "/api/copy/live/keys"));
    keep(call("GET", "/api/copy/live/demo/okx"));
    const auto logs = testing::internal::GetCapturedStderr();
    log::setLevel(log::Level::info);

    EXPECT_EQ(logs.find(secret), std::string::npos);
    for (const auto& a : answers) EXPECT_EQ(a.find(secret), std::string::npos) << a;
    // A freshly committed row may still be in the write-ahead log alone, so both files are
    // searched.
    for (const auto& name : {"tavro.db", "tavro.db-wal"}) {
        std::ifstream in(dir_.path() / name, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes.find(secret), std::string::npos) << name;
        EXPECT_EQ(bytes.find("ak-1234567890"), std::string::npos) << name;
    }
    const auto keyFile = dir_.path() / "execution" / "key-vault.key";
    EXPECT_EQ(std::filesystem::status(keyFile).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // Disconnecting erases the sealed key.
    state = call("POST", "/api/copy/live/demo/okx/disconnect", "{}");
    EXPECT_EQ(state.body["connected"], false);
    EXPECT_TRUE(state.body["keySavedAtMs"].is_null());
    // Counts the rows in the table itself, as a null time in the answer would not prove that the
    // sealed key is gone.
    const int rows = store_->read([](SQLite::Database& db) {
        SQLite::Statement q(db, "SELECT COUNT(*) FROM demo_keys");
        q.executeStep();
        return q.getColumn(0).getInt();
    });
    EXPECT_EQ(rows, 0);
}

TEST_F(ExecutionRoutes, ADemoKeyWithWithdrawalRightsIsRefusedAndKept) {
    ok("POST", "/api/copy/live/keys/bybit", {{"apiKey", "WITHDRAW-enabled-key"}, {"secretKey", "0123456789abcdef"}});
    const auto state = ok("POST", "/api/copy/live/demo/bybit/connect");
    EXPECT_EQ(state["connected"], false);
    EXPECT_NE(state["why"].get<std::string>().find("retrait"), std::string::npos);
    EXPECT_FALSE(state["keySavedAtMs"].is_null());
    EXPECT_EQ(call("GET", "/api/copy/live/demo/bybit/account").status, 409);
    EXPECT_EQ(ok("POST", "/api/copy/live/demo/gate/connect")["why"].get<std::string>().rfind("Aucune clé gardée", 0), 0u);
}

// The history the journal's exchange import reads: the seeded fills, then the funding of each hour
// since, a long paying a positive rate.
TEST_F(ExecutionRoutes, ALinkedDemoHasItsFillsAndHourlyFunding) {
    // Built over the same directory, store and clock as the engine under test, so it can open the
    // key that the routes seal.
    KeyVault vault(dir_.path());
    DemoConnectors demo(*store_, clock_, vault);
    EXPECT_FALSE(demo.history(support::kAlice, "okx"));
    ok("POST", "/api/copy/live/keys/okx", {{"apiKey", "ak-history-1"}, {"secretKey", "sk-history-1"}, {"passphrase", "phrase-xyz"}});
    ok("POST", "/api/copy/live/demo/okx/connect");
    // kNow is 3,200,000 ms past a whole hour, so these three hours cross three hour marks, the
    // first 400,000 ms after kNow.
    clock_.advance(3 * 3'600'000);
    const auto history = demo.history(support::kAlice, "okx");
    ASSERT_TRUE(history);
    const auto account = ok("GET", "/api/copy/live/demo/okx/account");
    ASSERT_EQ(history->fills.size(), account["positions"].size());
    ASSERT_FALSE(history->funding.empty());
    for (const auto& f : history->funding) {
        EXPECT_EQ(f.atMs % 3'600'000, 0);
        EXPECT_LE(f.atMs, kNow + 3 * 3'600'000);
        const auto fill = std::find_if(history->fills.begin(), history->fills.end(),
                                       [&](const Fill& x) { return x.market == f.market; });
        ASSERT_NE(fill, history->fills.end());
        // Funding starts after the fill: an hour mark at the very moment of the fill would not
        // count.
        EXPECT_GT(f.atMs, fill->atMs);
        if (f.rate.units() > 0) {
            // With a positive rate a long pays, shown as a negative amount, and a short does not.
            // A zero or negative rate is left unchecked here.
            EXPECT_EQ(f.amount.units() < 0, fill->side == Side::long_);
        }
    }
}

}  // namespace
}  // namespace tavro::execution
