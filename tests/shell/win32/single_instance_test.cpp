#include "shell/win32/single_instance.h"

// windows.h comes first: the other system headers build on it.
#include <windows.h>

#include <aclapi.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <random>

#include "platform/process.h"
#include "platform/win32/wide_text.h"
#include "support/temp_dir.h"

namespace lk::shell::win32 {
namespace {

// A fresh random name for each use keeps tests that run side by side from meeting on the same
// instance.
std::string unique_name() {
  std::random_device random;
  return "lk-test-instance-" + std::to_string(random()) + "-" + std::to_string(random());
}

// The starts the first instance got, in order.
class Received {
 public:
  SingleInstance::StartHandler handler() {
    // The handler runs while the test thread may be blocked in next(), so the queue is only
    // touched under the mutex.
    return [this](InstanceStart start) {
      std::lock_guard lock(m_mutex);
      m_starts.push_back(std::move(start));
      m_arrived.notify_all();
    };
  }
  // Waits for the next start (the test's own time limit ends a hang).
  InstanceStart next() {
    std::unique_lock lock(m_mutex);
    // The condition is tested before sleeping, so a start that arrived before next() was called is
    // not missed.
    m_arrived.wait(lock, [this] { return !m_starts.empty(); });
    InstanceStart start = std::move(m_starts.front());
    m_starts.pop_front();
    return start;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_arrived;
  std::deque<InstanceStart> m_starts;
};

platform::ProcessOutcome run_probe(const std::string& name, const std::vector<std::string>& args,
                                   const std::filesystem::path& folder) {
  // The probe claims its first argument as the name and forwards the rest, so the name must come
  // first.
  std::vector<std::string> arguments{name};
  arguments.insert(arguments.end(), args.begin(), args.end());
  platform::ProcessOptions options{
      .program = LK_INSTANCE_PROBE, .arguments = arguments, .working_folder = folder};
  Result<platform::ProcessOutcome> outcome = platform::run_process(options, {});
  EXPECT_TRUE(outcome) << (outcome ? "" : outcome.error().chain());
  return outcome ? *outcome : platform::ProcessOutcome{};
}

TEST(SingleInstance, ALaterStartForwardsItsArgumentsAndFolderToTheFirstAndLeaves) {
  const std::string name = unique_name();
  Result<SingleInstance> first = SingleInstance::claim(name);
  ASSERT_TRUE(first) << first.error().chain();
  ASSERT_TRUE(first->is_first());
  Received received;
  ASSERT_TRUE(first->listen(received.handler()));

  test::TempDir temp;
  const std::filesystem::path folder = temp.path() / std::filesystem::path(u8"dossier \u00e9t\u00e9 \ud55c");
  std::filesystem::create_directories(folder);
  // The first row strains command-line quoting with spaces, inner quotes, a trailing backslash and
  // an empty last argument. The second takes text outside ASCII through the conversion between
  // UTF-8 and UTF-16.
  const std::vector<std::vector<std::string>> starts = {
      {"lklauncher://signin?code=a b&state=\"x\"", "with space", "quote \"inside\" it", "trailing\\", ""},
      {"\u00fcn\u00ef\u00e7\u00f8d\u00e9", "\ud55c\uad6d\uc5b4 \u65e5\u672c", "--flag=\"a b\\\""},
  };
  for (const std::vector<std::string>& args : starts) {
    platform::ProcessOutcome outcome = run_probe(name, args, folder);
    EXPECT_EQ(outcome.exit_code, 0);
    // "forwarded" has nine letters; the cut leaves out the line ending that the probe prints after
    // it.
    EXPECT_EQ(outcome.standard_output.substr(0, 9), "forwarded") << outcome.standard_output;

    InstanceStart start = received.next();
    // The probe puts its own program path in front, hence one more argument than was passed.
    ASSERT_EQ(start.args.size(), args.size() + 1);
    EXPECT_NE(start.args[0].find("shell_instance_probe"), std::string::npos) << start.args[0];
    EXPECT_EQ(std::vector<std::string>(start.args.begin() + 1, start.args.end()), args);
    EXPECT_EQ(std::filesystem::path(platform::win32::to_wide(start.cwd)), folder);
  }
}

TEST(SingleInstance, TheNameIsHeldUntilTheFirstGoes) {
  const std::string name = unique_name();
  {
    Result<SingleInstance> first = SingleInstance::claim(name);
    ASSERT_TRUE(first && first->is_first());
    Result<SingleInstance> later = SingleInstance::claim(name);
    ASSERT_TRUE(later) << later.error().chain();
    EXPECT_FALSE(later->is_first());
    EXPECT_FALSE(later->listen(Received().handler()));
    EXPECT_FALSE(first->forward({{"x"}, "C:\\"}, std::chrono::seconds(1)));
  }
  Result<SingleInstance> again = SingleInstance::claim(name);
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->is_first());
}

// A first instance busy elsewhere (its error box open before it listens)
// reads nothing: the later start gives up after its wait.
TEST(SingleInstance, ALaterStartGivesUpOnAFirstThatTakesNothing) {
  const std::string name = unique_name();
  Result<SingleInstance> first = SingleInstance::claim(name);
  ASSERT_TRUE(first && first->is_first());
  Result<SingleInstance> later = SingleInstance::claim(name);
  ASSERT_TRUE(later && !later->is_first());
  Result<void> forwarded = later->forward({{"LKLauncher.exe"}, "C:\\"}, std::chrono::milliseconds(300));
  ASSERT_FALSE(forwarded);
  EXPECT_EQ(forwarded.error().message(), "the running launcher does not take the start");
}

#if LK_DEVELOPMENT_BUILD
std::vector<unsigned char> current_user_sid() {
  HANDLE token = nullptr;
  EXPECT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token));
  DWORD size = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> user(size);
  EXPECT_TRUE(::GetTokenInformation(token, TokenUser, user.data(), size, &size));
  ::CloseHandle(token);
  PSID sid = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
  auto* bytes = static_cast<unsigned char*>(sid);
  return std::vector<unsigned char>(bytes, bytes + ::GetLengthSid(sid));
}

TEST(SingleInstance, ThePipeGrantsTheCurrentUserAloneAndInheritsNothing) {
  Result<SingleInstance> first = SingleInstance::claim(unique_name());
  ASSERT_TRUE(first && first->is_first());
  std::wstring pipe = platform::win32::to_wide(first->pipe_name_for_testing());
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // dacl points into the memory of descriptor, so it is valid until LocalFree and is not freed by
  // itself.
  ASSERT_EQ(::GetNamedSecurityInfoW(pipe.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                    &dacl, nullptr, &descriptor),
            static_cast<DWORD>(ERROR_SUCCESS));
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ASSERT_TRUE(::GetSecurityDescriptorControl(descriptor, &control, &revision));
  // A protected list takes no entries from a parent object.
  EXPECT_NE(control & SE_DACL_PROTECTED, 0);
  ASSERT_NE(dacl, nullptr);
  // With a single entry that allows the current user, nobody else is granted access by the list.
  ASSERT_EQ(dacl->AceCount, 1);
  void* entry = nullptr;
  ASSERT_TRUE(::GetAce(dacl, 0, &entry));
  auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
  EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
  std::vector<unsigned char> user = current_user_sid();
  // SidStart is the first part of a SID stored in place at the end of the entry, so its address is
  // the SID's address.
  EXPECT_TRUE(::EqualSid(&allowed->SidStart, user.data()));
  ::LocalFree(descriptor);
}
#endif

}  // namespace
}  // namespace lk::shell::win32
