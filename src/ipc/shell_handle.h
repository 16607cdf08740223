// The shell's path service, as every command that touches a file receives it.
#pragma once

#include <filesystem>
#include <string>

#include "error/expected.h"

namespace ipc {

// Each path failure carries the path service's own text ("unknown path" when the home directory
// cannot be determined).
class ShellHandle {
 public:
  virtual ~ShellHandle() = default;
  virtual error::Expected<std::filesystem::path, std::string> resource_dir() const = 0;
  virtual error::Expected<std::filesystem::path, std::string> app_data_dir() const = 0;
  virtual error::Expected<std::filesystem::path, std::string> home_dir() const = 0;
};

}  // namespace ipc
