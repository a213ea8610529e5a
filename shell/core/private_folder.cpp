/*
 * Makes a uniquely named folder under a given parent and ties its removal to the life of one
 * owning object.
 */
#include "core/private_folder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace tavro {

std::optional<PrivateFolder> PrivateFolder::create(const std::filesystem::path& parent,
                                                   std::string& error) {
    std::string pattern = (parent / "tavro-update-XXXXXX").string();
    // mkdtemp replaces the six X's inside the string itself, so afterwards `pattern` holds the
    // real path.
    if (::mkdtemp(pattern.data()) == nullptr) {  // mkdtemp makes it 0700
        error = "cannot create a private download folder: " + std::string(std::strerror(errno));
        return std::nullopt;
    }
    return PrivateFolder(pattern);
}

PrivateFolder::PrivateFolder(PrivateFolder&& other) noexcept : path_(std::move(other.path_)) {
    // A moved-from path has no guaranteed value; emptying it keeps the old object's destructor
    // from deleting the folder the new one owns.
    other.path_.clear();
}

PrivateFolder::~PrivateFolder() {
    if (path_.empty()) return;
    // The error_code overload reports a failed removal without throwing, which a destructor must
    // not do.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace tavro
