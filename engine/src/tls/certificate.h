#pragma once
#include <filesystem>
#include <string>

namespace tavro::tls {

struct CertificateFiles {
  std::filesystem::path cert;  // <data>/tls/cert.pem, pinned by the desktop shell
  std::filesystem::path key;   // <data>/tls/key.pem, mode 0600
};

// Keeps a usable self-signed certificate in `<dataDir>/tls`: made at first start (EC P-256,
// names localhost, 127.0.0.1 and ::1, ten years), reused afterwards so the pin holds. A pair that
// does not load is replaced. Throws std::runtime_error when the folder cannot be written.
CertificateFiles ensureCertificate(const std::filesystem::path& dataDir);

}  // namespace tavro::tls
