/*
 * Takes the program from its arguments to an exit code. Options are parsed first, and a command
 * other than serving is put to the catalogue, which may settle it before the data folder is
 * touched. Then come the folder, the store, the clock and the areas built on them, and the run
 * ends in either the HTTPS server or one tool. Trouble with the folder, the store, the certificate
 * or the port has an exit code of its own.
 */
#include "app/engine.h"

#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <iostream>
#include <thread>

#include "app/areas.h"
#include "app/data_dir.h"
#include "app/options.h"
#include "app/tool_catalogue.h"
#include "app/tools.h"
#include "http/dispatcher.h"
#include "http/server.h"
#include "log/log.h"
#include "store/store.h"
#include "tls/certificate.h"

namespace tavro::app {

namespace {

// Blocks until the server stops. Certificate and port are settled before any thread starts, so
// both early returns leave nothing to join.
int serve(const Options& options, Areas& areas) {
    const auto started = std::chrono::steady_clock::now();
    tls::CertificateFiles certificate;
    try {
        certificate = tls::ensureCertificate(options.dataDir);
    } catch (const std::exception& e) {
        std::cerr << "tavro-engine: " << e.what() << "\n";
        return exitTls;
    }
    http::Dispatcher dispatcher(areas.router, options.port);
    dispatcher.setTokenVerifier(areas.tokenVerifier);
    dispatcher.setOwnerLookup(areas.owner);
    http::ServerSettings settings;
    settings.certFile = certificate.cert.string();
    settings.keyFile = certificate.key.string();
    settings.port = options.port;
    http::Server server(dispatcher, settings);
    if (!server.bind()) {
        std::cerr << "tavro-engine: cannot listen on 127.0.0.1:" << options.port
                  << " (another program may use this port)\n";
        return exitListen;
    }

    // SIGINT and SIGTERM stop the server cleanly; the mask is set before any worker starts.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Threads inherit the mask of the one that starts them, so the signals stay pending for
    // sigwait instead of ending the process by their default action.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // The thread refers to stopSignals and server on this stack, so it has to be joined before
    // serve returns.
    std::thread waiter([&] {
        int sig = 0;
        sigwait(&stopSignals, &sig);
        log::info("stopping (signal " + std::to_string(sig) + ")");
        server.stop();
    });

    const auto ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
            .count();
    log::info("listening on https://localhost:" + std::to_string(server.port()) + " (data " +
              options.dataDir.string() + ", ready in " + std::to_string(static_cast<int>(ms)) +
              " ms)");
    std::vector<std::jthread> workers;
    for (const auto& work : areas.workers) workers.emplace_back(work);
    server.run();
    // Every worker is asked to stop before clear() joins them one by one, so they wind down side
    // by side and not in turn.
    for (auto& w : workers) w.request_stop();
    workers.clear();
    // When run() returns without a signal, the waiter is still in sigwait and join() would hang;
    // this SIGTERM wakes it. After a real signal the handle is still valid, since the thread has
    // not been joined yet.
    pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
    return exitOk;
}

// A tool known to fit its arguments (the catalogue answered the others).
int runTool(const Options& options, Areas& areas) {
    const auto found = areas.tools.find(options.command);
    if (!found.tool) return exitUsage;
    // The arguments start after the tool's own words: for `user create --email E`, found.words is
    // 2 and ToolArgs gets `--email E`.
    ToolContext ctx{
        options,
        areas.store,
        areas.clock,
        ToolArgs({options.command.begin() + static_cast<long>(found.words), options.command.end()}),
        std::cout,
        std::cerr};
    try {
        return (*found.tool)(ctx);
    } catch (const std::exception& e) {
        std::cerr << "tavro-engine: " << e.what() << "\n";
        return exitFailed;
    }
}

}  // namespace

int runEngine(const std::vector<std::string>& args) {
    const auto parsed = parseOptions(args);
    if (!parsed.options) {
        if (parsed.error == "help") {
            std::cout << usage();
            return exitOk;
        }
        std::cerr << "tavro-engine: " << parsed.error << "\n" << usage();
        return exitUsage;
    }
    const Options& options = *parsed.options;
    log::setLevel(options.logLevel);
    // `serve` followed by another word is not serving; it goes the way of a tool command.
    const bool serving =
        options.command.empty() || (options.command.size() == 1 && options.command[0] == "serve");
    if (!serving) {
        try {
            if (const auto answered = answerFromCatalogue(options, std::cout, std::cerr))
                return *answered;
        } catch (const std::exception& e) {
            std::cerr << "tavro-engine: " << e.what() << "\n";
            return exitFailed;
        }
    }

    if (const auto problem = prepareDataDir(options.dataDir); !problem.empty()) {
        std::cerr << "tavro-engine: the data folder " << options.dataDir.string() << " " << problem
                  << "\n";
        return exitDataDir;
    }
    std::unique_ptr<store::Store> store;
    try {
        store = std::make_unique<store::Store>(options.dataDir / "tavro.db");
    } catch (const std::exception& e) {
        std::cerr << "tavro-engine: " << e.what() << "\n";
        return exitStore;
    }
    const clock::ScaledClock clock =
        options.clockStart ? clock::ScaledClock(*options.clockStart, options.clockSpeed)
                           : clock::ScaledClock(clock::systemNowMs(), options.clockSpeed);
    http::Router router;
    ToolRegistry tools;
    // The store, clock, router and tools are declared before the areas, so they are destroyed
    // after them.
    Areas areas{options, *store, clock, router, tools, {}, {}, {}, {}};
    installAreas(areas);
    return serving ? serve(options, areas) : runTool(options, areas);
}

}  // namespace tavro::app
