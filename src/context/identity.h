// Who the application is: the values its windows, its installer entry and
// the credential store (the identifier is the service name) go by.
#pragma once

#include <string_view>

namespace lk::context {

struct Version {
  int major;
  int minor;
  int patch;
  std::string_view text;
};

struct Identity {
  std::string_view product_name = "LKLauncher";
  std::string_view main_binary_name = "LKLauncher";
  Version version = {2, 0, 14, "2.0.14"};
  std::string_view identifier = "com.vantor.lklauncher";
  std::string_view author = "Vantor";
  std::string_view description = "Larkmoor Game Launcher";
  std::string_view package_name = "lklauncher";
};

}  // namespace lk::context
