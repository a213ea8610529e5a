/*
 * Builds a chain under home that ends in a text file: the MIME defaults name the desktop entry,
 * the entry runs a script, and the script appends its argument to opened.
 */
#include "recording_browser.h"

#include <fstream>

namespace tavro::testing {

namespace fs = std::filesystem;

void install_recording_browser(const fs::path& home, const fs::path& opened) {
    fs::create_directories(home / "data" / "applications");
    fs::create_directories(home / "config");
    const fs::path script = home / "record-address";
    // The temporary stream closes at the end of the statement, so the script is complete before it
    // is made executable below.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opened.string() << "'\n";
    fs::permissions(script, fs::perms::owner_all);
    std::ofstream(home / "data" / "applications" / "tavro-test-browser.desktop")
        << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" << script.string()
        << " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/"
           "mailto;\n";
    std::ofstream(home / "config" / "mimeapps.list")
        << "[Default Applications]\n"
           "x-scheme-handler/http=tavro-test-browser.desktop\n"
           "x-scheme-handler/https=tavro-test-browser.desktop\n"
           "x-scheme-handler/mailto=tavro-test-browser.desktop\n";
}

}  // namespace tavro::testing
