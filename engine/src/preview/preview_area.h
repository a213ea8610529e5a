#pragma once

namespace tavro::app {
struct Areas;
}

namespace tavro::preview {

// The preview: the built interface at `/` on the engine's own origin. Paths of the API and of the
// auth service are reserved (unknown there is a JSON 404); any other unknown path gets the page,
// which routes itself.
void install(app::Areas& areas);

// The page's Content-Security-Policy: what the desktop shell sets, with the API at our own origin.
// A strategy's PDF is shown from a blob: address in an <object>, so objects and frames may load
// the page's own blobs, and nothing else.
extern const char* const pagePolicy;

}  // namespace tavro::preview
