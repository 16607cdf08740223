#include "app/paths.h"

#include <system_error>

#include "build_config.h"

namespace app {

error::Expected<std::filesystem::path, std::string> home_from_env(const char* home) {
  if (home == nullptr || *home == '\0') return error::unexpected(std::string(kUnknownPath));
  return std::filesystem::path(home);
}

std::filesystem::path app_data_dir_in(const std::filesystem::path& home) {
  return home / "Library" / "Application Support" / build_config::kAppIdentifier;
}

std::filesystem::path resource_dir_for_executable(const std::filesystem::path& exe) {
  const auto beside = exe.parent_path();
  auto installed = beside.parent_path() / "share" / build_config::kAppIdentifier;
  std::error_code ec;
  if (std::filesystem::is_directory(installed / "resources" / "nimbrel-skin", ec)) return installed;
  return beside;
}

FixedShellHandle::FixedShellHandle(std::filesystem::path resource_dir, const char* home)
    : resource_dir_(std::move(resource_dir)) {
  if (auto found = home_from_env(home)) home_ = std::move(found).value();
}

error::Expected<std::filesystem::path, std::string> FixedShellHandle::resource_dir() const {
  return resource_dir_;
}

error::Expected<std::filesystem::path, std::string> FixedShellHandle::app_data_dir() const {
  if (!home_) return error::unexpected(std::string(kUnknownPath));
  return app_data_dir_in(*home_);
}

error::Expected<std::filesystem::path, std::string> FixedShellHandle::home_dir() const {
  if (!home_) return error::unexpected(std::string(kUnknownPath));
  return *home_;
}

}  // namespace app
