/*
 * Provides the key and self-signed certificate the local engine uses for TLS, reusing the stored
 * pair as long as it loads, matches and has not expired. Otherwise a new pair is built in memory,
 * encoded as PEM and written to disk, key first. OpenSSL objects and files are held by owning
 * pointers, so they are released when a failure throws.
 */
#include "tls/certificate.h"

#include <fcntl.h>
#include <openssl/bio.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>

#include "log/log.h"

namespace tavro::tls {

namespace fs = std::filesystem;

namespace {

// The deleter is a captureless lambda type, so the pointer carries no extra state, and unique_ptr
// skips it when the pointer is null.
template <typename T, void (*Free)(T*)>
using Owned = std::unique_ptr<T, decltype([](T* p) { Free(p); })>;
using Key = Owned<EVP_PKEY, EVP_PKEY_free>;
using Cert = Owned<X509, X509_free>;
using Bio = Owned<BIO, BIO_free_all>;
// fclose returns an int, while Owned needs a function returning void, hence this wrapper.
void closeFile(FILE* f) { std::fclose(f); }
using File = Owned<FILE, closeFile>;

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error("TLS certificate: " + what); }

// Runs the given PEM writer on a memory BIO. The bytes belong to the BIO, so they are copied into
// the string before it is freed on return.
std::string pem(const std::function<int(BIO*)>& write) {
  Bio bio(BIO_new(BIO_s_mem()));
  if (!bio || write(bio.get()) != 1) fail("cannot encode");
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(n));
}

// Writes through a temporary file and a rename, so a crash never leaves half a key.
void writeFile(const fs::path& path, const std::string& text, mode_t mode) {
  const auto tmp = path.string() + ".tmp";
  ::unlink(tmp.c_str());
  // O_EXCL refuses an existing file, which is why a leftover from an interrupted write is unlinked
  // first. The umask can remove bits from the mode given here, so fchmod sets it exactly before
  // the rename.
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) fail("cannot write " + path.string());
  std::size_t done = 0;
  // write may accept fewer bytes than asked, so the loop resumes from the count already done.
  while (done < text.size()) {
    const auto n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) {
      ::close(fd);
      fail("cannot write " + path.string());
    }
    done += static_cast<std::size_t>(n);
  }
  ::fchmod(fd, mode);
  // The data is flushed before the rename, so the final name does not come to point at content
  // that has not reached the disk.
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  if (!synced || ::rename(tmp.c_str(), path.c_str()) != 0) fail("cannot write " + path.string());
}

// True when both files parse, the key belongs to the certificate and the end date lies ahead.
// X509_cmp_current_time returns 0 on an error, so an unreadable date is refused as well.
bool loads(const CertificateFiles& f) {
  File c(std::fopen(f.cert.c_str(), "r"));
  File k(std::fopen(f.key.c_str(), "r"));
  if (!c || !k) return false;
  Cert cert(PEM_read_X509(c.get(), nullptr, nullptr, nullptr));
  Key key(PEM_read_PrivateKey(k.get(), nullptr, nullptr, nullptr));
  return cert && key && X509_check_private_key(cert.get(), key.get()) == 1 &&
         X509_cmp_current_time(X509_get0_notAfter(cert.get())) > 0;
}

// The certificate is passed as both issuer and subject because it signs itself. X509_add_ext
// stores a copy, so the local extension is still freed here.
void addExtension(X509* cert, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  Owned<X509_EXTENSION, X509_EXTENSION_free> ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value));
  if (!ext || X509_add_ext(cert, ext.get(), -1) != 1) fail("cannot add an extension");
}

void generate(const CertificateFiles& f) {
  Key key(EVP_EC_gen("P-256"));
  if (!key) fail("cannot make a key");
  Cert cert(X509_new());
  // The field counts from zero: 2 means X.509 version 3, the version that allows extensions.
  X509_set_version(cert.get(), 2);
  unsigned char serial[16];
  if (RAND_bytes(serial, sizeof serial) != 1) fail("no randomness");
  // With the top bit cleared, the serial's DER form needs no leading zero byte and stays within 16
  // bytes.
  serial[0] &= 0x7f;
  Owned<BIGNUM, BN_free> bn(BN_bin2bn(serial, sizeof serial, nullptr));
  BN_to_ASN1_INTEGER(bn.get(), X509_get_serialNumber(cert.get()));
  // Starting an hour in the past keeps the certificate valid for a client whose clock runs
  // slightly behind.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 10L * 365 * 24 * 3600);
  X509_set_pubkey(cert.get(), key.get());
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Tavro local engine"), -1, -1, 0);
  // Issuer and subject are the same name, as a self-signed certificate requires.
  X509_set_issuer_name(cert.get(), name);
  // Clients match the host they connect to against these names, so an address missing here is
  // refused even though the common name is set.
  addExtension(cert.get(), NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1,IP:::1");
  addExtension(cert.get(), NID_basic_constraints, "critical,CA:FALSE");
  addExtension(cert.get(), NID_key_usage, "critical,digitalSignature");
  addExtension(cert.get(), NID_ext_key_usage, "serverAuth");
  // The signature covers the fields and extensions set above, so it has to come last.
  if (X509_sign(cert.get(), key.get(), EVP_sha256()) <= 0) fail("cannot sign");

  // A crash between the two writes leaves a new key beside an old or absent certificate. The next
  // start finds the pair incomplete or mismatched and makes another.
  writeFile(f.key, pem([&](BIO* b) { return PEM_write_bio_PrivateKey(b, key.get(), nullptr, nullptr, 0, nullptr, nullptr); }), 0600);
  writeFile(f.cert, pem([&](BIO* b) { return PEM_write_bio_X509(b, cert.get()); }), 0644);
}

}  // namespace

CertificateFiles ensureCertificate(const fs::path& dataDir) {
  const auto dir = dataDir / "tls";
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) fail("cannot create " + dir.string());
  ::chmod(dir.c_str(), 0700);
  CertificateFiles f{dir / "cert.pem", dir / "key.pem"};
  // A missing file leads quietly to a new pair, as at first start. The warning is kept for a pair
  // that is present but unusable.
  if (fs::exists(f.cert) && fs::exists(f.key)) {
    if (loads(f)) {
      ::chmod(f.key.c_str(), 0600);
      return f;
    }
    log::warn("tls: the stored certificate does not load; making a new one");
  }
  generate(f);
  log::info("tls: made a new certificate in " + dir.string());
  return f;
}

}  // namespace tavro::tls
