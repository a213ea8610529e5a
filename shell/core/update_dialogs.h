#pragma once

#include <string>

namespace tavro {

// The two native message boxes of the update flow. Both block the calling (updates) thread until
// the user has answered on the main thread.
class UpdateDialogs {
  public:
    virtual ~UpdateDialogs() = default;
    // True for "Installer"; false for "Plus tard" or a closed dialog.
    virtual bool offer(const std::string& title, const std::string& message) = 0;
    virtual void failure(const std::string& title, const std::string& message) = 0;
};

inline constexpr const char* kUpdateDialogTitle = "Mise à jour de Tavro";
inline constexpr const char* kInstallButton = "Installer";
inline constexpr const char* kLaterButton = "Plus tard";
inline constexpr const char* kFailureButton = "OK";

inline std::string update_offer_text(const std::string& offered, const std::string& running) {
    return "La version " + offered + " de Tavro est disponible ; vous avez la " + running +
           ".\n\nTavro se fermera le temps de l'installer, puis se rouvrira. Vos données restent "
           "sur le serveur de Tavro, sous votre compte.";
}

inline std::string update_failure_text(const std::string& error) {
    return "La mise à jour n'a pas été installée : " + error;
}

}  // namespace tavro
