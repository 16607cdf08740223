/*
 * Resolves the desktop shell's directories: the resource directory is the one given at
 * construction, home is read from $HOME on each call, and the application data directory is built
 * under that home, so it fails whenever home does.
 */
#include "lib_shell_handle.h"

#include <cstdlib>
#include <system_error>

namespace lib {

error::Expected<std::filesystem::path, std::string> executable_dir() {
  std::error_code ec;
  // The link target is the running executable's full path; its parent is the directory, and a
  // failure carries the system error's text.
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return error::unexpected(ec.message());
  return exe.parent_path();
}

DesktopShellHandle::DesktopShellHandle(std::filesystem::path resource_dir, std::string identifier)
    : resource_dir_(std::move(resource_dir)), identifier_(std::move(identifier)) {}

error::Expected<std::filesystem::path, std::string> DesktopShellHandle::resource_dir() const {
  return resource_dir_;
}

error::Expected<std::filesystem::path, std::string> DesktopShellHandle::home_dir() const {
  const char* home = std::getenv("HOME");
  // An empty HOME is treated the same as an unset one.
  if (home == nullptr || *home == '\0') return error::unexpected(std::string("unknown path"));
  return std::filesystem::path(home);
}

error::Expected<std::filesystem::path, std::string> DesktopShellHandle::app_data_dir() const {
  auto home = home_dir();
  if (!home) return error::unexpected(std::move(home).error());
  return *home / "Library" / "Application Support" / identifier_;
}

}  // namespace lib
