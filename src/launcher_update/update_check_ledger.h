// The update checks that this process has answered with an update to offer.
// "apply_launcher_update" takes its record from the page; the ledger makes
// sure that the package address, digest and version in it are those that
// "check_launcher_update" gave, so no other caller can make the launcher
// download and hand over a package of its choosing.
#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "records/launcher_update.h"

namespace lk {

class UpdateCheckLedger {
 public:
  // The most recent answers kept; the page re-checks every six hours, so
  // this covers far more than one run of the launcher needs.
  static constexpr std::size_t kKeptAnswers = 32;

  void remember(const records::LauncherUpdateCheckResult& answer);

  // True when an answer with exactly this remote version, package address
  // and digest was remembered.
  bool was_answered(const records::LauncherUpdateCheckResult& check) const;

 private:
  struct Offer {
    std::optional<std::string> remote_version;
    std::optional<std::string> zip_url;
    std::optional<std::string> zip_sha256;
    bool operator==(const Offer&) const = default;
  };
  static Offer offer_of(const records::LauncherUpdateCheckResult& check);

  mutable std::mutex m_lock;
  std::vector<Offer> m_offers;
};

}  // namespace lk
