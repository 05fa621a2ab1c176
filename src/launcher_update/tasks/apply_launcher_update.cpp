#include "launcher_update/tasks/apply_launcher_update.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "game/program_search.h"
#include "launcher_update/launcher_update_service.h"
#include "launcher_update/tasks/launcher_zip_checks.h"
#include "launcher_update/tasks/updater_hand_off.h"
#include "net/address_policy.h"
#include "net/http_client.h"
#include "patch/archive_download.h"
#include "patch/files/partial_file.h"
#include "platform/files.h"
#include "platform/known_folders.h"
#include "platform/process.h"
#include "platform/program_files.h"
#include "records/launcher_update.h"
#include "text/ascii.h"
#include "text/unicode_text.h"

namespace lk {
namespace {

namespace fs = std::filesystem;

Error system_error(const std::error_code& failure) {
  return Error::from_os(failure.message(), failure.value());
}

// Holds the service's "applying" flag for one run.
class ApplyClaim {
 public:
  // The flag must already have been set by the caller: the constructor does not set it, yet the
  // destructor clears it. A claim built without winning the exchange would release another run's
  // flag, and so would a copy that ends early, which is why copying is deleted.
  explicit ApplyClaim(std::atomic<bool>& flag) : m_flag(flag) {}
  ApplyClaim(const ApplyClaim&) = delete;
  ApplyClaim& operator=(const ApplyClaim&) = delete;
  ~ApplyClaim() { m_flag.store(false); }

 private:
  std::atomic<bool>& m_flag;
};

// The package address of a check that may be applied, or the refusal.
Result<std::string> checked_package_address(const LauncherUpdateService& service,
                                            const records::LauncherUpdateCheckResult& check) {
  if (check.requires_clean_install) return Error("clean install required");
  if (!check.remote_version) return Error("remote version missing");
  // A digest of nothing but white space counts as missing.
  if (!check.zip_sha256 || text::trim_unicode(*check.zip_sha256).empty()) {
    return Error("launcher update has no SHA-256 digest");
  }
  // The check is handed in by the caller, so the ledger must confirm it before its address and
  // digest are used.
  if (!service.answered_checks || !service.answered_checks->was_answered(check)) {
    return Error("launcher update check does not match");
  }
  std::string address =
      check.zip_url ? *check.zip_url : default_launcher_zip_url(service.config, *check.remote_version);
  // Tested after the choice, so the default address built from the configuration has to pass as
  // well as one named by the check.
  if (!net::is_allowed_remote_address(address)) return Error("launcher update address must use https");
  return address;
}

// One GET of the package, written chunk by chunk into the package file,
// with a progress event after each chunk, within the service's bounds.
class PackageDownload {
 public:
  PackageDownload(shell::Host& host, net::HttpClient& client, std::string address, fs::path package,
                  const PackageDownloadBounds& bounds)
      : m_host(host),
        m_client(client),
        m_address(std::move(address)),
        m_package(std::move(package)),
        m_bounds(bounds) {}

  Result<void> run() {
    net::Request request;
    request.url = m_address;
    net::StreamHandlers handlers;
    handlers.on_head = [this](const net::ResponseHead& head) { return on_head(head); };
    handlers.on_chunk = [this](std::string_view chunk) { return on_chunk(chunk); };
    Result<net::Response> response = m_client.stream(request, handlers);
    // Closed before any result is looked at, so the file is not left open when the download
    // failed. m_file is empty when the head was refused or never arrived.
    Result<void> closed = m_file ? m_file->close() : ok();
    // A handler's own error comes first, since it names the cause, such as an error status or a
    // failed write. After it come the error of the transfer and last that of closing the file.
    if (m_failure) return *m_failure;
    if (!response) return response.error();
    return closed;
  }

 private:
  net::Flow stop(Error failure) {
    // A Flow cannot carry an error, so it is kept here for run to return.
    m_failure = std::move(failure);
    return net::Flow::Stop;
  }

  net::Flow on_head(const net::ResponseHead& head) {
    if (head.status >= 400 && head.status <= 599) return stop(net::status_error(head));
    m_total = parse_content_length(head.content_length().value_or(""));
    if (m_total > m_bounds.max_bytes) return stop(too_large());
    m_window_start = std::chrono::steady_clock::now();
    Result<PartialFile> file = PartialFile::open(m_package, PartialFile::Open::create_empty);
    if (!file) return stop(std::move(file).error());
    m_file.emplace(std::move(*file));
    return net::Flow::Continue;
  }

  Error too_large() const {
    return Error("launcher package is larger than " + std::to_string(m_bounds.max_bytes) + " bytes");
  }

  // Fewer bytes than the minimum speed asks for over a whole window.
  bool too_slow(std::size_t chunk) {
    m_window_bytes += chunk;
    const auto now = std::chrono::steady_clock::now();
    if (now - m_window_start < m_bounds.slow_window) return false;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - m_window_start).count();
    if (m_window_bytes < m_bounds.min_bytes_per_second * static_cast<std::uint64_t>(seconds)) return true;
    m_window_start = now;
    m_window_bytes = 0;
    return false;
  }

  net::Flow on_chunk(std::string_view chunk) {
    if (m_downloaded + chunk.size() > m_bounds.max_bytes) return stop(too_large());
    if (too_slow(chunk.size())) return stop(Error("launcher download is too slow"));
    if (Result<void> written = m_file->append(chunk); !written) return stop(std::move(written).error());
    m_downloaded += chunk.size();
    const double percentage =
        m_total == 0 ? 0.0 : static_cast<double>(m_downloaded) / static_cast<double>(m_total) * 100.0;
    emit_launcher_update_progress(m_host, "downloading", percentage, std::nullopt);
    return net::Flow::Continue;
  }

  shell::Host& m_host;
  net::HttpClient& m_client;
  const std::string m_address;
  const fs::path m_package;
  const PackageDownloadBounds m_bounds;
  std::optional<PartialFile> m_file;
  std::optional<Error> m_failure;
  std::uint64_t m_total = 0;
  std::uint64_t m_downloaded = 0;
  std::chrono::steady_clock::time_point m_window_start{};
  std::uint64_t m_window_bytes = 0;
};

Result<void> download_package(shell::Host& host, const LauncherUpdateService& service,
                              const std::string& address, const fs::path& package) {
  std::error_code failure;
  fs::create_directories(package.parent_path(), failure);
  if (failure) return system_error(failure);
  if (platform::entry_kind(package).value_or(platform::EntryKind::Missing) != platform::EntryKind::Missing)
    fs::remove(package, failure);
  emit_launcher_update_progress(host, "downloading", 0.0, "Downloading launcher update");
  if (!service.client) return Error("failed to build HTTP client");
  if (Result<void> downloaded =
          PackageDownload(host, *service.client, address, package, service.package_bounds).run();
      !downloaded) {
    fs::remove(package, failure);
    return downloaded;
  }
  const std::uintmax_t size = fs::file_size(package, failure);
  if (failure) return system_error(failure);
  if (size == 0) {
    fs::remove(package, failure);
    return Error("downloaded launcher zip is empty");
  }
  return ok();
}

// Copies the updater and starts it with the payload.
Result<void> hand_off_to_updater(const LauncherUpdateService& service, const fs::path& package,
                                 const std::string& digest) {
  const std::optional<fs::path> install_folder = launcher_install_dir(service.config);
  if (!install_folder) return Error("launcher install directory not found");
  const std::optional<fs::path> updater = find_updater_program(service.config);
  if (!updater) return Error(platform::program_file_name("selfrenew") + " not found");
  Result<fs::path> program = platform::current_program_path();
  if (!program) return Error("failed to resolve current exe");

  records::UpdatePayload payload;
  payload.pid = platform::current_process_id();
  // Lower case gives the updater one form of the digest, whichever case the check used. The caller
  // has already trimmed it.
  payload.sha256 = ascii_lower(digest);
  // All three paths are converted before the updater is copied, so a path that payload_path_text
  // refuses ends the run without leaving a copy.
  Result<std::string> restart = payload_path_text(*program);
  if (!restart) return restart.error();
  Result<std::string> target = payload_path_text(*install_folder);
  if (!target) return target.error();
  Result<std::string> zip = payload_path_text(package);
  if (!zip) return zip.error();
  payload.restart = std::move(*restart);
  payload.target = std::move(*target);
  payload.zip = std::move(*zip);
  Result<fs::path> copy = copy_updater_for_this_run(*updater);
  if (!copy) return copy.error();
  // The copy is started, not the program that was found.
  return run_elevated(*copy, updater_parameters(payload));
}

}  // namespace

void emit_launcher_update_progress(shell::Host& host, std::string_view phase, double percentage,
                                   std::optional<std::string> message) {
  // The result of the emit below is dropped on purpose of control flow: an event that fails to go
  // out does not stop the update. Chunk events pass no message, only the phase and the percentage.
  records::LauncherUpdateProgress progress{std::string(phase), percentage, std::move(message)};
  (void)host.emit("launcher-update-progress", records::serialize_launcher_update_progress(progress));
}

Result<void> apply_launcher_update(shell::Host& host, const AppState& state,
                                   const records::LauncherUpdateCheckResult& check) {
  if (Result<void> idle = ensure_game_idle(state); !idle) return idle;
  const LauncherUpdateService& service = state.launcher_update;
  Result<std::string> address = checked_package_address(service, check);
  if (!address) return address.error();
  bool expected = false;
  if (!service.applying->compare_exchange_strong(expected, true)) return Error("launcher update in progress");
  const ApplyClaim claim(*service.applying);

  const fs::path package = service.config.data_dir / "Downloads" / "Launcher.zip";
  if (Result<void> downloaded = download_package(host, service, *address, package); !downloaded) {
    return downloaded;
  }
  const std::string digest(text::trim_unicode(*check.zip_sha256));
  Result<void> checked = validate_launcher_zip(package);
  if (checked) checked = verify_launcher_zip_sha256(package, digest);
  if (!checked) {
    // A package that fails a check is of no use to a later try.
    std::error_code ignored;
    fs::remove(package, ignored);
    return checked;
  }
  emit_launcher_update_progress(host, "applying", 100.0, "Preparing updater");
  if (Result<void> started = hand_off_to_updater(service, package, digest); !started) return started;
  host.exit(0);
  return ok();
}

}  // namespace lk
