/*
 * Turns a ProcessOptions into one CreateProcessW call. The strings are checked before anything is
 * built from them. The child's environment comes next, because a program given by bare name is
 * looked up in the child's PATH rather than in this process's own. The command line, the
 * environment block and the optional handle list follow, and all of these buffers are locals of
 * create_process, so they are still alive when the system call reads them.
 */
#include "platform/win32/process_start.h"

#include <cwchar>
#include <string>
#include <vector>

#include "platform/os_error.h"
#include "platform/win32/wide_text.h"
#include "platform/windows_command_line.h"

namespace lk::platform::win32 {

namespace {

namespace fs = std::filesystem;

bool has_nul(std::string_view text) {
  return text.find('\0') != std::string_view::npos;
}

// Tells whether a "NAME=value" entry is for the bare `name`. The size test comes first: it keeps
// the index in range and ensures both views hold the characters compared, since neither needs a
// closing NUL. "PATHEXT=.EXE" is no match for "PATH", as its fifth character is "E" and not "=".
bool same_name(std::wstring_view entry, std::wstring_view name) {
  return entry.size() > name.size() && entry[name.size()] == L'=' &&
         ::_wcsnicmp(entry.data(), name.data(), name.size()) == 0;
}

std::vector<std::wstring> current_environment() {
  std::vector<std::wstring> entries;
  wchar_t* block = ::GetEnvironmentStringsW();
  if (block == nullptr) return entries;
  // The block is a run of NUL-terminated strings closed by an empty one. In "A=1", NUL, "B=2",
  // NUL, NUL each step moves four characters, and the second lands on the closing NUL.
  for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1)
    entries.emplace_back(entry);
  ::FreeEnvironmentStringsW(block);
  return entries;
}

// Variable names are the same in any letter case on Windows.
std::vector<std::wstring> child_environment(const std::vector<EnvironmentOverride>& overrides) {
  std::vector<std::wstring> entries = current_environment();
  for (const EnvironmentOverride& change : overrides) {
    const std::wstring name = to_wide(change.name);
    // Erasing before appending makes an override replace the inherited entry whatever its letter
    // case. An override without a value just removes the variable, and of two overrides for one
    // name the later wins.
    std::erase_if(entries, [&](const std::wstring& entry) { return same_name(entry, name); });
    if (change.value) entries.push_back(name + L"=" + to_wide(*change.value));
  }
  return entries;
}

// Each entry gets its own NUL and one more ends the block, the layout that current_environment
// reads. A NUL inside an entry would cut it in two, which is why create_process refuses such text
// beforehand.
std::wstring environment_block(const std::vector<std::wstring>& entries) {
  std::wstring block;
  for (const std::wstring& entry : entries) {
    block += entry;
    block += L'\0';
  }
  block += L'\0';
  return block;
}

std::wstring path_variable(const std::vector<std::wstring>& environment) {
  for (const std::wstring& entry : environment) {
    // Five characters are "PATH" and its "=", so "Path=C:\x" gives "C:\x".
    if (same_name(entry, L"PATH")) return entry.substr(5);
  }
  return {};
}

bool is_file(const fs::path& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The program's path: made absolute from this process's folder when it names
// a folder, else the first file of that name (".exe" added when it has no
// extension) in the child's PATH.
Result<fs::path> resolve_program(const fs::path& program, const std::vector<std::wstring>& environment) {
  if (program.empty()) return os_error(ERROR_FILE_NOT_FOUND);
  // A program that names a folder is not looked for here; if it is missing, the error comes from
  // CreateProcessW.
  if (program.has_parent_path() || program.has_root_name()) {
    std::error_code error;
    fs::path absolute = fs::absolute(program, error);
    if (error) return os_error(error.value());
    return absolute;
  }
  fs::path name = program;
  if (!name.has_extension()) name += L".exe";
  const std::wstring search = path_variable(environment);
  std::size_t start = 0;
  while (start < search.size()) {
    std::size_t end = search.find(L';', start);
    if (end == std::wstring::npos) end = search.size();
    // Empty pieces are skipped, since joining one with the name would give a path relative to the
    // current folder. "C:\a;;D:\b" is cut at 0 to 4, has nothing at 5, and goes on from 6 to the
    // end.
    if (end > start) {
      const fs::path candidate = fs::path(search.substr(start, end - start)) / name;
      if (is_file(candidate)) return candidate;
    }
    start = end + 1;
  }
  return os_error(ERROR_FILE_NOT_FOUND);
}

// The program's own name follows its own rule: quoted whole, no escapes (a
// path cannot hold a double quote).
std::wstring command_line(const fs::path& program, const std::vector<std::string>& arguments) {
  std::wstring line = L"\"" + program.wstring() + L"\"";
  if (!arguments.empty()) line += L" " + to_wide(join_windows_command_line(arguments));
  return line;
}

// The list of handles that the child inherits, and nothing else.
class HandleList {
 public:
  // Null handles are left out and repeated ones kept once: with one handle for both output and
  // error, {A, B, B} becomes {A, B}.
  explicit HandleList(const StandardHandles& handles) {
    for (HANDLE handle : handles) {
      bool seen = false;
      for (HANDLE kept : m_handles)
        seen = seen || kept == handle;
      if (!seen && handle != nullptr) m_handles.push_back(handle);
    }
  }
  // A copy would hold a pointer into this object's m_storage, and the same attribute list would be
  // deleted twice.
  HandleList(const HandleList&) = delete;
  HandleList& operator=(const HandleList&) = delete;
  ~HandleList() {
    if (m_attributes != nullptr) ::DeleteProcThreadAttributeList(m_attributes);
  }

  // Sizes the list with a first call, whose failure is expected and ignored, then builds it inside
  // m_storage. The attribute refers to the array in m_handles instead of copying it, so this
  // object must stay alive and unchanged until the process has been created.
  Result<LPPROC_THREAD_ATTRIBUTE_LIST> attributes() {
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    m_storage.resize(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(m_storage.data());
    if (!::InitializeProcThreadAttributeList(list, 1, 0, &size)) return last_os_error();
    // Set only once the list is initialised, and before the update can fail, so the destructor
    // deletes exactly the lists that need it.
    m_attributes = list;
    if (!::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, m_handles.data(),
                                     m_handles.size() * sizeof(HANDLE), nullptr, nullptr)) {
      return last_os_error();
    }
    return list;
  }

 private:
  std::vector<HANDLE> m_handles;
  std::vector<unsigned char> m_storage;
  LPPROC_THREAD_ATTRIBUTE_LIST m_attributes = nullptr;
};

}  // namespace

Result<StartedProcess> create_process(const ProcessOptions& options, DWORD extra_flags,
                                      const std::optional<StandardHandles>& handles) {
  for (const std::string& argument : options.arguments) {
    if (has_nul(argument)) return os_error(ERROR_INVALID_PARAMETER);
  }
  for (const EnvironmentOverride& change : options.environment) {
    // An empty name would match entries such as "=C:=C:\x" in same_name and erase them, and a "="
    // in a name would move the point where the name ends.
    if (change.name.empty() || change.name.find('=') != std::string::npos || has_nul(change.name) ||
        (change.value && has_nul(*change.value))) {
      return os_error(ERROR_INVALID_PARAMETER);
    }
  }
  const std::vector<std::wstring> environment = child_environment(options.environment);
  Result<fs::path> program = resolve_program(options.program, environment);
  if (!program) return program.error();
  // Not const: CreateProcessW may write into its command-line buffer.
  std::wstring line = command_line(*program, options.arguments);
  std::wstring block = environment_block(environment);
  std::wstring folder = options.working_folder ? options.working_folder->wstring() : std::wstring();

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  DWORD flags = options.creation_flags | extra_flags | CREATE_UNICODE_ENVIRONMENT;
  BOOL inherit = FALSE;
  // Declared outside the block below because startup.lpAttributeList points into it until
  // CreateProcessW returns.
  std::optional<HandleList> inherited;
  if (handles) {
    inherited.emplace(*handles);
    Result<LPPROC_THREAD_ATTRIBUTE_LIST> attributes = inherited->attributes();
    if (!attributes) return attributes.error();
    startup.lpAttributeList = *attributes;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = (*handles)[0];
    startup.StartupInfo.hStdOutput = (*handles)[1];
    startup.StartupInfo.hStdError = (*handles)[2];
    flags |= EXTENDED_STARTUPINFO_PRESENT;
    inherit = TRUE;
  }
  PROCESS_INFORMATION info{};
  // A null folder lets the child start in this process's current folder.
  if (!::CreateProcessW(program->c_str(), line.data(), nullptr, nullptr, inherit, flags, block.data(),
                        folder.empty() ? nullptr : folder.c_str(), &startup.StartupInfo, &info)) {
    return last_os_error();
  }
  StartedProcess started;
  // The caller owns both handles that CreateProcessW returns; storing them here has each closed
  // when its owner goes.
  started.process.reset(info.hProcess);
  started.thread.reset(info.hThread);
  started.id = info.dwProcessId;
  return started;
}

}  // namespace lk::platform::win32
