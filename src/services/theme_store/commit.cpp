#include "services/theme_store/commit.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "error/codes.h"
#include "io/dir.h"
#include "io/io.h"
#include "io/io_error.h"
#include "io/remove_tree.h"
#include "services/theme_store/managed_paths.h"
#include "services/theme_store/random_id.h"

namespace services::theme_store {

namespace {

// 0, or the errno of the rename.
int rename_in(int library, const std::string& from, const std::string& to) {
  return ::renameat(library, from.c_str(), library, to.c_str()) == 0 ? 0 : errno;
}

// 0, or the errno of the exchange.
int exchange_in(int library, const std::string& a, const std::string& b) {
  const long done = ::syscall(SYS_renameat2, library, a.c_str(), library, b.c_str(),
                              static_cast<unsigned>(RENAME_EXCHANGE));
  return done == 0 ? 0 : errno;
}

// The existence test: links followed, any failure absent.
bool exists_in(int library, const std::string& name) {
  struct stat info {};
  return ::fstatat(library, name.c_str(), &info, 0) == 0;
}

// The staged files themselves were flushed as they were written; their names go to disk before
// the theme's name can point at them.
void sync_staging(int library, const std::string& staging) {
  if (const auto dir = io::open_dir_nofollow(library, staging, io::OtherMount::Enter)) {
    io::sync_directory(dir->get());
  }
}

error::Result<error::Unit> remove_old_copy(int library, const std::string& name) {
  if (const auto failure = io::remove_tree_at(library, name)) {
    return error::fail(
        io::io_error_with_os_number(error::code::REMOVE_THEME_BACKUP_FAILED, failure));
  }
  return error::Unit{};
}

}  // namespace

WorkingDirectories working_directories(std::string_view id, WorkingKind staging_kind) {
  const std::string random = random_hex32();
  return WorkingDirectories{
      .theme = std::string(id),
      .staging = working_folder_name(id, staging_kind, random),
      .backup = working_folder_name(id, WorkingKind::Backup, random),
  };
}

error::Result<error::Unit> commit_theme(const LibraryDir& library, const WorkingDirectories& dirs,
                                        GuardTheme guard) {
  const int at = library.fd.get();
  sync_staging(at, dirs.staging);

  if (!exists_in(at, dirs.theme)) {
    if (const int failure = rename_in(at, dirs.staging, dirs.theme)) {
      return error::fail(io::io_error_with_os_number(error::code::COMMIT_THEME_FAILED, failure));
    }
    io::sync_directory(at);
    return error::Unit{};
  }

  if (guard == GuardTheme::Yes) {
    if (auto guarded = reject_symlink_at(at, dirs.theme, library.path / dirs.theme); !guarded) {
      return error::fail(guarded.error());
    }
  }

  if (exchange_in(at, dirs.staging, dirs.theme) == 0) {
    // The old tree now sits under the staging name, invisible to every reader.
    io::sync_directory(at);
    return remove_old_copy(at, dirs.staging);
  }
  // Where the exchange is refused (a file system without it, or a theme directory removed from
  // outside meanwhile), the two renames below decide with their usual codes. A process killed
  // between them leaves the old theme under the backup name beside the staging, which the next
  // operation on the library puts back (working_folders.h).

  if (const int failure = rename_in(at, dirs.theme, dirs.backup)) {
    return error::fail(io::io_error_with_os_number(error::code::BACKUP_THEME_FAILED, failure));
  }
  if (const int failure = rename_in(at, dirs.staging, dirs.theme)) {
    if (!exists_in(at, dirs.theme)) rename_in(at, dirs.backup, dirs.theme);
    return error::fail(io::io_error_with_os_number(error::code::COMMIT_THEME_FAILED, failure));
  }
  io::sync_directory(at);
  return remove_old_copy(at, dirs.backup);
}

error::Result<error::Unit> stage_and_commit(const LibraryDir& library,
                                            const WorkingDirectories& dirs,
                                            std::span<const StagedFile> files, GuardTheme guard) {
  const int at = library.fd.get();
  if (::mkdirat(at, dirs.staging.c_str(), 0777) != 0) {
    return error::fail(
        io::io_error_with_os_number(error::code::CREATE_THEME_STAGING_FAILED, io::last_error()));
  }
  auto outcome = [&]() -> error::Result<error::Unit> {
    const auto staging = io::open_dir_nofollow(at, dirs.staging, io::OtherMount::Enter);
    if (!staging) {
      return error::fail(
          io::io_error_with_os_number(error::code::CREATE_THEME_STAGING_FAILED, staging.error()));
    }
    for (const auto& file : files) {
      if (const auto failure = io::write_file_flushed_at(staging->get(), file.name, file.content)) {
        return error::fail(io::io_error_with_os_number(file.write_code, failure));
      }
    }
    return commit_theme(library, dirs, guard);
  }();
  // Quietly: the failure reported is the one that ended the write.
  if (!outcome) io::remove_tree_at(at, dirs.staging);
  return outcome;
}

}  // namespace services::theme_store
