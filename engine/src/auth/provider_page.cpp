/*
 * Builds the HTML of a simulated provider sign-in page as one string. The flow id, the emails and
 * the problem text go through htmlEscape before they reach the markup, while the provider only
 * selects one of two fixed names. The account buttons and the free-entry form post to the same
 * consent route with the flow id and an email, and a separate form posts the flow id alone to the
 * refusal route.
 */
#include "auth/provider_page.h"

namespace tavro::auth {

// Works on one character at a time and appends to a new string, so the ampersands it adds are not
// escaped again within a call. A second call would escape them, so each value must pass through
// once. Both quote characters are replaced because results are also placed inside double-quoted
// attributes.
std::string htmlEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string providerPage(const std::string& provider, const std::string& flowId,
                         const std::vector<std::string>& knownAccounts,
                         const std::string& problem) {
    // Anything other than exactly "apple" is shown as Google, an empty string included.
    const std::string name = provider == "apple" ? "Apple" : "Google";
    const std::string flow = htmlEscape(flowId);
    std::string accounts;
    // Each account gets a form of its own, so one click sends that address with the flow id.
    for (const auto& email : knownAccounts) {
        // Escaped once, then used both as the hidden field's value and as the button's label.
        const std::string e = htmlEscape(email);
        accounts +=
            "<li><form method=\"post\" action=\"/auth/v1/provider/consent\"><input type=\"hidden\" "
            "name=\"flow\" value=\"" +
            flow + "\"><input type=\"hidden\" name=\"email\" value=\"" + e +
            "\"><button type=\"submit\">" + e + "</button></form></li>";
    }
    std::string page =
        "<!doctype html><html lang=\"fr\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
        "content=\"width=device-width, initial-scale=1\"><title>Connexion " +
        name +
        " (simulée) – moteur local de Tavro</title>"
        "<style>body{font-family:system-ui,sans-serif;max-width:32rem;margin:3rem auto;padding:0 "
        "1rem;color:#1d1d1f}"
        "h1{font-size:1.4rem}.note{background:#fff6d6;border:1px solid #e8d27a;padding:.75rem "
        "1rem;border-radius:.5rem}"
        "label{display:block;margin:.75rem 0 "
        ".25rem}input[type=email],input[type=text]{width:100%;padding:.5rem;box-sizing:border-box}"
        "button{margin-top:.75rem;padding:.5rem 1rem}ul{list-style:none;padding:0}li "
        "button{width:100%;text-align:left}"
        ".problem{color:#a40000}</style></head><body><main>"
        "<h1>Se connecter à Tavro avec " +
        name +
        "</h1>"
        "<p class=\"note\">Cette page est celle du <strong>moteur local de Tavro</strong> : elle "
        "tient la place de " +
        name + " pour les essais sur ce poste. Rien n'est envoyé à " + name +
        ", et aucun mot de passe n'est demandé.</p>";
    if (!problem.empty())
        page += "<p class=\"problem\" role=\"alert\">" + htmlEscape(problem) + "</p>";
    // Tested on the built list, so with no known accounts both headings are left out and the
    // address form stands alone.
    if (!accounts.empty())
        page += "<h2>Choisis un compte</h2><ul>" + accounts + "</ul><h2>Ou écris une adresse</h2>";
    page +=
        "<form method=\"post\" action=\"/auth/v1/provider/consent\"><input type=\"hidden\" "
        "name=\"flow\" value=\"" +
        flow +
        "\"><label for=\"email\">Adresse e-mail</label><input id=\"email\" name=\"email\" "
        "type=\"email\" required "
        "autocomplete=\"email\"><label for=\"name\">Nom affiché (facultatif)</label><input "
        "id=\"name\" name=\"name\" "
        "type=\"text\" maxlength=\"80\" autocomplete=\"name\"><button type=\"submit\">Autoriser "
        "Tavro</button></form>"
        "<form method=\"post\" action=\"/auth/v1/provider/refuse\"><input type=\"hidden\" "
        "name=\"flow\" value=\"" +
        flow + "\"><button type=\"submit\">Refuser</button></form></main></body></html>";
    return page;
}

}  // namespace tavro::auth
