/*
 * Builds a self-signed certificate in memory with OpenSSL and hands it out with its key as PEM
 * text. A key is generated first, the certificate's fields and extensions are filled in, and
 * signing comes last; both are then written out through memory BIOs. Each step goes through one
 * check that throws on failure, while smart pointers release the OpenSSL objects. A separate
 * function saves just the certificate to a file.
 */
#include "support/test_certificate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <fstream>
#include <memory>
#include <stdexcept>

#include "text/path_text.h"

namespace lk::test {
namespace {

template <auto Free>
struct Deleter {
  template <typename T>
  void operator()(T* pointer) const {
    Free(pointer);
  }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using CertificatePtr = std::unique_ptr<X509, Deleter<X509_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO_free>>;
using ExtensionPtr = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION_free>>;

void require(bool condition, const char* step) {
  if (!condition) throw std::runtime_error(std::string("test certificate: ") + step + " failed");
}

// Subject and issuer in the context are the same certificate, as it signs itself. X509_add_ext
// stores a copy, so the local extension is still freed here; -1 appends it.
void add_extension(X509* certificate, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
  ExtensionPtr extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value));
  require(extension != nullptr && X509_add_ext(certificate, extension.get(), -1) == 1, "adding an extension");
}

// `write` must return 1 on success. The BIO owns the bytes behind `data`, so they are copied into
// the string before it is freed.
template <typename Write>
std::string to_pem(Write write) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  require(bio != nullptr && write(bio.get()) == 1, "writing PEM");
  char* data = nullptr;
  const long length = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(length));
}

}  // namespace

TestCertificate make_test_certificate() {
  KeyPtr key(EVP_EC_gen("P-256"));
  require(key != nullptr, "key generation");
  CertificatePtr certificate(X509_new());
  require(certificate != nullptr, "certificate allocation");
  X509* cert = certificate.get();

  long serial = 0;
  require(RAND_bytes(reinterpret_cast<unsigned char*>(&serial), sizeof serial) == 1, "serial");
  // Versions count from zero, so 2 means X.509 v3, the version that allows extensions.
  require(X509_set_version(cert, 2) == 1, "version");
  // The mask keeps the low 31 bits, so the serial is never negative, even where long has 32 bits:
  // 0xFFFFFFFF becomes 0x7FFFFFFF.
  require(ASN1_INTEGER_set(X509_get_serialNumber(cert), serial & 0x7FFFFFFFL) == 1, "serial");
  require(X509_gmtime_adj(X509_getm_notBefore(cert), -3600) != nullptr, "validity");
  require(X509_gmtime_adj(X509_getm_notAfter(cert), 24L * 3600) != nullptr, "validity");
  require(X509_set_pubkey(cert, key.get()) == 1, "public key");
  // Points into the certificate, which keeps ownership; the entry added below changes the subject
  // in place, and the same name is then copied as issuer.
  X509_NAME* name = X509_get_subject_name(cert);
  const auto* common_name = reinterpret_cast<const unsigned char*>("127.0.0.1");
  require(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, common_name, -1, -1, 0) == 1, "subject");
  require(X509_set_issuer_name(cert, name) == 1, "issuer");
  add_extension(cert, NID_basic_constraints, "critical,CA:TRUE");
  add_extension(cert, NID_key_usage, "critical,digitalSignature,keyCertSign");
  add_extension(cert, NID_ext_key_usage, "serverAuth");
  // Clients match the host against these entries; an address needs an IP entry, as a DNS one does
  // not cover it.
  add_extension(cert, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
  // The signature covers all fields set above, so any change must come before it. Success returns
  // the signature's size, not 1.
  require(X509_sign(cert, key.get(), EVP_sha256()) > 0, "signing");

  TestCertificate result;
  result.certificate_pem = to_pem([&](BIO* bio) { return PEM_write_bio_X509(bio, cert); });
  result.private_key_pem = to_pem([&](BIO* bio) {
    // Without a cipher the key is written unencrypted, so it can be read back without a password.
    return PEM_write_bio_PrivateKey(bio, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
  });
  return result;
}

std::filesystem::path write_certificate_file(const TestCertificate& certificate,
                                             const std::filesystem::path& folder, const std::string& name) {
  const auto path = folder / name;
  std::ofstream out(path, std::ios::binary);
  out << certificate.certificate_pem;
  // Closing flushes the buffer, so a write error that shows up only then is caught by the check
  // below.
  out.close();
  if (!out) throw std::runtime_error("test certificate: cannot write " + text::path_to_utf8(path));
  return path;
}

}  // namespace lk::test
