// The writers' hidden working folders in the library: "." + id + ".install-", ".save-" or
// ".backup-" + random part. A writer that is killed, or whose last removal fails, leaves its own
// behind; each folder of an id that no writer works on any more is either put back (a commit cut
// between its two renames) or removed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "services/theme_store/library_dir.h"

namespace services::theme_store {

enum class WorkingKind { Install, Save, Backup };

// The name of the working folder of `kind` for a writer of `id` that drew `random`.
std::string working_folder_name(std::string_view id, WorkingKind kind, std::string_view random);

// The parts of a working folder's name.
struct WorkingFolder {
  std::string name;
  std::string id;
  WorkingKind kind;
  std::string random;
};
// The working folder that `name` names: the id valid, the random part 32 lowercase hexadecimal
// digits. None for any other name (a theme, a lock file, anything not of the library's own).
std::optional<WorkingFolder> parse_working_folder(std::string_view name);

// Where the directory of theme `id` is missing while a backup of the id and the staging of the
// same commit (the same random part) stand, the commit fell back to two renames and was cut
// between them: the backup is the whole old theme. Unless a writer of the id is at work (its lock
// cannot be taken without waiting), it is put back under the theme's name, as the commit does
// itself when its second rename fails. Any failure leaves things as they were, for a later call.
void restore_cut_commit(const LibraryDir& library, std::string_view id);
// The same, the library opened by its path (not when it is a link) only when the theme is missing.
void restore_cut_commit(const std::filesystem::path& library, std::string_view id);
// The same for every id of the library.
void restore_cut_commits(const LibraryDir& library);

// A writer's tidying before it stages: for `held_id`, whose lock the caller holds, and for every
// other id whose lock it can take without waiting, a cut commit put back, then each working folder
// of the id removed (io::remove_tree_at: a link as a link, never entering a mount). The folders
// of a cut commit that cannot be put back stay, for a later try. Failures are ignored.
void remove_abandoned_working_folders(const LibraryDir& library, std::string_view held_id);

}  // namespace services::theme_store
