/*
 * Lets a signed-in account claim or release this computer over HTTP, and wires two hooks into the
 * shared areas: the owner lookup and the clean-up after an account is erased. Both routes collect
 * field issues first and answer 422 if there are some, then check the caller, and only then touch
 * the owner store. The store decides who owns the computer; the handlers turn its outcome into an
 * answer.
 */
#include "account/account_area.h"

#include "account/owner_store.h"
#include "app/areas.h"
#include "http/error.h"
#include "ids/email_address.h"

namespace tavro::account {

namespace {

nlohmann::json ownerRecord(const Owner& o) {
    return {{"userId", o.userId.value}, {"email", o.email}, {"claimedAt", o.claimedAt}};
}

// Records an issue instead of throwing, so one answer can list several bad fields. The empty id
// returned on failure is a filler: look at `issues` before using it.
ids::UserId readUserId(const nlohmann::json& body, std::vector<http::Issue>& issues) {
    const auto it = body.find("userId");
    if (it == body.end() || !it->is_string()) {
        issues.push_back({"userId", "Identifiant du compte manquant."});
        return {};
    }
    auto id = ids::UserId::parse(it->get<std::string>());
    if (!id) issues.push_back({"userId", "Identifiant du compte invalide."});
    return id.value_or(ids::UserId{});
}

std::string readEmail(const nlohmann::json& body, std::vector<http::Issue>& issues) {
    const auto it = body.find("email");
    if (it == body.end() || !it->is_string()) {
        issues.push_back({"email", "Adresse e-mail manquante."});
        return {};
    }
    // An empty result is taken as a refused address, so an empty e-mail never passes without an
    // issue.
    auto email = ids::normaliseEmail(it->get<std::string>());
    if (email.empty()) issues.push_back({"email", "Adresse e-mail invalide."});
    return email;
}

// A token-bearing caller may only act for its own account.
void checkCaller(const http::Request& req, const ids::UserId& userId) {
    if (req.identity().mode == http::IdentityMode::service && !(req.identity().user == userId))
        throw http::HttpError(403, "Ce compte n'est pas celui de ta session.");
}

}  // namespace

void install(app::Areas& areas) {
    // The lambdas below keep `store` and `clock` by reference, so both must outlive the router and
    // the hooks.
    auto& store = areas.store;
    const auto& clock = areas.clock;
    areas.owner = [&store]() -> std::optional<ids::UserId> {
        auto o = readOwner(store);
        if (!o) return std::nullopt;
        return o->userId;
    };

    // An erased account no longer owns the computer: the next account to claim it may.
    areas.userErased.push_back([&store](const std::string& userId) {
        // An id that does not parse is ignored, and release deletes nothing unless the id is the
        // owner's.
        if (const auto id = ids::UserId::parse(userId)) release(store, *id);
    });

    const http::RouteOptions options{.access = http::Access::signedIn, .maxBody = 4096};
    areas.router.post("/api/account/claim", options, [&store, &clock](const http::Request& req) {
        const auto body = req.object();
        std::vector<http::Issue> issues;
        const auto userId = readUserId(body, issues);
        const auto email = readEmail(body, issues);
        if (!issues.empty())
            throw http::HttpError(422, "La demande de poste est incomplète.", issues);
        checkCaller(req, userId);
        const auto outcome = claim(store, userId, email, clock.nowMs());
        // The outcome names the owner after the call, so comparing ids is enough: the owner
        // claiming again gets a normal answer with `first` false, another account gets 409.
        if (!(outcome.owner.userId == userId)) {
            auto answer = http::errorBody("Ce poste appartient déjà à un autre compte.");
            answer["ownerEmail"] = outcome.owner.email;
            return http::Response::json(answer, 409);
        }
        return http::Response::json(
            {{"first", outcome.first}, {"owner", ownerRecord(outcome.owner)}});
    });

    areas.router.post("/api/account/release", options, [&store](const http::Request& req) {
        const auto body = req.object();
        std::vector<http::Issue> issues;
        const auto userId = readUserId(body, issues);
        if (!issues.empty())
            throw http::HttpError(422, "La demande de libération est incomplète.", issues);
        checkCaller(req, userId);
        // Releasing a computer one does not own is no error: the answer is a normal one with
        // `released` false.
        return http::Response::json({{"released", release(store, userId)}});
    });
}

}  // namespace tavro::account
