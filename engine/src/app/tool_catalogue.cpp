/*
 * Settles tool commands that need no user data, by plugging the areas into a throwaway store and
 * reading the registry they fill. An exit code comes back when the answer has been printed,
 * nothing when the command fits a tool and is to be run on the real folder.
 */
#include "app/tool_catalogue.h"

#include <ostream>

#include "app/areas.h"
#include "app/data_dir.h"
#include "app/engine.h"
#include "app/options.h"
#include "app/tools.h"
#include "log/log.h"
#include "store/store.h"

namespace tavro::app {

std::optional<int> answerFromCatalogue(const Options& options, std::ostream& out,
                                       std::ostream& err) {
    ScratchDataDir scratch;
    Options scratchOptions = options;
    scratchOptions.dataDir = scratch.path();
    // What the areas say as they plug in is about the scratch folder, not the user's.
    log::setLevel(log::Level::error);
    std::optional<int> answer;
    {
        // The inner block closes the store while logging is still quiet and before scratch removes
        // the folder beneath it.
        store::Store store(scratch.path() / "tavro.db");
        const clock::ManualClock clock{0};
        http::Router router;
        ToolRegistry tools;
        Areas areas{scratchOptions, store, clock, router, tools, {}, {}, {}, {}};
        installAreas(areas);
        const auto& command = options.command;
        if (command.size() == 1 && command[0] == "tools") {
            out << tools.list();
            answer = exitOk;
        } else if (!tools.find(command).tool) {
            // command[0] needs a command of at least one word; runEngine counts an empty one as
            // serving and does not come here.
            err << "tavro-engine: unknown command '" << command[0] << "'\n"
                << usage() << "tools:\n"
                << tools.list();
            answer = exitUsage;
        } else if (const auto problem = tools.usageError(command); !problem.empty()) {
            err << "tavro-engine: " << problem << "\n";
            answer = exitUsage;
        }
    }
    log::setLevel(options.logLevel);
    return answer;
}

}  // namespace tavro::app
