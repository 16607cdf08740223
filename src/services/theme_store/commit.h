// Moving a complete staged theme into place, keeping the old copy until the new one stands.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "error/result.h"
#include "services/theme_store/library_dir.h"
#include "services/theme_store/working_folders.h"

namespace services::theme_store {

// The names in the library of one install or save.
struct WorkingDirectories {
  std::string theme;    // the id
  std::string staging;  // "." + id + ".install-" or ".save-" + random
  std::string backup;   // "." + id + ".backup-" + random
};

enum class GuardTheme { Yes, No };

// Puts `dirs.staging` at `dirs.theme`, both in the open library. Where the file system can exchange
// two directories in one step the theme never vanishes, not even for an instant; elsewhere the old
// copy is first moved to the backup name. The old copy is then removed relative to the library.
error::Result<error::Unit> commit_theme(const LibraryDir& library, const WorkingDirectories& dirs,
                                        GuardTheme guard);

// One file of a staged theme and the code its failed write reports.
struct StagedFile {
  std::string_view name;
  std::string_view content;
  std::string_view write_code;
};

// Creates the staging directory alone, writes `files` into it in order, flushes them and commits.
// When a write or the commit fails, the staging directory is removed (quietly) before the failure
// is reported.
error::Result<error::Unit> stage_and_commit(const LibraryDir& library,
                                            const WorkingDirectories& dirs,
                                            std::span<const StagedFile> files, GuardTheme guard);

// The staging directory of `staging_kind` (WorkingKind::Install or Save) and the backup
// directory of theme `id`, with one fresh random part shared by the two.
WorkingDirectories working_directories(std::string_view id, WorkingKind staging_kind);

}  // namespace services::theme_store
