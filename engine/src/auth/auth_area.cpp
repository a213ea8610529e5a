/*
 * Connects the account service to the engine: its HTTP routes, the bearer check used by other
 * areas, the erasure hooks and a background sweep. install builds the one AuthService, and the
 * route handlers keep a reference to it. Handlers do little themselves: they check the publishable
 * key where one is expected, resolve the bearer to a caller, and pass the body on. Refusals travel
 * as AuthError, and each family of routes turns them into the answer shape its own client expects.
 * Avatar pictures are the exception, with their upload, signing and removal rules written out
 * here.
 */
#include "auth/auth_area.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "app/areas.h"
#include "auth/auth_error.h"
#include "auth/auth_service.h"
#include "auth/auth_tools.h"
#include "auth/avatar_storage.h"
#include "auth/body_fields.h"
#include "auth/iso_time.h"
#include "auth/provider_page.h"
#include "auth/signing_secret.h"
#include "log/log.h"

#ifndef TAVRO_PUBLISHABLE_KEY
// Used when the build does not define the macro; install copies the value into the service's
// options.
#define TAVRO_PUBLISHABLE_KEY ""
#endif

namespace tavro::auth {

using http::Access;
using http::Method;
using http::Request;
using http::Response;
using http::RouteOptions;
using nlohmann::json;

namespace {

constexpr const char* apiVersion = "2024-01-01";
// sendCode, verifyCode and the token grants all receive this same value, so the service cannot
// tell callers apart by it.
constexpr const char* client = "loopback";  // every caller is on this computer

Response authJson(const json& value, int status = 200) {
    return Response::json(value, status).header("X-Supabase-Api-Version", apiVersion);
}

Response authFailure(const AuthError& e) {
    auto r = authJson(e.body(), e.status);
    // The wait is never announced as less than one second: a retryAfterSeconds of 0 is sent as 1.
    if (e.status == 429)
        r.header("Retry-After", std::to_string(e.retryAfterSeconds > 0 ? e.retryAfterSeconds : 1));
    return r;
}

// Throws instead of answering, so the same check serves the auth, RPC, function and storage
// routes, which each word the refusal differently.
void requireApiKey(AuthService& s, const Request& req) {
    if (!s.apiKeyAccepted(req.header("apikey")))
        throw AuthError(401, "no_api_key",
                        "Invalid API key: the project's publishable key is expected in apikey");
}

// Wraps an auth route: checks the publishable key, turns refusals into the service's error shape.
http::Handler authRoute(AuthService& s, std::function<Response(const Request&)> f,
                        bool needsKey = true) {
    // The handler outlives this call, so f is moved into it while the service is held by reference
    // and must live as long as the router uses it.
    return [&s, f = std::move(f), needsKey](const Request& req) {
        try {
            if (needsKey) requireApiKey(s, req);
            return f(req);
        } catch (const AuthError& e) {
            // Only AuthError is translated; other exceptions go on to whoever called the handler.
            return authFailure(e);
        }
    };
}

// An absent body reads as an empty object, so a route can complain of the field it lacks: signing
// a picture with no body answers that expiresIn is required.
json bodyObject(const Request& req) {
    if (req.body().empty()) return json::object();
    return req.object();
}

// The edge function's own shape: `error` is shown to the person as it stands, so it is French.
Response functionFailure(const AuthError& e) {
    // Tested before the status, because a 401 or 403 carrying this code would otherwise be
    // reported as a closed session.
    if (e.code == "proof_needed")
        return Response::json({{"code", e.code}, {"error", e.what()}}, e.status);
    // A refused key or bearer, whether 401 or 403, ends up as one 401 with a message the person
    // can act on.
    if (e.status == 401 || e.status == 403)
        return Response::json(
            {{"code", "session_refused"}, {"error", "Ta session s'est fermée : reconnecte-toi."}},
            401);
    return Response::json({{"code", e.code}, {"error", e.what()}}, e.status);
}

// 302 for the authorisation request; 303 after the page's forms, so the return is a plain GET.
Response redirect(const std::string& to, int status = 302) {
    return Response::raw("", "text/plain; charset=utf-8", status).header("Location", to);
}

// The policy blocks scripts, images and framing but lets inline styles through. The page's forms
// can still post, because form-action does not fall back to default-src.
Response page(const std::string& html, int status = 200) {
    return Response::raw(html, "text/html; charset=utf-8", status)
        .header("Content-Security-Policy",
                "default-src 'none'; style-src 'unsafe-inline'; frame-ancestors 'none'")
        .header("X-Frame-Options", "DENY")
        // Not no-referrer: browsers would then post the page's own forms with `Origin: null`,
        // which the origin policy refuses. Same-origin still keeps the address from other sites.
        .header("Referrer-Policy", "same-origin");
}

// The status is given twice: as text in the body, where the storage client looks for it, and as
// the HTTP status.
Response storageFailure(int status, const std::string& error, const std::string& message) {
    return Response::json(
        {{"statusCode", std::to_string(status)}, {"error", error}, {"message", message}}, status);
}

// The key of a picture within the avatars bucket. Signing and checking both prefix it with the
// bucket name, so the two must go on building it the same way.
std::string avatarPath(const Request& req) {
    return std::string(req.param("userId")) + "/avatar.jpg";
}

// cacheControl is the sender's raw text here; the upload handler checks it before it is stored.
struct Upload {
    std::string content;
    std::string cacheControl;
};

// The picture of an upload: the multipart part the client library sends, or the raw body.
Upload uploaded(const Request& req) {
    const auto type = req.header("Content-Type").value_or("");
    // Compared by prefix because a multipart type is followed by its boundary parameter.
    if (type.starts_with("multipart/form-data"))
        return Upload{req.uploadedFile().value_or(""), req.formField("cacheControl").value_or("")};
    std::string cache = req.header("cache-control").value_or("");
    // Drops the eight characters of the prefix, so max-age=600 leaves 600. Other directives stay
    // as they are and are replaced by the default in the upload handler.
    if (cache.starts_with("max-age=")) cache = cache.substr(8);
    return Upload{std::string(req.body()), cache};
}

void installRoutes(app::Areas& a, AuthService& s) {
    auto& r = a.router;
    const RouteOptions open{.access = Access::open};
    // For routes whose address or body carries codes, passwords, refresh tokens or flow
    // identifiers; their bodies are limited to 64 KiB.
    const RouteOptions secret{.access = Access::open, .maxBody = 64 * 1024, .sensitive = true};
    r.reserve("/auth/v1/");
    r.reserve("/rest/v1/");
    r.reserve("/functions/v1/");
    r.reserve("/storage/v1/");

    r.get("/auth/v1/settings", open,
          authRoute(s, [&s](const Request&) { return authJson(s.settings()); }));
    r.get("/auth/v1/health", open,
          authRoute(
              s,
              [](const Request&) {
                  return authJson({{"name", "tavro-auth-stand-in"},
                                   {"description", "Service des comptes simulé du moteur local"}});
              },
              false));

    // Success is an empty object, so the answer itself says nothing about the account behind the
    // address.
    r.post("/auth/v1/otp", open, authRoute(s, [&s](const Request& req) {
               s.sendCode(bodyObject(req), client);
               return authJson(json::object());
           }));
    r.post("/auth/v1/verify", secret, authRoute(s, [&s](const Request& req) {
               return authJson(s.verifyCode(bodyObject(req), client));
           }));
    r.post("/auth/v1/token", secret, authRoute(s, [&s](const Request& req) {
               // The kind of grant comes from the query while its data comes from the body. A
               // missing kind falls through to the 400 below, like an unknown one.
               const std::string grant = req.query("grant_type").value_or("");
               const json body = bodyObject(req);
               if (grant == "password") return authJson(s.passwordSignIn(body, client));
               if (grant == "refresh_token") return authJson(s.refresh(body, client));
               if (grant == "pkce") return authJson(s.exchangeCode(body, client));
               throw AuthError(400, "unsupported_grant_type", "unsupported_grant_type");
           }));
    r.get("/auth/v1/user", open, authRoute(s, [&s](const Request& req) {
              return authJson(s.userRecord(s.caller(req.bearer()).user));
          }));
    r.add(Method::put, "/auth/v1/user", secret, authRoute(s, [&s](const Request& req) {
              return authJson(s.updateUser(s.caller(req.bearer()), bodyObject(req)));
          }));
    r.get("/auth/v1/reauthenticate", open, authRoute(s, [&s](const Request& req) {
              s.reauthenticate(s.caller(req.bearer()));
              return authJson(json::object());
          }));
    r.post("/auth/v1/logout", open, authRoute(s, [&s](const Request& req) {
               // Without a scope the sign-out is global, so a client that means only this session
               // has to say so.
               s.signOut(s.caller(req.bearer()), req.query("scope").value_or("global"));
               // A 204 has no body, so authJson cannot be used and the version header is added by
               // hand.
               return Response::raw("", "text/plain", 204)
                   .header("X-Supabase-Api-Version", apiVersion);
           }));

    // Browser navigations: no publishable key is sent, and answers are pages or redirects.
    r.get("/auth/v1/authorize", secret,
          authRoute(
              s,
              [&s](const Request& req) {
                  const std::string provider = req.query("provider").value_or("");
                  // Kept optional so that the service can tell a missing return address from an
                  // empty one; the catch below also needs to know whether there is somewhere to go
                  // back to.
                  const auto to = req.query("redirect_to");
                  try {
                      const std::string flow =
                          s.authorize(provider, to, req.query("code_challenge"),
                                      req.query("code_challenge_method"));
                      return redirect("/auth/v1/provider/consent?flow=" + flow);
                  } catch (const AuthError& e) {
                      // A switched-off provider goes back to the (allowed) return address with the
                      // reason.
                      if (e.code == "provider_disabled" && to)
                          return redirect(*to + (to->find('?') == std::string::npos ? "?" : "&") +
                                          "error=access_denied&error_code=provider_disabled&error_"
                                          "description=Unsupported+provider");
                      // Other refusals, and a disabled provider with no return address, go to
                      // authRoute and come out as JSON.
                      throw;
                  }
              },
              false));
    r.get("/auth/v1/provider/consent", secret,
          authRoute(
              s,
              [&s](const Request& req) {
                  const std::string flowId = req.query("flow").value_or("");
                  // The flow is looked up on each display, so an old tab or a reloaded page gets
                  // the 404 page instead of a form that can no longer succeed.
                  const auto flow = s.pendingFlow(flowId);
                  if (!flow)
                      return page(
                          "<!doctype html><html lang=\"fr\"><meta "
                          "charset=\"utf-8\"><title>Connexion expirée</title>"
                          "<p>Cette demande de connexion a expiré ou a déjà servi : recommence "
                          "depuis Tavro.</p></html>",
                          404);
                  return page(
                      providerPage(flow->provider, flow->id, s.knownAccounts(flow->provider), ""));
              },
              false));
    r.post("/auth/v1/provider/consent", secret,
           authRoute(
               s,
               [&s](const Request& req) {
                   const std::string flowId = req.query("flow").value_or("");
                   try {
                       // On success the service gives the address to return to, and the 303 makes
                       // the browser fetch it with GET instead of repeating the form post.
                       return redirect(s.consent(flowId, req.query("email").value_or(""),
                                                 req.query("name").value_or("")),
                                       303);
                   } catch (const AuthError& e) {
                       // Handled before the lookup below, since a used flow deserves its own
                       // explanation and not the form again.
                       if (e.code == "flow_state_already_used")
                           return page(
                               "<!doctype html><html lang=\"fr\"><meta "
                               "charset=\"utf-8\"><title>Connexion déjà accordée</title>"
                               "<p>Cette demande de connexion a déjà été accordée à un autre "
                               "compte : recommence depuis Tavro.</p></html>",
                               409);
                       // Looked up again after the failure: the form can be shown a second time
                       // only if the flow is still pending. Just an invalid e-mail address is
                       // worth another try; the rest is rethrown to authRoute.
                       const auto flow = s.pendingFlow(flowId);
                       if (!flow || e.code != "email_address_invalid") throw;
                       return page(
                           providerPage(flow->provider, flow->id, s.knownAccounts(flow->provider),
                                        "Cette adresse e-mail n'est pas valable."),
                           400);
                   }
               },
               false));
    r.post("/auth/v1/provider/refuse", secret,
           authRoute(
               s,
               [&s](const Request& req) {
                   return redirect(s.refuse(req.query("flow").value_or("")), 303);
               },
               false));

    // Not wrapped in authRoute, because database clients expect the PostgREST error shape.
    // Whatever AuthError is raised, a wrong key included, becomes the same 401 body.
    r.post("/rest/v1/rpc/account_deletion_check", open, [&s](const Request& req) {
        try {
            requireApiKey(s, req);
            return Response::json(s.deletionCheck(s.caller(req.bearer())));
        } catch (const AuthError&) {
            return Response::json({{"code", "PGRST301"},
                                   {"message", "JWT required"},
                                   {"details", nullptr},
                                   {"hint", nullptr}},
                                  401);
        }
    });
    // Uses the edge function's error shape, so this route also does its own key check and catch.
    r.post("/functions/v1/account-deletion", open, [&s](const Request& req) {
        try {
            requireApiKey(s, req);
            return Response::json(s.deletionAction(s.caller(req.bearer()), bodyObject(req)));
        } catch (const AuthError& e) {
            return functionFailure(e);
        }
    });

    // The avatars bucket: a user reaches only their own folder.
    const auto owner = [&s](const Request& req) {
        // The order decides the answer: key first, then bearer, then folder. The caller is
        // returned so that the upload can record whose picture it is.
        requireApiKey(s, req);
        Caller c = s.caller(req.bearer());
        if (c.user.id != req.param("userId")) throw AuthError(403, "forbidden", "not your folder");
        return c;
    };
    // The storage counterpart of authRoute. It does not check the key, so the handlers it wraps
    // must do so, directly or through owner. A 401 is turned into a 403 here, while statuses such
    // as 400 are kept.
    const auto storageRoute = [](std::function<Response(const Request&)> f) {
        return [f = std::move(f)](const Request& req) {
            try {
                return f(req);
            } catch (const AuthError& e) {
                if (e.status == 401 || e.status == 403)
                    return storageFailure(403, "Unauthorized", e.what());
                return storageFailure(e.status, "invalid_request", e.what());
            }
        };
    };
    r.post("/storage/v1/object/sign/avatars/{userId:uuid}/avatar.jpg", open,
           storageRoute([&s, owner](const Request& req) {
               // Called for its checks alone; the returned caller is not needed.
               owner(req);
               const std::string path = avatarPath(req);
               // No link is signed for a picture that does not exist, so the client learns of it
               // now and not when the link is opened.
               if (!s.records().object("avatars", path))
                   return storageFailure(404, "not_found", "Object not found");
               const json body = bodyObject(req);
               const auto seconds = integerField(body, "expiresIn");
               if (!seconds)
                   throw AuthError(400, "validation_failed",
                                   "Le champ « expiresIn » est obligatoire.");
               // Both bounds are included: one second up to 7 * 86,400 = 604,800 seconds.
               if (*seconds < 1 || *seconds > 7 * 86400)
                   throw AuthError(400, "validation_failed",
                                   "Le champ « expiresIn » doit être compris entre 1 et 604800 "
                                   "secondes.");
               // The expiry is an absolute time in seconds: with the clock at 1,000,000 ms and
               // expiresIn at 60, it is 1,060. The token covers the bucket and path, and the GET
               // route must pass the same string to check it.
               const std::string token =
                   signObjectToken(s.objectKey(), "avatars/" + path, s.nowMs() / 1000 + *seconds);
               // The address leaves out the /storage/v1 prefix under which the GET route is
               // registered; the client has to add it.
               return Response::json(
                   {{"signedURL", "/object/sign/avatars/" + path + "?token=" + token}});
           }));
    // Takes no key and no bearer, because an image element in a page cannot send those headers;
    // the token in the query is the whole proof.
    r.get("/storage/v1/object/sign/avatars/{userId:uuid}/avatar.jpg",
          RouteOptions{.access = Access::open, .sensitive = true}, [&s](const Request& req) {
              const std::string path = avatarPath(req);
              // Checked before the lookup, so a wrong or expired token gets the same 400 whether
              // or not a picture is stored.
              if (!objectTokenValid(s.objectKey(), "avatars/" + path,
                                    req.query("token").value_or(""), s.nowMs() / 1000))
                  return storageFailure(400, "InvalidSignature",
                                        "The signature is invalid or has expired");
              const auto object = s.records().object("avatars", path);
              if (!object) return storageFailure(404, "not_found", "Object not found");
              // The type served is the one recognised from the bytes at upload, and the cache
              // lifetime holds digits only, as the upload handler ensured.
              return Response::raw(object->content, object->contentType)
                  .header("Cache-Control", "private, max-age=" + object->cacheControl);
          });
    // Shared by POST and PUT, which differ only in whether an existing picture may be replaced.
    const auto upload = [&s, owner](const Request& req) {
        const Caller c = owner(req);
        const Upload up = uploaded(req);
        const std::string& bytes = up.content;
        if (bytes.empty()) return storageFailure(400, "invalid_request", "Empty upload");
        // Applies to the picture alone. The route's body limit is 64 KiB higher to leave room for
        // the multipart wrapping, so a picture slightly too large still gets this explicit 413.
        if (bytes.size() > avatarMaxBytes)
            return storageFailure(413, "Payload too large",
                                  "The object exceeded the maximum allowed size");
        // Judged from the content, not from the type the sender declares, and the result is what
        // gets stored.
        const auto type = sniffImageType(bytes);
        if (!type)
            return storageFailure(415, "invalid_mime_type",
                                  "Only JPEG, PNG or WebP pictures are accepted");
        const std::string path = avatarPath(req);
        // PUT always replaces; POST does so only when x-upsert is exactly true, and otherwise
        // answers 409 if a picture exists.
        const bool upsert =
            req.header("x-upsert").value_or("false") == "true" || req.method() == Method::put;
        if (!upsert && s.records().object("avatars", path))
            return storageFailure(409, "Duplicate", "The resource already exists");
        std::string cache = up.cacheControl;
        // Only one to nine digits are kept, as the text later goes into a response header:
        // 31536000 stays, while no-cache or an empty value becomes 3600.
        if (cache.empty() || cache.size() > 9 ||
            cache.find_first_not_of("0123456789") != std::string::npos)
            cache = "3600";
        s.records().putObject("avatars", path,
                              StoredObject{c.user.id, *type, cache, bytes, s.nowMs()});
        return Response::json({{"Id", path}, {"Key", "avatars/" + path}});
    };
    const RouteOptions uploads{.access = Access::open, .maxBody = avatarMaxBytes + 64 * 1024};
    r.post("/storage/v1/object/avatars/{userId:uuid}/avatar.jpg", uploads, storageRoute(upload));
    r.add(Method::put, "/storage/v1/object/avatars/{userId:uuid}/avatar.jpg", uploads,
          storageRoute(upload));
    // The paths come in the body and not in the address, so owner cannot be used and each path is
    // compared with the caller's own below.
    r.add(Method::del, "/storage/v1/object/avatars", open, storageRoute([&s](const Request& req) {
              requireApiKey(s, req);
              const Caller c = s.caller(req.bearer());
              const json body = bodyObject(req);
              json removed = json::array();
              const auto prefixes = body.find("prefixes");
              // The list is limited to 100 entries, and a longer one is refused whole.
              if (prefixes == body.end() || !prefixes->is_array() || prefixes->size() > 100)
                  return storageFailure(400, "invalid_request", "prefixes is required");
              for (const auto& p : *prefixes) {
                  if (!p.is_string()) continue;
                  const std::string path = p.get<std::string>();
                  // Despite the field's name, the whole path must match. Entries for other folders
                  // or files are passed over without an error and are missing from the answer.
                  if (path != c.user.id + "/avatar.jpg") continue;
                  // Only what was really removed is listed, so an empty array means that nothing
                  // was deleted.
                  if (s.records().removeObject("avatars", path))
                      removed.push_back({{"name", path}, {"bucket_id", "avatars"}, {"id", path}});
              }
              return Response::json(removed);
          }));
}

}  // namespace

void install(app::Areas& a) {
    const auto& o = a.options;
    AuthOptions options;
    options.dataDir = o.dataDir;
    options.publishableKey = TAVRO_PUBLISHABLE_KEY;
    const std::string port = std::to_string(o.port);
    options.ownOrigin = "https://localhost:" + port;
    options.previewOrigins = {"https://localhost:" + port, "https://127.0.0.1:" + port};
    options.accessTokenSeconds = o.authAccessTokenSeconds;
    options.reauthenticateAfterSeconds = o.authReauthenticateAfterSeconds;
    options.emailIntervalSeconds = o.authEmailIntervalSeconds;
    options.disabledProviders.insert(o.authDisabledProviders.begin(),
                                     o.authDisabledProviders.end());

    // One service for the engine's run; the sweeping worker stops before the store closes.
    AuthService& s =
        a.own<AuthService>(options, loadOrCreateSigningSecret(o.dataDir), a.store, a.clock);

    // Lets other areas turn a bearer into a typed user id without knowing the token format; a
    // refused bearer gives no id.
    a.tokenVerifier = [&s](std::string_view bearer) -> std::optional<ids::UserId> {
        const auto id = s.verifyBearer(bearer);
        if (!id) return std::nullopt;
        return ids::UserId::parse(*id);
    };
    // The hooks are read from the list at the moment of an erasure, so areas that register theirs
    // after this call are included.
    s.onErase([&a](const std::string& userId) {
        for (const auto& hook : a.userErased) hook(userId);
    });
    installRoutes(a, s);
    installTools(a, s);
    // The first sweep runs as soon as the worker starts, which catches up on erasures that fell
    // due while the engine was off.
    a.workers.push_back([&s](std::stop_token stop) {
        std::mutex m;
        std::condition_variable_any cv;
        while (!stop.stop_requested()) {
            try {
                s.eraseDue();
            } catch (const std::exception& e) {
                // A failed sweep is logged and the loop goes on, so the next pass tries again.
                log::error(std::string("auth: the erasure sweep failed: ") + e.what());
            }
            std::unique_lock lock(m);
            // Nothing notifies this variable and the predicate stays false, so the wait lasts the
            // full 30 seconds unless a stop is requested, which wakes it at once. A plain sleep
            // would hold up the shutdown.
            cv.wait_for(lock, stop, std::chrono::seconds(30), [] { return false; });
        }
    });
}

}  // namespace tavro::auth
