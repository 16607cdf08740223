// Directories of the application's own, opened so that nothing planted in them leads elsewhere,
// and their listings.
#pragma once

#include <dirent.h>

#include <memory>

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

// Opens `name` (a single name, or "..") of the open directory `at` as a directory, without
// following a link and without leaving the mount of `at`: a file system mounted there, a bind
// mount of the same one included, is not entered. Nothing when it cannot be, errno telling why:
// ENOTDIR for anything but a directory, a link above all; EXDEV for a mount point.
Fd open_dir_below(int at, const char* name);

}  // namespace io
