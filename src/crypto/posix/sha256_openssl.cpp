// SHA-256 over OpenSSL's libcrypto, which uses the CPU's SHA instructions
// where there are any.
#include <openssl/evp.h>

#include <cstdlib>

#include "crypto/sha256.h"

namespace lk::crypto {

struct Sha256::State {
  State() : context(EVP_MD_CTX_new()) { restart(); }
  ~State() { EVP_MD_CTX_free(context); }
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  // Failing to set up a digest means libcrypto itself is broken (out of
  // memory or the algorithm compiled out): there is nothing to recover.
  void restart() {
    if (context == nullptr || EVP_DigestInit_ex(context, EVP_sha256(), nullptr) != 1) std::abort();
  }

  EVP_MD_CTX* context;
};

Sha256::Sha256() : m_state(std::make_unique<State>()) {}
Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::update(std::span<const std::uint8_t> bytes) {
  if (EVP_DigestUpdate(m_state->context, bytes.data(), bytes.size()) != 1) std::abort();
}

Sha256Digest Sha256::finish() {
  Sha256Digest digest{};
  unsigned length = 0;
  if (EVP_DigestFinal_ex(m_state->context, digest.data(), &length) != 1 || length != digest.size()) {
    std::abort();
  }
  m_state->restart();
  return digest;
}

}  // namespace lk::crypto
