/*
 * Registers three tools on top of the auth service: one creates a user, one reads back a mailed
 * code, one erases the accounts due for it. Results go to `ctx.out` and complaints to `ctx.err`,
 * with 0 for success, 2 for unusable arguments and 1 for a request that fails. The handlers keep a
 * reference to the service, so it must outlive the registered tools.
 */
#include "auth/auth_tools.h"

#include <ostream>

#include "app/areas.h"
#include "auth/auth_error.h"
#include "auth/auth_service.h"
#include "ids/email_address.h"

namespace tavro::auth {

void installTools(app::Areas& a, AuthService& s) {
    a.tools.add(
        {"user", "create"},
        "user create --email E [--password P]   creates a confirmed user, prints its id",
        [&s](app::ToolContext& ctx) {
            std::string error;
            // When parsing succeeds but the address is missing, `error` has no text of its own and
            // the fixed message is printed instead.
            if (!ctx.args.parse({"--email", "--password"}, error) || !ctx.args.value("--email")) {
                ctx.err << (error.empty() ? "--email is required" : error) << "\n";
                return 2;
            }
            try {
                const UserRow u =
                    s.createUser(*ctx.args.value("--email"), ctx.args.value("--password"));
                ctx.out << u.id << "\n";
                return 0;
            } catch (const AuthError& e) {
                ctx.err << "user create: " << e.code << ": " << e.what() << "\n";
                return 1;
            }
        });
    a.tools.add({"mailbox", "code"},
                "mailbox code --email E   prints the latest unexpired code sent to E",
                [&s](app::ToolContext& ctx) {
                    std::string error;
                    if (!ctx.args.parse({"--email"}, error) || !ctx.args.value("--email")) {
                        ctx.err << (error.empty() ? "--email is required" : error) << "\n";
                        return 2;
                    }
                    const std::string email = ids::normaliseEmail(*ctx.args.value("--email"));
                    // An address that normalises to nothing skips the lookup and gets the same
                    // answer as an address without a code.
                    const auto code =
                        email.empty() ? std::nullopt : s.mailbox().latestCode(email, s.nowMs());
                    if (!code) {
                        ctx.err << "mailbox code: no unexpired code for this address\n";
                        return 1;
                    }
                    ctx.out << *code << "\n";
                    return 0;
                });
    a.tools.add({"auth", "sweep"},
                "auth sweep   erases the accounts whose deletion delay has run out",
                [&s](app::ToolContext& ctx) {
                    ctx.out << s.eraseDue() << "\n";
                    return 0;
                });
}

}  // namespace tavro::auth
