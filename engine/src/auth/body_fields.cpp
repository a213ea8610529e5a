/*
 * Reads optional typed fields from a JSON body. Each reader looks its key up through `present`,
 * which also treats a body that is not an object as having no fields, and hands a wrong type to
 * `refuse`, which throws. A caller therefore sees absence, a value of the right type, or an
 * `AuthError`.
 */
#include "auth/body_fields.h"

#include "auth/auth_error.h"

namespace tavro::auth {

using nlohmann::json;

namespace {

const json* present(const json& body, const char* key) {
    if (!body.is_object()) return nullptr;
    const auto it = body.find(key);
    return it == body.end() || it->is_null() ? nullptr : &*it;
}

[[noreturn]] void refuse(const char* key, const char* what) {
    throw AuthError(400, "validation_failed",
                    std::string("Le champ « ") + key + " » doit être " + what + ".");
}

}  // namespace

std::optional<std::string> textField(const json& body, const char* key) {
    const json* v = present(body, key);
    if (!v) return std::nullopt;
    if (!v->is_string()) refuse(key, "un texte");
    return v->get<std::string>();
}

std::optional<std::int64_t> integerField(const json& body, const char* key) {
    const json* v = present(body, key);
    if (!v) return std::nullopt;
    // Booleans are not numbers here, and an unsigned beyond int64 is refused rather than wrapped.
    if (v->is_number_integer() &&
        !(v->is_number_unsigned() && v->get<std::uint64_t>() > std::uint64_t(INT64_MAX)))
        return v->get<std::int64_t>();
    // A number written as 1.0 ends here too, since the library holds it as floating point.
    refuse(key, "un nombre entier");
}

std::optional<bool> flagField(const json& body, const char* key) {
    const json* v = present(body, key);
    if (!v) return std::nullopt;
    if (!v->is_boolean()) refuse(key, "vrai ou faux");
    return v->get<bool>();
}

// The pointer leads into `body`, so it must not be used after `body` is changed or destroyed.
const json* objectField(const json& body, const char* key) {
    const json* v = present(body, key);
    if (v && !v->is_object()) refuse(key, "un objet");
    return v;
}

}  // namespace tavro::auth
