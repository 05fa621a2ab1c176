// The new launcher's installer as the migration tests script it, and the new
// launcher's stand-in: one program, told apart by the name it runs under.
//
// As the stand-in (a name that begins with "LKLauncher") it writes its
// working folder and name to "stand-in-started.txt" in $TMPDIR and ends.
//
// As the installer it records what it was given in "installer-run.txt" in
// $TMPDIR (its arguments, the status and marker files as it found them),
// checks its five arguments against the marker, and then, as
// LK_FAKE_INSTALLER_OUTCOME says:
//   "success" (or unset): copies itself into the install folder under the
//       edition's launcher name and writes "success";
//   "failed": writes "failed" and LK_FAKE_INSTALLER_MESSAGE;
//   "none": writes nothing.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path temp_folder() {
  const char* temp = std::getenv("TMPDIR");
  return temp != nullptr ? fs::path(temp) : fs::path("/tmp");
}

std::string read_text(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

void write_text(const fs::path& path, const std::string& text) {
  const fs::path partial = path.string() + ".partial";
  std::ofstream(partial, std::ios::binary | std::ios::trunc) << text;
  fs::rename(partial, path);
}

void write_status(const std::string& state, const std::string& message) {
  write_text(temp_folder() / "lklauncher-legacy-migrate-status.txt", state + "\n" + message + "\n");
}

std::string launcher_name(const std::string& mode) {
  if (mode == "review") return "LKLauncher_review";
  if (mode == "dev") return "LKLauncher_dev";
  return "LKLauncher";
}

int run_as_stand_in(const std::string& name) {
  write_text(temp_folder() / "stand-in-started.txt", fs::current_path().string() + "\n" + name + "\n");
  return 0;
}

int run_as_installer(const std::vector<std::string>& arguments) {
  const std::string status = read_text(temp_folder() / "lklauncher-legacy-migrate-status.txt");
  const std::string marker = read_text(temp_folder() / "lklauncher-legacy-migrate.txt");
  std::string record;
  for (const std::string& argument : arguments)
    record += argument + "\n";
  write_text(temp_folder() / "installer-run.txt", record + "--\n" + status + "--\n" + marker);

  const std::size_t line_end = marker.find('\n');
  const std::string mode = marker.substr(0, line_end);
  const std::string folder = line_end == std::string::npos ? "" : marker.substr(line_end + 1);
  const std::vector<std::string> expected{"/P", "/UPDATE", "/R", "--legacy-migrate=1",
                                          "--legacy-mode=" + mode};
  if (arguments != expected || folder.empty() || folder.back() != '\n') {
    write_status("failed", "fake installer: arguments and marker do not agree");
    return 1;
  }
  const char* outcome_variable = std::getenv("LK_FAKE_INSTALLER_OUTCOME");
  const std::string outcome = outcome_variable != nullptr ? outcome_variable : "success";
  if (outcome == "none") return 0;
  if (outcome == "failed") {
    const char* message = std::getenv("LK_FAKE_INSTALLER_MESSAGE");
    write_status("failed", message != nullptr ? message : "");
    return 0;
  }
  const fs::path target = fs::path(folder.substr(0, folder.size() - 1)) / launcher_name(mode);
  // Renamed over the older program, which may still be running.
  const fs::path partial = target.string() + ".partial";
  fs::copy_file("/proc/self/exe", partial, fs::copy_options::overwrite_existing);
  fs::rename(partial, target);
  write_status("success", "installed");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string name = fs::path(argv[0]).filename().string();
  if (name.starts_with("LKLauncher")) return run_as_stand_in(name);
  return run_as_installer(std::vector<std::string>(argv + 1, argv + argc));
}
