/*
 * Puts the profile service behind HTTP routes, a background worker, an erase hook and a seed
 * command. The handlers check the shape of a request, such as its keys and types, then pass the
 * user id and the path ids to the service and return its JSON. Errors thrown by the service pass
 * through as they are, except in the lock and import routes, which reshape some of them. The
 * routes, the worker and the hook share the one service made by install, while the seed command
 * builds its own on the tool's store and clock.
 */
#include "strategies/profiles/profiles_area.h"

#include <ostream>

#include "app/areas.h"
#include "http/error.h"
#include "ids/prefixed_ids.h"
#include "ids/user_id.h"
#include "strategies/agent/agent_requests.h"
#include "strategies/files/strategy_files.h"
#include "strategies/profiles/profile_content.h"
#include "strategies/profiles/profile_service.h"

namespace tavro::profiles {
namespace {

using nlohmann::json;

// Six digits at most keep std::stoi within an int, so "999999" is read while "1000000" is answered
// as an unknown version instead of raising out_of_range.
int versionParam(const http::Request& req) {
    const auto text = req.param("v");
    if (text.size() > 6) throw http::HttpError(404, texts::unknownVersion);
    return std::stoi(std::string(text));
}

// Called first by the POST routes that take no input, so a stray field is refused with 422 rather
// than silently ignored.
void onlyEmpty(const http::Request& req) {
    if (!req.object().empty())
        throw http::HttpError(422, "Le corps de cette requête est un objet vide.");
}

// Returns -1 for a missing key and for a value that is not a JSON integer, which leaves the
// refusal to the service: 7 gives 7, while "7" and 7.0 both give -1.
int intField(const json& body, const char* key) {
    const auto v = body.find(key);
    if (v == body.end() || !v->is_number_integer()) return -1;
    return v->get<int>();
}

void installRoutes(app::Areas& a, ProfileService& s) {
    auto& r = a.router;
    using http::Method;
    using http::Response;
    // The routes below append to these patterns. The names in braces are the ones the handlers
    // read with param(), so renaming v, t, n or b here means changing those reads as well.
    const std::string version = "/api/profiles/{id:key}/versions/{v:integer}";
    const std::string trial = "/api/profiles/{id:key}/trials/{t:key}";
    const std::string situation = trial + "/situations/{n:integer}";
    const std::string backtest = "/api/profiles/{id:key}/backtests/{b:key}";
    const auto user = [](const http::Request& q) { return q.user().value; };
    const auto id = [](const http::Request& q) { return std::string(q.param("id")); };
    // Same six-digit limit as versionParam, but a longer number becomes -1 and goes on to the
    // service instead of being refused here.
    const auto num = [](const http::Request& q, const char* name) {
        const auto t = q.param(name);
        return t.size() > 6 ? -1 : std::stoi(std::string(t));
    };

    r.get("/api/profiles", {},
          [&](const http::Request& q) { return Response::json(s.list(user(q))); });
    r.get("/api/profiles/templates", {}, [](const http::Request&) {
        // Starts as an array so that an empty set of templates is sent as [] and not as null.
        json list = json::array();
        for (const auto& t : templates())
            list.push_back({{"id", t.id}, {"name", t.name}, {"description", t.description}});
        return Response::json({{"templates", list}, {"disclaimer", templatesDisclaimer()}});
    });
    r.post("/api/profiles", {}, [&](const http::Request& q) {
        const auto body = q.object();
        const auto t = body.find("template");
        if (t == body.end() || !t->is_string())
            throw http::HttpError(422, "Choisis un modèle de profil.",
                                  {{"template", "Modèle manquant."}});
        return Response::json(s.create(user(q), t->get<std::string>()));
    });
    // Passes any JSON value on, not just an object, so content of the wrong type is judged by the
    // service. The larger body limit of 512 KiB matches the save route, so whatever can be saved
    // can also be validated.
    r.post("/api/profiles/validate", {.maxBody = 512 * 1024},
           [&](const http::Request& q) { return Response::json(s.validate(user(q), q.json())); });
    r.post("/api/profiles/snapshot", {.maxBody = 512 * 1024}, [&](const http::Request& q) {
        const auto body = q.object();
        const auto m = body.find("market");
        // The handler reads body["content"] from a const object, where a missing key is undefined
        // behaviour, so contains must be tested before that read.
        if (m == body.end() || !m->is_string() || !body.contains("content"))
            throw http::HttpError(422, "Un contenu et un marché sont attendus.",
                                  {{"market", "Marché manquant."}});
        return Response::json(s.snapshot(body["content"], m->get<std::string>()));
    });
    r.get(version, {}, [&](const http::Request& q) {
        return Response::json(s.read(user(q), id(q), versionParam(q)));
    });
    r.add(Method::put, version, {.maxBody = 512 * 1024}, [&](const http::Request& q) {
        const auto body = q.object();
        const auto note = body.find("changeNote");
        // Both keys are required, but an empty note passes, and content may be of any JSON type at
        // this point. As in the snapshot route, contains guards the const read of body["content"]
        // below.
        if (!body.contains("content") || note == body.end() || !note->is_string())
            throw http::HttpError(422, "Un contenu et une note de version sont attendus.",
                                  {{"changeNote", "Un texte est attendu ici."}});
        return Response::json(
            s.save(user(q), id(q), versionParam(q), body["content"], note->get<std::string>()));
    });
    // The task name comes from the path and is handed over unchecked, so the service decides which
    // tasks exist.
    r.post(version + "/ai/{task:key}", {}, [&](const http::Request& q) {
        onlyEmpty(q);
        return Response::json(
            s.aiStep(user(q), id(q), versionParam(q), std::string(q.param("task"))));
    });
    r.post(version + "/lock", {}, [&](const http::Request& q) {
        onlyEmpty(q);
        try {
            return Response::json(s.lock(user(q), id(q), versionParam(q)));
        } catch (const http::HttpError& e) {
            // Only a 409 that carries issues is turned into a readiness list; a 409 without them,
            // or any other status, is rethrown unchanged for the usual error answer.
            if (e.status() != 409 || e.issues().empty()) throw;
            // The checks that fail, as the readiness list the editor shows.
            json body = http::errorBody(e.what(), e.issues());
            json failing = json::array();
            // The id is what follows the first dot of the issue's path, so "a.b" gives "b" and
            // "a.b.c" gives "b.c". Without a dot, find returns npos, adding 1 wraps to 0, and the
            // whole path is kept.
            for (const auto& i : e.issues())
                failing.push_back({{"id", i.path.substr(i.path.find('.') + 1)},
                                   {"label", i.message},
                                   {"ok", false}});
            // Added to the usual error body, so a client that only knows the message and the
            // issues still finds them.
            body["readiness"] = failing;
            return Response::json(body, 409);
        }
    });
    r.post("/api/profiles/{id:key}/versions", {}, [&](const http::Request& q) {
        onlyEmpty(q);
        return Response::json(s.newVersion(user(q), id(q)));
    });

    r.get(version + "/trials", {}, [&](const http::Request& q) {
        return Response::json(s.trials(user(q), id(q), versionParam(q)));
    });
    r.post(version + "/trials", {}, [&](const http::Request& q) {
        onlyEmpty(q);
        return Response::json(s.startTrial(user(q), id(q), versionParam(q)));
    });
    r.get(trial, {}, [&](const http::Request& q) {
        return Response::json(s.trial(user(q), id(q), std::string(q.param("t"))));
    });
    r.post(trial + "/run", {}, [&](const http::Request& q) {
        onlyEmpty(q);
        return Response::json(s.runTrial(user(q), id(q), std::string(q.param("t"))));
    });
    r.get(situation, {}, [&](const http::Request& q) {
        return Response::json(s.situation(user(q), id(q), std::string(q.param("t")), num(q, "n")));
    });
    // The whole object is the decision; its fields are not looked at here.
    r.add(Method::put, situation + "/answer", {}, [&](const http::Request& q) {
        return Response::json(
            s.answer(user(q), id(q), std::string(q.param("t")), num(q, "n"), q.object()));
    });
    r.add(Method::put, situation + "/explanation", {}, [&](const http::Request& q) {
        const auto body = q.object();
        const auto e = body.find("explanation");
        // Only the type is checked: an empty explanation goes on to the service.
        if (e == body.end() || !e->is_string())
            throw http::HttpError(422, "Une explication est attendue.",
                                  {{"explanation", "Un texte est attendu ici."}});
        return Response::json(s.explain(user(q), id(q), std::string(q.param("t")), num(q, "n"),
                                        e->get<std::string>()));
    });
    r.post(situation + "/example", {}, [&](const http::Request& q) {
        onlyEmpty(q);
        return Response::json(
            s.makeExample(user(q), id(q), std::string(q.param("t")), num(q, "n")));
    });

    r.get(version + "/backtests", {}, [&](const http::Request& q) {
        return Response::json(s.backtests(user(q), id(q), versionParam(q)));
    });
    r.post(version + "/backtests", {}, [&](const http::Request& q) {
        const auto body = q.object();
        return Response::json(s.startBacktest(user(q), id(q), versionParam(q),
                                              intField(body, "days"), intField(body, "passes")));
    });
    // Days come from the query string, and only one or two characters are read: "7" gives 7 and
    // "30" gives 30, while "365" or no value at all gives -1. Text that is not a number, such as
    // "ab", gives 0 through atoi.
    r.get(version + "/backtests/estimate", {}, [&](const http::Request& q) {
        const auto d = q.query("days").value_or("");
        int days = -1;
        if (d.size() == 1 || d.size() == 2) days = std::atoi(d.c_str());
        return Response::json(s.estimate(user(q), id(q), versionParam(q), days));
    });
    r.get(backtest, {}, [&](const http::Request& q) {
        return Response::json(s.backtest(user(q), id(q), std::string(q.param("b"))));
    });
    r.post(backtest + "/run", {}, [&](const http::Request& q) {
        onlyEmpty(q);
        return Response::json(s.resume(user(q), id(q), std::string(q.param("b"))));
    });
    // The pass is compared as text, so only "1", "2" and "3" count; "01", "4" or a missing value
    // becomes -1.
    r.get(backtest + "/decisions", {}, [&](const http::Request& q) {
        const auto p = q.query("pass").value_or("");
        return Response::json(s.decisions(user(q), id(q), std::string(q.param("b")),
                                          p == "1"   ? 1
                                          : p == "2" ? 2
                                          : p == "3" ? 3
                                                     : -1));
    });

    // The maker joins a profile, as the text its AI read, to the strategy's next message.
    r.post(
        "/api/rules/strategies/{id:strategy}/agent/import-profile", {.maxBody = 4096},
        [&s, &store = a.store, &clock = a.clock](const http::Request& q) {
            const auto wanted = agent::profileImport(q.object());
            const auto strategy = std::string(q.param("id"));
            ProfileService::Export exported;
            try {
                // The export comes before addFile, so a profile that cannot be read leaves the
                // strategy's files untouched.
                exported = s.exportText(q.user().value, wanted.profileId, wanted.version);
            } catch (const http::HttpError& e) {
                // This route can miss either a profile or a strategy, so a 404 from the export is
                // given the profile's own text; the strategy's comes from the switch below.
                if (e.status() == 404) throw http::HttpError(404, texts::unknownProfile);
                throw;
            }
            // A profile named "Tendance" in version 2 becomes "Ancien profil - Tendance (v2).txt".
            // The refusals below quote this name too.
            const auto name = "Ancien profil - " + exported.name + " (v" +
                              std::to_string(wanted.version) + ").txt";
            const auto added =
                rules::addFile(store, q.user().value, strategy, name, exported.text, clock.nowMs());
            switch (added.outcome) {
                case rules::AddFile::added:
                    // The file is dereferenced only for this outcome.
                    return Response::json(rules::fileJson(*added.file));
                case rules::AddFile::unknownStrategy:
                    throw http::HttpError(404, ids::texts::unknownStrategy);
                case rules::AddFile::totalExceeded:
                    throw http::HttpError(
                        413,
                        name + " : les fichiers de cette stratégie dépasseraient 50 Mo au total.");
                // Every other outcome of addFile ends here as a 413, including one added to the
                // enum later, so a new outcome that means something else needs its own case.
                default:
                    throw http::HttpError(413, name + " : ce profil ne se joint pas en texte.");
            }
        });
}

void installSeed(app::Areas& a) {
    a.tools.add(
        {"seed", "profiles"},
        "seed profiles --user ID  adds an old profile (v0) with validated rules, one locked "
        "version and a draft",
        [](app::ToolContext& ctx) {
            std::string error;
            // Bad arguments and a malformed user id both return 2, while a backtest that does not
            // finish returns 1, so a script can tell them apart.
            if (!ctx.args.parse({"--user"}, error)) {
                ctx.err << "tavro-engine: " << error << "\n";
                return 2;
            }
            const auto user = ids::UserId::parse(ctx.args.value("--user").value_or(""));
            if (!user) {
                ctx.err << "tavro-engine: --user needs a user id (a lower-case UUID)\n";
                return 2;
            }
            ProfileService tool(ctx.store, ctx.clock);
            // The content created from the template is the base: fields not overwritten below keep
            // the template's values.
            auto d = tool.create(user->value, "trend");
            const auto id = d["profile"]["profileId"].get<std::string>();
            auto content = d["profile"]["content"];
            content["guide"]["summary"] =
                "J'achète quand le prix repasse au-dessus de sa moyenne exponentielle 50. "
                "Stop sous le dernier creux, objectif à deux fois le risque. Je sors si le RSI 14 "
                "dépasse 75.";
            content["frame"]["intervals"] = {"1h"};
            // The same average of 50 and RSI of 14, on the same 1h interval, as the summary and
            // the rules speak of; change them together.
            content["guide"]["indicators"] = {
                {{"kind", "ema"}, {"interval", "1h"}, {"period", 50}},
                {{"kind", "rsi"}, {"interval", "1h"}, {"period", 14}}};
            // R1 is a validated entry rule, the kind the AI step for triggers asks for, and R2 a
            // validated exit.
            content["guide"]["rules"] = {
                {{"id", "R1"},
                 {"kind", "entry_long"},
                 {"text",
                  "J'achète quand le prix repasse au-dessus de sa moyenne exponentielle 50."},
                 {"status", "validated"},
                 {"origin", "trader"},
                 {"replaces", nullptr},
                 {"source", ""}},
                {{"id", "R2"},
                 {"kind", "exit"},
                 {"text", "Je sors si le RSI 14 dépasse 75."},
                 {"status", "validated"},
                 {"origin", "trader"},
                 {"replaces", nullptr},
                 {"source", ""}}};
            tool.save(user->value, id, 1, content, "");
            // Backtested over a day, locked, then a draft of version 2 with a wider stop.
            const auto b = tool.startBacktest(user->value, id, 1, 1, 1);
            // The tool starts no worker, so it drives the backtest itself, up to 1000 decisions a
            // call, until step finds none left.
            while (tool.step(1000)) {
            }
            // step returning false only says that no decision is left to take, so the status is
            // read back before the version is locked.
            if (tool.backtest(user->value, id, b["backtestId"].get<std::string>())["status"] !=
                "done") {
                ctx.err << "tavro-engine: the seeded profile's backtest did not finish\n";
                return 1;
            }
            tool.lock(user->value, id, 1);
            tool.newVersion(user->value, id);
            // The local copy still holds version 1's content, so version 2 differs from it only by
            // this added sentence.
            content["guide"]["summary"] =
                content["guide"]["summary"].get<std::string>() + " Stop plus large.";
            tool.save(user->value, id, 2, content, "Stop plus large");
            // The profile id is the only thing written to standard output and errors go to err, so
            // a script can capture it.
            ctx.out << id << "\n";
            return 0;
        });
}

}  // namespace

void install(app::Areas& areas) {
    // The routes, the worker and the hook keep references to this service, so it must live as long
    // as they do.
    auto& service = areas.own<ProfileService>(areas.store, areas.clock);
    installRoutes(areas, service);
    installSeed(areas);
    // recover runs before work, on the same thread, so backtests left by another process are
    // settled before this worker takes its first decision.
    areas.workers.push_back([&service](std::stop_token stop) {
        service.recover();
        service.work(stop);
    });
    // Without this hook, a user's old profiles would outlast the erased account.
    areas.userErased.push_back([&service](const std::string& user) { service.eraseUser(user); });
}

}  // namespace tavro::profiles
