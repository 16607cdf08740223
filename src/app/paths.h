// The path rules of the shell's path service, shared by the application's shell and the IPC
// harness.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "error/expected.h"
#include "ipc/shell_handle.h"

namespace app {

// The path service's text when the home directory cannot be determined.
inline constexpr const char* kUnknownPath = "unknown path";

// The home directory named by the value of HOME; unset (null) or empty names none.
error::Expected<std::filesystem::path, std::string> home_from_env(const char* home);

// "Library/Application Support/" + the application identifier, inside the home directory.
std::filesystem::path app_data_dir_in(const std::filesystem::path& home);

// The resource directory of the executable at `exe`: in the installed layout the application's
// data directory "<exe dir>/../share/<identifier>", when it holds "resources/nimbrel-skin";
// otherwise the executable's own directory, as in the build folder.
std::filesystem::path resource_dir_for_executable(const std::filesystem::path& exe);

// A path service whose answers are fixed when it is made: the resource directory as given, the
// home directory from the value HOME had at start-up.
class FixedShellHandle final : public ipc::ShellHandle {
 public:
  FixedShellHandle(std::filesystem::path resource_dir, const char* home);

  error::Expected<std::filesystem::path, std::string> resource_dir() const override;
  error::Expected<std::filesystem::path, std::string> app_data_dir() const override;
  error::Expected<std::filesystem::path, std::string> home_dir() const override;

 private:
  std::filesystem::path resource_dir_;
  std::optional<std::filesystem::path> home_;
};

}  // namespace app
