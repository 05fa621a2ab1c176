/*
 * Builds the update answer by narrowing step by step. A development build stops before any
 * request, and a failed fetch or blank version becomes a network error. A local version that does
 * not rank older gets an answer without package fields. What remains is an offer, which is
 * recorded in the shared ledger just before it is returned.
 */
#include "launcher_update/tasks/check_launcher_update.h"

#include <chrono>
#include <optional>
#include <string>

#include "launcher_update/tasks/installed_build.h"
#include "launcher_update/tasks/launcher_version_order.h"
#include "net/address_policy.h"
#include "text/unicode_text.h"

namespace lk {
namespace {

constexpr std::chrono::seconds kCheckDeadline{60};

// An absent text and one of nothing but white space count alike, so a document that carries an
// empty field gets the same fallback as one that omits it.
bool is_blank(const std::optional<std::string>& text) {
  return !text || text::trim_unicode(*text).empty();
}

std::optional<records::LauncherVersionInfo> fetch_version_document(const LauncherUpdateService& service) {
  const std::string address = launcher_version_document_url(service.config);
  if (!service.client || !net::is_allowed_remote_address(address)) return std::nullopt;
  net::Request request;
  request.url = address;
  request.overall_timeout = kCheckDeadline;
  Result<net::Response> response = service.client->fetch(request);
  // Only 400 to 599 fail by status. Any other status goes on to the parser, where a body that is
  // not a version document ends as nullopt too.
  if (!response || (response->head.status >= 400 && response->head.status <= 599)) return std::nullopt;
  Result<records::LauncherVersionInfo> document = records::deserialize_launcher_version_info(response->body);
  if (!document) return std::nullopt;
  return std::move(*document);
}

}  // namespace

records::LauncherUpdateCheckResult network_error_check_result(std::string_view local_version) {
  records::LauncherUpdateCheckResult result;
  result.local_version = std::string(local_version);
  result.network_error = true;
  return result;
}

records::LauncherUpdateCheckResult check_launcher_update(const LauncherUpdateService& service) {
  const std::string& local = service.config.version;
  if (!is_installed_build()) {
    records::LauncherUpdateCheckResult result;
    result.local_version = local;
    return result;
  }
  std::optional<records::LauncherVersionInfo> document = fetch_version_document(service);
  if (!document) return network_error_check_result(local);
  // Trimmed before comparing because the version order does not parse text with blanks around it:
  // " 2.1.0 " would otherwise never be offered.
  const std::string remote(text::trim_unicode(document->version));
  if (remote.empty()) return network_error_check_result(local);
  // Without a stated minimum, 0.0.0 stands in, so a local 2.0.0 is not below it and no clean
  // install is asked for.
  const std::string min = document->min_compatible_version.value_or("0.0.0");

  records::LauncherUpdateCheckResult result;
  result.local_version = local;
  result.remote_version = remote;
  result.min_compatible_version = min;
  result.download_url = document->download_url;
  if (!is_launcher_version_older(local, remote)) return result;

  result.update_needed = true;
  result.requires_clean_install = is_launcher_version_older(local, min);
  result.zip_url = is_blank(document->vellum_package_url) ? default_launcher_zip_url(service.config, remote)
                                                          : *document->vellum_package_url;
  result.zip_sha256 =
      is_blank(document->vellum_package_sha256) ? document->sha256 : document->vellum_package_sha256;
  // This must follow the package fields: was_answered later compares version, address and digest,
  // so an answer recorded before they were set would not match the one returned here.
  if (service.answered_checks) service.answered_checks->remember(result);
  return result;
}

}  // namespace lk
