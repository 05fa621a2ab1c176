/*
 * Sets up the update service and builds the addresses of the version document and the default
 * package. Both addresses join launcher_cdn_base to the mode without adding a slash, so the base
 * must end with its own.
 */
#include "launcher_update/launcher_update_service.h"

#include <chrono>

#include "net/url.h"

namespace lk {

net::ClientSettings launcher_update_client_settings() {
  net::ClientSettings settings;
  settings.connect_timeout = std::chrono::seconds(10);
  settings.idle_timeout = std::chrono::seconds(25);
  return settings;
}

LauncherUpdateService create_launcher_update_service(AppConfig config) {
  Result<std::shared_ptr<net::HttpClient>> client = net::make_http_client(launcher_update_client_settings());
  // Tried only when the first client could not be made. If this fails too, the pointer stays null,
  // which download_package tests before using it.
  if (!client) client = net::make_http_client({});
  LauncherUpdateService service;
  service.config = std::move(config);
  if (client) service.client = std::move(*client);
  return service;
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
