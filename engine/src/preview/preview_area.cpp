/*
 * Puts the in-memory interface behind the router: install reserves the service prefixes, loads the
 * index once and registers one fallback handler. That handler picks an asset, or the index page if
 * none matches, and serve turns it into a response with its caching and policy headers.
 */
#include "preview/preview_area.h"

#include "app/areas.h"
#include "http/error.h"
#include "log/log.h"
#include "preview/asset_index.h"

namespace tavro::preview {

const char* const pagePolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data: "
    "blob:; "
    "font-src 'self' data:; connect-src 'self'; frame-src 'self' blob:; object-src blob:; "
    "base-uri 'none'; "
    "frame-ancestors 'none'; form-action 'self'";

namespace {

http::Response serve(const Asset& a) {
    auto r = http::Response::raw(a.body, a.contentType);
    if (a.html) {
        r.header("Content-Security-Policy", pagePolicy);
        // no-cache lets a browser store the page but makes it revalidate before reuse, so a stored
        // page naming the files of an older build is not shown unchecked.
        r.header("Cache-Control", "no-cache");
    } else {
        r.header("Cache-Control", a.immutable ? "public, max-age=31536000, immutable" : "no-cache");
    }
    return r;
}

}  // namespace

void install(app::Areas& areas) {
    for (const auto* prefix : {"/api/", "/auth/", "/rest/", "/functions/", "/storage/"})
        areas.router.reserve(prefix);
    // The handler below captures this reference, so the index has to live as long as the router
    // can call the handler; hence areas owns it.
    const auto& index = areas.own<const AssetIndex>(AssetIndex::load(areas.options.webRoot));
    if (!index.index())
        log::warn("preview: no built interface in " + areas.options.webRoot.string() +
                  " (run ./tavro build)");
    areas.router.fallback({.access = http::Access::open}, [&index](const http::Request& req) {
        const auto* asset = req.path() == "/" ? index.index() : index.find(req.path());
        // Unknown paths are the page's own routes; files are only ever the listed ones.
        if (!asset) asset = index.index();
        if (!asset)
            return http::Response::error(
                503, "L'aperçu n'est pas disponible : l'interface n'a pas été construite.");
        return serve(*asset);
    });
}

}  // namespace tavro::preview
