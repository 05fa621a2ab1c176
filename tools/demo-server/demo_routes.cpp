/*
 * Maps request paths to the demo content in one DemoSite, which the handlers that need it read
 * through references kept from registration. The game and launcher routes match a path pattern,
 * compare its captured parts with the site's data and answer 404 on a mismatch. The web routes
 * pass query values or the path to the homepage functions. Archives are streamed in chunks and
 * other bodies are set at once. The one state that requests change is the update's `downloaded`
 * flag, which the package route sets and the version document reads.
 */
#include "demo_routes.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "demo_homepage.h"
#include "json/value.h"
#include "json/writer.h"

namespace lk::demo {
namespace {

constexpr const char* kJson = "application/json";
constexpr std::size_t kArchiveChunk = 64 * 1024;

// Keeps a missing parameter apart from an empty one: without "menuId" the result is nullopt, while
// "?menuId=" gives an empty string.
std::optional<std::string> parameter(const httplib::Request& request, const char* name) {
  if (!request.has_param(name)) return std::nullopt;
  return request.get_param_value(name);
}

// Built anew for each request, so the answer changes as soon as `downloaded` does.
std::string launcher_version_document(const DemoSite& site) {
  json::Value document = json::Value::Object{};
  const DemoLauncherUpdate* update = site.launcher_update;
  if (update != nullptr && !update->downloaded) {
    document["Version"] = update->version;
    document["VellumPackageUrl"] = site.origin + update->package_path();
    document["VellumPackageSha256"] = update->package_sha256;
  } else {
    document["Version"] = site.launcher_version;
  }
  document["MinCompatibleVersion"] = "0.0.0";
  return json::to_json(document);
}

// An archive in chunks, paced when a rate is set so the launcher's progress
// can be watched; ranges and HEAD are answered by the server. `done` hears
// whether the whole answer went out.
void serve_archive(httplib::Response& response, const std::string& archive, std::size_t bytes_per_second,
                   std::function<void(bool)> done = {}) {
  // The provider runs after the route's handler has returned. `archive` is captured by reference
  // and must therefore live in the site or the update, not in the handler.
  response.set_content_provider(
      archive.size(), "application/zip",
      [&archive, bytes_per_second](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        // `length` is what remains to be sent, so the last chunk may be short: 150000 bytes go out
        // as 65536, 65536 and 18928.
        const std::size_t chunk = std::min(length, kArchiveChunk);
        if (!sink.write(archive.data() + offset, chunk)) return false;
        // Multiplying first keeps the fraction of a second that integer division would drop: 65536
        // bytes at 1048576 per second wait 62500 microseconds. The test also avoids a division by
        // zero.
        if (bytes_per_second > 0)
          std::this_thread::sleep_for(std::chrono::microseconds(chunk * 1000000 / bytes_per_second));
        return true;
      },
      [done = std::move(done)](bool success) {
        // The game archive passes no callback, and calling an empty std::function throws.
        if (done) done(success);
      });
}

void serve_png(httplib::Response& response, const DemoArt& art, const std::string& name) {
  const std::string* bytes = art.png(name);
  if (bytes == nullptr) {
    response.status = 404;
    return;
  }
  response.set_content(*bytes, "image/png");
}

void add_game_routes(httplib::Server& server, const DemoSite& site) {
  const DemoGame& game = site.game;
  // The server takes the first pattern that matches, and the archive's pattern below also fits
  // gameinfo.json, so this route must be registered before it.
  server.Get(R"(/ewake/game/emberwake/[^/]+/gameinfo\.json)",
             [&game](const httplib::Request&, httplib::Response& response) {
               response.set_content(records::game_info_to_json(game.info), kJson);
             });
  server.Get(R"(/ewake/game/emberwake/[^/]+/([^/]+))",
             [&site](const httplib::Request& request, httplib::Response& response) {
               if (request.matches[1] != site.game.info.zip_file_name) {
                 response.status = 404;
                 return;
               }
               serve_archive(response, site.game.archive, site.archive_bytes_per_second);
             });
  // Must precede the route for single files, whose last group would match "filelist.json" too.
  server.Get(R"(/ewake/game/emberwake/[^/]+/([^/]+)/filelist\.json)",
             [&game](const httplib::Request& request, httplib::Response& response) {
               if (request.matches[1] != game.info.version) {
                 response.status = 404;
                 return;
               }
               response.set_content(game.file_list, kJson);
             });
  // The last group may contain slashes, so files in subfolders are found by their path below the
  // version. A null result is tested before `file` is used.
  server.Get(R"(/ewake/game/emberwake/[^/]+/([^/]+)/(.+))",
             [&game](const httplib::Request& request, httplib::Response& response) {
               const DemoGameFile* file = find_demo_file(game, request.matches[2]);
               if (request.matches[1] != game.info.version || file == nullptr) {
                 response.status = 404;
                 return;
               }
               response.set_content(file->content, "application/octet-stream");
             });
}

void add_launcher_routes(httplib::Server& server, const DemoSite& site) {
  server.Get(R"(/ewake/launcher/[^/]+/NewLauncherVer\.json)",
             [&site](const httplib::Request&, httplib::Response& response) {
               response.set_content(launcher_version_document(site), kJson);
             });
  // Without an update no package route exists. The path is fixed here, so the update's version
  // must be set before registration.
  if (DemoLauncherUpdate* update = site.launcher_update) {
    server.Get(update->package_path(), [&site, update](const httplib::Request&, httplib::Response& response) {
      // Once true, the flag stays true: a later transfer that breaks off does not bring the offer
      // back.
      serve_archive(response, update->package, site.archive_bytes_per_second,
                    [update](bool success) { update->downloaded = update->downloaded || success; });
    });
  }
  server.Get(R"(/ewake/launcher/[^/]+/background/(launcher_bg_[12]\.png))",
             [&site](const httplib::Request& request, httplib::Response& response) {
               serve_png(response, site.art, request.matches[1].str());
             });
  server.Get(R"(/demo/art/([a-z0-9_]+\.png))",
             [&site](const httplib::Request& request, httplib::Response& response) {
               serve_png(response, site.art, request.matches[1].str());
             });
}

void add_web_routes(httplib::Server& server, const DemoSite& site) {
  server.Get("/api/projects", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(projects_answer(), kJson);
  });
  server.Get("/api/projects/" + std::to_string(kDemoProjectId) + "/banners",
             [&site](const httplib::Request&, httplib::Response& response) {
               response.set_content(banners_answer(site.origin), kJson);
             });
  server.Get("/api/menus/tree", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(menu_tree_answer(), kJson);
  });
  server.Get("/api/posts", [&site](const httplib::Request& request, httplib::Response& response) {
    response.set_content(
        posts_answer(site.origin, parameter(request, "menuId"), parameter(request, "categoryTag")), kJson);
  });
  server.Get(R"(/projects/.*)", [](const httplib::Request& request, httplib::Response& response) {
    response.set_content(site_page(request.path), "text/html; charset=utf-8");
  });
}

}  // namespace

// The three groups answer under separate path prefixes, so their order is free, unlike the order
// within the game's routes.
void add_demo_routes(httplib::Server& server, const DemoSite& site) {
  add_game_routes(server, site);
  add_launcher_routes(server, site);
  add_web_routes(server, site);
}

}  // namespace lk::demo
