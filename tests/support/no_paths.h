// Test support: a path service that knows no path, for commands whose tests never reach the disk.
#pragma once

#include <filesystem>
#include <string>

#include "error/expected.h"
#include "ipc/shell_handle.h"

namespace test_support {

class NoPaths : public ipc::ShellHandle {
 public:
  error::Expected<std::filesystem::path, std::string> resource_dir() const override {
    return error::unexpected(std::string("unknown path"));
  }
  error::Expected<std::filesystem::path, std::string> app_data_dir() const override {
    return error::unexpected(std::string("unknown path"));
  }
  error::Expected<std::filesystem::path, std::string> home_dir() const override {
    return error::unexpected(std::string("unknown path"));
  }
};

}  // namespace test_support
