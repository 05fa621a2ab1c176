// A throw-away self-signed TLS certificate for 127.0.0.1 and localhost,
// made fresh at test time so no key is ever committed.
#pragma once

#include <filesystem>
#include <string>

namespace lk::test {

struct TestCertificate {
  std::string certificate_pem;
  std::string private_key_pem;
};

// A new P-256 key and a certificate valid from an hour ago for a day.
TestCertificate make_test_certificate();

// Writes the certificate (not the key) as `folder`/`name` and returns the
// path, for a client that should trust it.
std::filesystem::path write_certificate_file(const TestCertificate& certificate,
                                             const std::filesystem::path& folder,
                                             const std::string& name = "test-ca.pem");

}  // namespace lk::test
