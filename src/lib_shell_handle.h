// The path service of the desktop application: resource, application data and home directories.
#pragma once

#include <filesystem>
#include <string>

#include "error/expected.h"
#include "lib.h"

namespace lib {

// The directory of the running executable, from /proc/self/exe.
error::Expected<std::filesystem::path, std::string> executable_dir();

// Resource directory: the executable's directory, which holds "resources/nimbrel-skin".
// Application data: "Library/Application Support/<identifier>" inside the home directory, as on
// macOS, so the theme library has the same place on every platform. Home: $HOME, read on every
// call; unset or empty fails with "unknown path".
class DesktopShellHandle final : public ShellHandle {
 public:
  DesktopShellHandle(std::filesystem::path resource_dir, std::string identifier);

  error::Expected<std::filesystem::path, std::string> resource_dir() const override;
  error::Expected<std::filesystem::path, std::string> app_data_dir() const override;
  error::Expected<std::filesystem::path, std::string> home_dir() const override;

 private:
  std::filesystem::path resource_dir_;
  std::string identifier_;
};

}  // namespace lib
