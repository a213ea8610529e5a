#pragma once
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavro::http {

// One detail of a refused request: which field (`path`, dotted) and what is wrong with it.
struct Issue {
    std::string path;
    std::string message;
};

// Thrown by handlers (or the layer) to answer `{ "error": text, "issues": [...] }` with a status.
// `text` is French and shown to the user as it stands, so it never carries internal detail.
class HttpError : public std::runtime_error {
  public:
    HttpError(int status, std::string text, std::vector<Issue> issues = {});
    int status() const { return status_; }
    const std::vector<Issue>& issues() const { return issues_; }

  private:
    int status_;
    std::vector<Issue> issues_;
};

// The one encoder of the error record.
nlohmann::json errorBody(std::string_view text, const std::vector<Issue>& issues = {});

// Texts of the layer's own refusals.
namespace texts {
inline constexpr const char* notFound = "Adresse inconnue du moteur.";
inline constexpr const char* methodNotAllowed = "Cette méthode n'est pas acceptée à cette adresse.";
inline constexpr const char* tooLarge = "La requête est trop volumineuse.";
inline constexpr const char* malformedJson = "Le corps de la requête n'est pas du JSON valide.";
inline constexpr const char* notAnObject = "Le corps de la requête doit être un objet JSON.";
inline constexpr const char* badRequest = "Requête mal formée.";
inline constexpr const char* tokenRefused = "Session refusée : reconnecte-toi.";
inline constexpr const char* notSignedIn = "Connexion requise.";
inline constexpr const char* crossSite = "Requête refusée : elle ne vient pas de Tavro.";
inline constexpr const char* originRefused = "Origine refusée par le moteur.";
inline constexpr const char* hostRefused = "Nom d'hôte refusé par le moteur.";
inline constexpr const char* noOwner =
    "Ce poste n'a pas encore de propriétaire : connecte-toi d'abord.";
inline constexpr const char* internal = "Erreur interne du moteur.";
inline constexpr const char* timeout = "La requête a pris trop de temps.";
inline constexpr const char* busy =
    "Le moteur a trop de connexions ouvertes : réessaie dans un instant.";
inline constexpr const char* stopping = "Le moteur s'arrête : réessaie dans un instant.";
}  // namespace texts

}  // namespace tavro::http
