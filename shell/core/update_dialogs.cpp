/*
 * Builds the French texts and buttons of the two update message boxes.
 */
#include "core/update_dialogs.h"

namespace tavro {
namespace {

constexpr const char* kTitle = "Mise à jour de Tavro";

}  // namespace

DialogRequest update_offer_dialog(const std::string& offered, const std::string& running) {
    return {DialogKind::information,
            kTitle,
            "La version " + offered + " de Tavro est disponible ; vous avez la " + running +
                ".\n\nTavro se fermera le temps de l'installer, puis se rouvrira. Vos données "
                "restent sur le serveur de Tavro, sous votre compte.",
            {"Installer", "Plus tard"}};
}

DialogRequest update_failure_dialog(const std::string& error) {
    return {DialogKind::error, kTitle, "La mise à jour n'a pas été installée : " + error, {"OK"}};
}

}  // namespace tavro
