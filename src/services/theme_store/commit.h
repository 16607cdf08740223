// Moving a complete staged theme into place, keeping the old copy until the new one stands.
#pragma once

#include <filesystem>
#include <span>
#include <string_view>

#include "error/result.h"

namespace services::theme_store {

struct WorkingDirectories {
  std::filesystem::path library;
  std::filesystem::path theme;    // library / id
  std::filesystem::path staging;  // library / "." + id + ".install-" or ".save-" + random
  std::filesystem::path backup;   // library / "." + id + ".backup-" + random
};

enum class GuardTheme { Yes, No };

// Puts `dirs.staging` at `dirs.theme`. Where the file system can exchange two directories in one
// step the theme never vanishes, not even for an instant; elsewhere the old copy is first moved
// to the backup name.
error::Result<error::Unit> commit_theme(const WorkingDirectories& dirs, GuardTheme guard);

// One file of a staged theme and the code its failed write reports.
struct StagedFile {
  std::string_view name;
  std::string_view content;
  std::string_view write_code;
};

// Creates the staging directory alone, writes `files` into it in order, flushes them and commits.
// When a write or the commit fails, the staging directory is removed (quietly) before the failure
// is reported.
error::Result<error::Unit> stage_and_commit(const WorkingDirectories& dirs,
                                            std::span<const StagedFile> files, GuardTheme guard);

// "." + id + "." + kind + "-" + random, with a fresh random part shared by the staging and the
// backup directory.
WorkingDirectories working_directories(const std::filesystem::path& library, std::string_view id,
                                       std::string_view staging_kind);

}  // namespace services::theme_store
