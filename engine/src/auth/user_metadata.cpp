/*
 * Refuses metadata that breaks a bound, testing type, then depth, then serialized size. Each
 * failure throws, so a normal return means the document passed.
 */
#include "auth/user_metadata.h"

#include <utility>
#include <vector>

#include "auth/auth_error.h"

namespace tavro::auth {

namespace {

// Depth without recursion: a hostile document must not be able to exhaust the stack.
int depthOf(const nlohmann::json& root, int limit) {
    // Holds pointers into root, each with its level. Only objects and arrays count, so {} is 1
    // deep and {"a":[1]} is 2.
    std::vector<std::pair<const nlohmann::json*, int>> pending{{&root, 1}};
    int deepest = 0;
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        if (!node->is_structured()) continue;
        if (depth > deepest) deepest = depth;
        // The first node past the limit settles the answer, so the rest of the document is not
        // walked.
        if (deepest > limit) return deepest;
        for (const auto& child : *node)
            if (child.is_structured()) pending.emplace_back(&child, depth + 1);
    }
    return deepest;
}

}  // namespace

void checkUserMetadata(const nlohmann::json& metadata) {
    if (!metadata.is_object())
        throw AuthError(422, "validation_failed", "Les données du compte doivent être un objet.");
    if (depthOf(metadata, userMetadataMaxDepth) > userMetadataMaxDepth)
        throw AuthError(422, "validation_failed",
                        "Les données du compte sont trop imbriquées (8 niveaux au plus).");
    // dump recurses through the document, so the depth test has to come before it.
    if (metadata.dump().size() > userMetadataMaxBytes)
        throw AuthError(422, "validation_failed",
                        "Les données du compte sont trop grandes (16 Kio au plus).");
}

}  // namespace tavro::auth
