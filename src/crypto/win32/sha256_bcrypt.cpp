// SHA-256 over the system's CNG (BCrypt), which uses the CPU's SHA
// instructions where there are any.
// windows.h comes first: the other system headers build on it.
#include <windows.h>

#include <bcrypt.h>

#include <cstdlib>

#include "crypto/sha256.h"

namespace lk::crypto {

namespace {

// One algorithm provider for the whole process, opened on first use; a
// hash object is made from it for every computation. A failure here means
// the system's cryptography is broken: there is nothing to recover.
BCRYPT_ALG_HANDLE sha256_provider() {
  static const BCRYPT_ALG_HANDLE provider = [] {
    BCRYPT_ALG_HANDLE opened = nullptr;
    if (!BCRYPT_SUCCESS(::BCryptOpenAlgorithmProvider(&opened, BCRYPT_SHA256_ALGORITHM, nullptr, 0)))
      std::abort();
    return opened;
  }();
  return provider;
}

}  // namespace

struct Sha256::State {
  State() { restart(); }
  ~State() { close(); }
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  void restart() {
    close();
    if (!BCRYPT_SUCCESS(::BCryptCreateHash(sha256_provider(), &hash, nullptr, 0, nullptr, 0, 0)))
      std::abort();
  }

  void close() {
    if (hash != nullptr) ::BCryptDestroyHash(hash);
    hash = nullptr;
  }

  BCRYPT_HASH_HANDLE hash = nullptr;
};

Sha256::Sha256() : m_state(std::make_unique<State>()) {}
Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::update(std::span<const std::uint8_t> bytes) {
  // BCryptHashData takes at most 4 GiB at once.
  while (!bytes.empty()) {
    const std::size_t piece = std::min<std::size_t>(bytes.size(), 1u << 30);
    if (!BCRYPT_SUCCESS(::BCryptHashData(m_state->hash, const_cast<PUCHAR>(bytes.data()),
                                         static_cast<ULONG>(piece), 0))) {
      std::abort();
    }
    bytes = bytes.subspan(piece);
  }
}

Sha256Digest Sha256::finish() {
  Sha256Digest digest{};
  if (!BCRYPT_SUCCESS(::BCryptFinishHash(m_state->hash, digest.data(), static_cast<ULONG>(digest.size()), 0)))
    std::abort();
  m_state->restart();
  return digest;
}

}  // namespace lk::crypto
