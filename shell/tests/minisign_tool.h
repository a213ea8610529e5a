#pragma once

// Test support: key pairs and signatures made by the real minisign tool, in a temporary folder.

#include <sodium.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace tavro::testing {

inline std::string read_text_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void write_text_file(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

inline std::string shell_quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

// A minisign key pair with no password, made at test time; never committed.
class MinisignKey {
  public:
    MinisignKey(const std::filesystem::path& folder, const std::string& name)
        : pub_(folder / (name + ".pub")), sec_(folder / (name + ".key")) {
        std::string command =
            "minisign -G -W -p " + shell_quoted(pub_) + " -s " + shell_quoted(sec_) + " >/dev/null";
        ok_ = std::system(command.c_str()) == 0;
    }
    bool ok() const { return ok_; }

    // The public key as the build profile holds it: base64 of the .pub file.
    std::string profile_public_key() const {
        const std::string text = read_text_file(pub_);
        std::string out(sodium_base64_ENCODED_LEN(text.size(), sodium_base64_VARIANT_ORIGINAL),
                        '\0');
        sodium_bin2base64(out.data(), out.size(),
                          reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                          sodium_base64_VARIANT_ORIGINAL);
        out.resize(out.size() - 1);
        return out;
    }

    // The .minisig text of `file`, "legacy" for the older non-prehashed algorithm.
    std::string sign(const std::filesystem::path& file, const std::string& trusted_comment,
                     bool legacy = false) const {
        const auto sig = std::filesystem::path(file.string() + ".minisig");
        std::filesystem::remove(sig);
        std::string command = "minisign -S " + std::string(legacy ? "-l " : "") + "-s " +
                              shell_quoted(sec_) + " -m " + shell_quoted(file) + " -x " +
                              shell_quoted(sig) + " -t " + shell_quoted(trusted_comment) +
                              " >/dev/null";
        if (std::system(command.c_str()) != 0) return {};
        return read_text_file(sig);
    }

  private:
    std::filesystem::path pub_, sec_;
    bool ok_ = false;
};

// A fresh temporary folder, removed at the end of the test.
class TemporaryFolder {
  public:
    TemporaryFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tavro-test-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace tavro::testing
