// LauncherUpdateService: the self-update's own copy of the configuration,
// its HTTP client, the update checks it has answered and whether an update
// is being applied.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "config/app_config.h"
#include "launcher_update/update_check_ledger.h"
#include "net/http_client.h"

namespace lk {

// Bounds of the package download: it stops once the body passes
// `max_bytes`, and when fewer than `min_bytes_per_second` arrive on average
// over a whole `slow_window` (a body that trickles for as long as the server
// likes; a body that stops altogether ends at the idle time-out).
struct PackageDownloadBounds {
  std::uint64_t max_bytes = std::uint64_t{512} << 20;  // far above any launcher package
  std::uint64_t min_bytes_per_second = 1024;
  std::chrono::seconds slow_window{60};
};

struct LauncherUpdateService {
  AppConfig config;
  // Connect and idle time-outs and no overall deadline of its own: the
  // version check sets its 60-second deadline per request, the package
  // download is bounded by the time-outs and package_bounds.
  std::shared_ptr<net::HttpClient> client;
  std::shared_ptr<UpdateCheckLedger> answered_checks = std::make_shared<UpdateCheckLedger>();
  std::shared_ptr<std::atomic<bool>> applying = std::make_shared<std::atomic<bool>>(false);
  PackageDownloadBounds package_bounds{};
};

// The client's settings: connect time-out 10 s, idle time-out 25 s.
net::ClientSettings launcher_update_client_settings();

// Never fails: when the client cannot be built with those settings, a client
// with the default settings is used; when not even that can be built,
// `client` stays empty and the update commands report the missing client.
LauncherUpdateService create_launcher_update_service(AppConfig config);

// The remote version document: launcher_cdn_base, the mode, "/" and
// launcher_version_file. The mode is percent-encoded as one path segment,
// so no mode can change the address's host or climb out of the folder.
std::string launcher_version_document_url(const AppConfig& config);

// The default launcher package of a version: launcher_cdn_base, the mode,
// "/", the version and "/VellumLauncher.zip", the mode and the version each
// percent-encoded as one path segment.
std::string default_launcher_zip_url(const AppConfig& config, std::string_view version);

}  // namespace lk
