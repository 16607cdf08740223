#include "services/theme_store/working_folders.h"

#include <stdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <map>
#include <utility>
#include <vector>

#include "domain/manifest.h"
#include "io/dir.h"
#include "io/io.h"
#include "io/remove_tree.h"
#include "services/theme_store/writer_lock.h"

namespace services::theme_store {

namespace {

constexpr std::size_t kRandomDigits = 32;

struct KindName {
  WorkingKind kind;
  std::string_view word;
};
constexpr std::array<KindName, 3> kKinds = {{
    {WorkingKind::Install, "install"},
    {WorkingKind::Save, "save"},
    {WorkingKind::Backup, "backup"},
}};

bool lowercase_hex(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

using FoldersById = std::map<std::string, std::vector<WorkingFolder>, std::less<>>;

// The working folders of the library, by id; of `only` alone when it is given.
FoldersById working_folders(int library, std::optional<std::string_view> only = std::nullopt) {
  FoldersById found;
  const io::DirStream stream = io::list_dir(library);
  if (!stream) return found;
  while (const dirent* entry = ::readdir(stream.get())) {
    auto folder = parse_working_folder(entry->d_name);
    if (!folder || (only && folder->id != *only)) continue;
    std::string id = folder->id;
    found[std::move(id)].push_back(std::move(*folder));
  }
  return found;
}

// The working folders of `id` alone, as they stand now.
std::vector<WorkingFolder> folders_of(int library, std::string_view id) {
  auto found = working_folders(library, id);
  const auto entry = found.find(id);
  return entry == found.end() ? std::vector<WorkingFolder>() : std::move(entry->second);
}

// The backup of a commit cut between its two renames: one whose staging still stands beside it.
const WorkingFolder* cut_commit_backup(const std::vector<WorkingFolder>& folders) {
  for (const WorkingFolder& backup : folders) {
    if (backup.kind != WorkingKind::Backup) continue;
    for (const WorkingFolder& staging : folders) {
      if (staging.kind != WorkingKind::Backup && staging.random == backup.random) return &backup;
    }
  }
  return nullptr;
}

// The existence test of the library: a theme directory reached by its name, links followed. Only
// a name that is surely gone counts as missing; one that cannot be looked at is left alone.
bool theme_missing(int library, const std::string& id) {
  struct stat info {};
  return ::fstatat(library, id.c_str(), &info, 0) != 0 && errno == ENOENT;
}

// Under the lock of the id. True when nothing of a cut commit stays hidden.
bool put_back_cut_commit(int library, const std::string& id,
                         const std::vector<WorkingFolder>& folders) {
  const WorkingFolder* backup = cut_commit_backup(folders);
  if (backup == nullptr || !theme_missing(library, id)) return true;
  if (::renameat(library, backup->name.c_str(), library, id.c_str()) != 0) return false;
  io::sync_directory(library);
  return true;
}

}  // namespace

std::string working_folder_name(std::string_view id, WorkingKind kind, std::string_view random) {
  const auto entry =
      std::find_if(kKinds.begin(), kKinds.end(), [&](const KindName& k) { return k.kind == kind; });
  return "." + std::string(id) + "." + std::string(entry->word) + "-" + std::string(random);
}

std::optional<WorkingFolder> parse_working_folder(std::string_view name) {
  if (!name.starts_with('.')) return std::nullopt;
  const std::string_view rest = name.substr(1);
  const auto dot = rest.find('.');
  const auto dash = rest.rfind('-');
  if (dot == std::string_view::npos || dash == std::string_view::npos || dash < dot) {
    return std::nullopt;
  }
  const std::string_view id = rest.substr(0, dot);
  const std::string_view word = rest.substr(dot + 1, dash - dot - 1);
  const std::string_view random = rest.substr(dash + 1);
  if (random.size() != kRandomDigits || !lowercase_hex(random) ||
      !domain::manifest::validate_theme_id(id)) {
    return std::nullopt;
  }
  for (const KindName& kind : kKinds) {
    if (kind.word == word) {
      return WorkingFolder{std::string(name), std::string(id), kind.kind, std::string(random)};
    }
  }
  return std::nullopt;
}

void restore_cut_commit(const LibraryDir& library, std::string_view id) {
  const std::string theme(id);
  if (!theme_missing(library.fd.get(), theme)) return;
  if (!cut_commit_backup(folders_of(library.fd.get(), id))) return;
  const auto lock = ThemeWriterLock::try_acquire(library.path, id);
  if (!lock) return;
  // Looked at again under the lock: a writer may have finished its commit meanwhile.
  put_back_cut_commit(library.fd.get(), theme, folders_of(library.fd.get(), id));
}

void restore_cut_commit(const std::filesystem::path& library, std::string_view id) {
  struct stat info {};
  if (::stat((library / std::string(id)).c_str(), &info) == 0 || errno != ENOENT) return;
  if (const auto open = open_library(library)) restore_cut_commit(*open, id);
}

void restore_cut_commits(const LibraryDir& library) {
  for (const auto& [id, folders] : working_folders(library.fd.get())) {
    if (cut_commit_backup(folders)) restore_cut_commit(library, id);
  }
}

void remove_abandoned_working_folders(const LibraryDir& library, std::string_view held_id) {
  const int at = library.fd.get();
  for (const auto& listed : working_folders(at)) {
    const std::string& id = listed.first;
    const bool held = id == held_id;
    const auto lock = held ? std::nullopt : ThemeWriterLock::try_acquire(library.path, id);
    // A writer of the id is at work: its folders may be in use.
    if (!held && !lock) continue;
    // Looked at again under the lock: a writer that ended since the listing may have left a
    // backup that the listing did not see, and removing its staging alone would hide it for good.
    const std::vector<WorkingFolder> folders = folders_of(at, id);
    if (!put_back_cut_commit(at, id, folders)) continue;
    for (const WorkingFolder& folder : folders) io::remove_tree_at(at, folder.name);
  }
}

}  // namespace services::theme_store
