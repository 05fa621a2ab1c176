/*
 * Keeps a short list of offers, oldest first, that remember fills and was_answered searches; one
 * lock guards it, so both may be called from different threads.
 */
#include "launcher_update/update_check_ledger.h"

#include <algorithm>

namespace lk {

UpdateCheckLedger::Offer UpdateCheckLedger::offer_of(const records::LauncherUpdateCheckResult& check) {
  return {check.remote_version, check.zip_url, check.zip_sha256};
}

void UpdateCheckLedger::remember(const records::LauncherUpdateCheckResult& answer) {
  Offer offer = offer_of(answer);
  std::lock_guard guard(m_lock);
  // A repeated offer is not stored twice and keeps its old place in the list, so it is not
  // renewed.
  if (std::find(m_offers.begin(), m_offers.end(), offer) != m_offers.end()) return;
  // Dropping the oldest before adding keeps the size at 32 or less, which the test for equality
  // relies on.
  if (m_offers.size() == kKeptAnswers) m_offers.erase(m_offers.begin());
  m_offers.push_back(std::move(offer));
}

bool UpdateCheckLedger::was_answered(const records::LauncherUpdateCheckResult& check) const {
  const Offer offer = offer_of(check);
  std::lock_guard guard(m_lock);
  return std::find(m_offers.begin(), m_offers.end(), offer) != m_offers.end();
}

}  // namespace lk
