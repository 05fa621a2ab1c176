// shell_instance_probe NAME [ARG...]: claims NAME; as a later instance it
// forwards its program path, the ARGs and its working folder, prints
// "forwarded" and exits 0. As the first one it prints "first" and exits 2.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/win32/wide_text.h"
#include "shell/win32/single_instance.h"
#include "text/path_text.h"

using lk::shell::win32::InstanceStart;
using lk::shell::win32::SingleInstance;

int wmain(int count, wchar_t** words) {
  if (count < 2) return 64;
  std::vector<std::string> args{lk::platform::win32::to_utf8(words[0])};
  for (int index = 2; index < count; ++index)
    args.push_back(lk::platform::win32::to_utf8(words[index]));
  lk::Result<SingleInstance> instance = SingleInstance::claim(lk::platform::win32::to_utf8(words[1]));
  if (!instance) {
    std::printf("%s\n", instance.error().chain().c_str());
    return 1;
  }
  if (instance->is_first()) {
    std::printf("first\n");
    return 2;
  }
  InstanceStart start{args, lk::text::path_to_utf8(std::filesystem::current_path())};
  lk::Result<void> forwarded = instance->forward(start, std::chrono::seconds(10));
  std::printf("%s\n", forwarded ? "forwarded" : forwarded.error().chain().c_str());
  return forwarded ? 0 : 1;
}
