#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "core/semantic_version.h"

namespace tavro {

// The update manifest served at each update endpoint, one per platform, a JSON object:
//
//   {
//     "version":   "0.1.21",                       the release, a strict semantic version
//     "notes":     "Corrections ...",              what changed (optional, not shown)
//     "pubDate":   "2026-12-20T09:00:00Z",         when it was published (optional)
//     "url":       "https://.../tavro-0.1.21",     the release file, https only
//     "signature": "untrusted comment: ...\n..."   the whole .minisig file of that release file
//   }
//
// The release is signed with `minisign -S -s <key> -m <file> -t "version:0.1.21"`: the trusted
// comment must hold the token version:<version> (tokens are separated by blanks or tabs), so a
// signature cannot be replayed for another version. Unknown keys are ignored.
struct UpdateManifest {
    SemanticVersion version;
    std::string notes;
    std::string pub_date;
    std::string url;
    std::string signature;
};

using ManifestReading = std::variant<UpdateManifest, std::string>;  // or why it was refused

ManifestReading parse_update_manifest(std::string_view json);

// True when the trusted comment holds the token version:<version>.
bool trusted_comment_states_version(std::string_view trusted_comment,
                                    const SemanticVersion& version);

}  // namespace tavro
