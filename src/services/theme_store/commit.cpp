#include "services/theme_store/commit.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "error/codes.h"
#include "io/remove_tree.h"
#include "services/theme_store/managed_paths.h"
#include "services/theme_store/random_id.h"

namespace services::theme_store {

namespace fs = std::filesystem;

namespace {

int rename_path(const fs::path& from, const fs::path& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// 0, or the errno of the exchange.
int exchange_paths(const fs::path& a, const fs::path& b) {
  const long done = ::syscall(SYS_renameat2, AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(),
                              static_cast<unsigned>(RENAME_EXCHANGE));
  return done == 0 ? 0 : errno;
}

}  // namespace

WorkingDirectories working_directories(const fs::path& library, std::string_view id,
                                       std::string_view staging_kind) {
  const std::string random = random_hex32();
  const std::string prefix = "." + std::string(id) + ".";
  return WorkingDirectories{
      .library = library,
      .theme = library / std::string(id),
      .staging = library / (prefix + std::string(staging_kind) + "-" + random),
      .backup = library / (prefix + "backup-" + random),
  };
}

error::Result<error::Unit> commit_theme(const WorkingDirectories& dirs, GuardTheme guard) {
  // The staged files themselves were flushed as they were written; their names go to disk before
  // the theme's name can point at them.
  io::sync_directory(dirs.staging);

  if (!io::path_exists(dirs.theme)) {
    if (const int failure = rename_path(dirs.staging, dirs.theme)) {
      return error::fail(io::io_error_with_os_number(error::code::COMMIT_THEME_FAILED, failure));
    }
    io::sync_directory(dirs.library);
    return error::Unit{};
  }

  if (guard == GuardTheme::Yes) {
    if (auto guarded = reject_symlink(dirs.theme); !guarded) return error::fail(guarded.error());
  }

  if (exchange_paths(dirs.staging, dirs.theme) == 0) {
    // The old tree now sits under the staging name, invisible to every reader.
    io::sync_directory(dirs.library);
    if (const auto failure = io::remove_tree(dirs.staging)) {
      return error::fail(
          io::io_error_with_os_number(error::code::REMOVE_THEME_BACKUP_FAILED, failure));
    }
    return error::Unit{};
  }
  // Where the exchange is refused (a file system without it, or a theme directory removed from
  // outside meanwhile), the two renames below decide with their usual codes.

  if (const int failure = rename_path(dirs.theme, dirs.backup)) {
    return error::fail(io::io_error_with_os_number(error::code::BACKUP_THEME_FAILED, failure));
  }
  if (const int failure = rename_path(dirs.staging, dirs.theme)) {
    if (!io::path_exists(dirs.theme)) rename_path(dirs.backup, dirs.theme);
    return error::fail(io::io_error_with_os_number(error::code::COMMIT_THEME_FAILED, failure));
  }
  io::sync_directory(dirs.library);
  if (const auto failure = io::remove_tree(dirs.backup)) {
    return error::fail(
        io::io_error_with_os_number(error::code::REMOVE_THEME_BACKUP_FAILED, failure));
  }
  return error::Unit{};
}

error::Result<error::Unit> stage_and_commit(const WorkingDirectories& dirs,
                                            std::span<const StagedFile> files, GuardTheme guard) {
  if (const auto failure = io::make_directory(dirs.staging)) {
    return error::fail(
        io::io_error_with_os_number(error::code::CREATE_THEME_STAGING_FAILED, failure));
  }
  auto outcome = [&]() -> error::Result<error::Unit> {
    for (const auto& file : files) {
      if (const auto failure = io::write_file_flushed(dirs.staging / file.name, file.content)) {
        return error::fail(io::io_error_with_os_number(file.write_code, failure));
      }
    }
    return commit_theme(dirs, guard);
  }();
  // Quietly: the failure reported is the one that ended the write.
  if (!outcome) io::remove_tree(dirs.staging);
  return outcome;
}

}  // namespace services::theme_store
