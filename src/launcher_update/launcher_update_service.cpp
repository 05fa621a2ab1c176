#include "launcher_update/launcher_update_service.h"

#include <chrono>

#include "net/url.h"

namespace lk {

LauncherUpdateService create_launcher_update_service(AppConfig config) {
  net::ClientSettings settings;
  settings.overall_timeout = std::chrono::seconds(60);
  Result<std::shared_ptr<net::HttpClient>> client = net::make_http_client(settings);
  if (!client) client = net::make_http_client({});
  return LauncherUpdateService{std::move(config), client ? std::move(*client) : nullptr};
}

std::string launcher_version_document_url(const AppConfig& config) {
  return config.launcher_cdn_base + net::encode_path_segment(config.mode) + "/" +
         config.launcher_version_file;
}

std::string default_launcher_zip_url(const AppConfig& config, std::string_view version) {
  return config.launcher_cdn_base + net::encode_path_segment(config.mode) + "/" +
         net::encode_path_segment(version) + "/VellumLauncher.zip";
}

}  // namespace lk
