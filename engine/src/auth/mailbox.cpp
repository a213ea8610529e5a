/*
 * Writes each one-time code as a mail file and finds the newest live one by reading those files
 * back. `deliverCode` puts the sending time and a hash prefix of the address in the file name, and
 * the address, code and expiry in headers; `latestCode` relies on exactly that layout, so the two
 * must change together. The folder is the only record, which lets a code be found again after a
 * restart.
 */
#include "auth/mailbox.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "auth/iso_time.h"
#include "auth/token_material.h"

namespace tavro::auth {

namespace fs = std::filesystem;

Mailbox::Mailbox(fs::path folder) : folder_(std::move(folder)) {}

namespace {

// Rights are replaced at each delivery, so a folder that already existed with wider ones is
// narrowed to its owner as well.
void ensureFolder(const fs::path& folder) {
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
}

void writePrivateFile(const fs::path& file, const std::string& content) {
    // `O_EXCL` fails on a name that already exists instead of overwriting it, and the mode applies
    // from the moment of creation.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("mailbox: cannot create a message file");
    std::size_t done = 0;
    // `write` may accept fewer bytes than asked, so each round resumes after the last byte taken.
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n <= 0) {
            ::close(fd);
            throw std::runtime_error("mailbox: cannot write a message file");
        }
        done += static_cast<std::size_t>(n);
    }
    ::fsync(fd);
    ::close(fd);
}

// The search ends at the first blank line, so body text is never taken for a header. Names match
// case-sensitively with one space after the colon, and an absent header gives an empty string.
std::string headerValue(const std::string& message, const std::string& name) {
    std::istringstream in(message);
    std::string line;
    const std::string prefix = name + ": ";
    while (std::getline(in, line)) {
        if (line.empty() || line == "\r") break;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.starts_with(prefix)) return line.substr(prefix.size());
    }
    return {};
}

}  // namespace

void Mailbox::deliverCode(const std::string& email, const std::string& purpose,
                          const std::string& code, std::int64_t nowMs, std::int64_t expiresAtMs) {
    ensureFolder(folder_);
    const bool reauth = purpose == "reauthentication";
    // Whole minutes, rounded down: 600000 ms gives 10, 90000 ms gives 1.
    const std::int64_t minutes = (expiresAtMs - nowMs) / 60000;
    std::ostringstream m;
    m << "From: Tavro (moteur local) <no-reply@localhost>\r\n"
      << "To: " << email << "\r\n"
      << "Date: " << isoTime(nowMs) << "\r\n"
      << "Subject: " << (reauth ? "Ton code de confirmation Tavro" : "Ton code de connexion Tavro")
      << "\r\n"
      << "X-Tavro-Purpose: " << purpose << "\r\n"
      << "X-Tavro-Code: " << code << "\r\n"
      << "X-Tavro-Expires-Ms: " << expiresAtMs << "\r\n"
      << "Content-Type: text/plain; charset=utf-8\r\n\r\n"
      << "Bonjour,\r\n\r\n"
      << (reauth ? "Voici ton code pour confirmer que c'est bien toi : "
                 : "Voici ton code pour te connecter à Tavro : ")
      << code << "\r\n\r\n"
      << "Il vaut " << minutes << " minutes. Si tu n'as rien demandé, ignore ce message.\r\n\r\n"
      << "Ce message a été déposé par le moteur local de Tavro dans son dossier de courrier : il "
         "n'a pas été envoyé "
         "sur Internet.\r\n";
    // The hash prefix allows a search by address without spelling the address in the name; the
    // token at the end tells apart messages sent to one address in the same millisecond.
    const fs::path file = folder_ / (std::to_string(nowMs) + "-" + sha256Hex(email).substr(0, 12) +
                                     "-" + newOpaqueToken(6) + ".eml");
    writePrivateFile(file, m.str());
}

std::optional<std::string> Mailbox::latestCode(const std::string& email, std::int64_t nowMs) const {
    std::error_code ec;
    // A folder not yet created means no code, and the `error_code` overload reports that without
    // throwing.
    if (!fs::is_directory(folder_, ec)) return std::nullopt;
    const std::string tag = "-" + sha256Hex(email).substr(0, 12) + "-";
    std::optional<std::string> best;
    std::string bestName;
    for (const auto& entry : fs::directory_iterator(folder_, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find(tag) == std::string::npos || !name.ends_with(".eml")) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::string message((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The 12-character tag only spares opening other files; two addresses could share it, so
        // the full address decides.
        if (headerValue(message, "To") != email) continue;
        const std::string expires = headerValue(message, "X-Tavro-Expires-Ms");
        if (expires.empty() || std::stoll(expires) <= nowMs) continue;
        // Names begin with the sending time; equal lengths compare as numbers.
        if (!best || name.size() > bestName.size() ||
            (name.size() == bestName.size() && name > bestName)) {
            best = headerValue(message, "X-Tavro-Code");
            bestName = name;
        }
    }
    return best;
}

}  // namespace tavro::auth
