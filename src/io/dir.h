// Directories of the application's own, opened so that nothing planted in them leads elsewhere,
// and their listings.
#pragma once

#include <dirent.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "error/expected.h"
#include "io/fd.h"

namespace io {

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};
// A directory's listing; it owns the descriptor it reads and closes it with itself.
using DirStream = std::unique_ptr<DIR, DirCloser>;

// A listing of the open directory `dir`, which it then owns; none (errno telling why, `dir`
// closed) when it cannot be made.
DirStream dir_stream(Fd dir);

// A listing of the open directory `dir` from its start, over a descriptor of its own; `dir`
// stays its caller's.
DirStream list_dir(int dir);

// Whether an open may end on another mount than the directory it starts from.
enum class OtherMount {
  Enter,   // a directory of the user's that may be mounted anywhere, as a theme may
  Refuse,  // a directory whose contents the application removes: never one mounted there
};

// Opens `name` (a single name, or "..") of the open directory `at` as the directory itself, never
// following a link. With OtherMount::Refuse, only a directory on the mount of `at` is opened: a
// file system mounted there, a bind mount of the same one included, is not entered. Fails with
// the system's error: ENOTDIR for anything but a directory, a link above all; EXDEV for another
// mount; EINVAL for a name that holds a "/" or is empty.
error::Expected<Fd, std::error_code> open_dir_nofollow(int at, std::string_view name,
                                                       OtherMount mount);

// A path taken apart into its folder, opened (links on the way followed: they are the user's
// choice), and its last name, which the caller opens, makes or removes relative to the folder.
struct FolderAndName {
  Fd folder;  // O_PATH: making, opening and removing names in it need no right to list it
  std::string name;
};
// Fails with EINVAL for a path whose last name is none, "." or "..", and with the system's error
// when the folder cannot be opened.
error::Expected<FolderAndName, std::error_code> open_folder_of(const std::filesystem::path& path);

}  // namespace io
