// Private directories that outlive no owner, in a folder of the application's own: each removed by
// its owner when it goes, and by the next one made beside it when its owner was killed first.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "error/expected.h"
#include "io/fd.h"

namespace io {

// A directory of this user's alone (mode 0700) under a fresh name in the folder `place`, removed
// with all it holds when its owner goes, whatever happened in between. Its owner holds an
// exclusive `flock` all along, in every process alike, so that a directory whose lock nobody holds
// is known to belong to an owner that was killed.
//
// The folder is the application's own: made (mode 0700) when it is missing, its parent must
// exist; anything else in its place, a symbolic link above all, is refused without anything behind
// it being touched. Everything in the folder is made, locked and removed relative to the folder
// opened once, never through a path that a link swapped in meanwhile could lead elsewhere; inside
// it no link is ever followed and no other mount entered (io/remove_tree.h).
class PrivateDir {
 public:
  // Makes the folder when it is missing, removes from it what killed owners left (every directory
  // whose name begins with `prefix` and whose lock nobody holds, and anything named so that is no
  // directory), then makes and locks a fresh one, `prefix` beginning its name. Fails with the
  // system's error: ENOTDIR when anything but a directory, a link above all, stands in place
  // of the folder; EXDEV when a file system is mounted there (a folder bind-mounted from
  // elsewhere too).
  static error::Expected<PrivateDir, std::error_code> make(const std::filesystem::path& place,
                                                           std::string_view prefix);
  PrivateDir(PrivateDir&& other) noexcept;
  PrivateDir& operator=(PrivateDir&& other) noexcept;
  PrivateDir(const PrivateDir&) = delete;
  PrivateDir& operator=(const PrivateDir&) = delete;
  ~PrivateDir();

  // The directory's path, to hand to others; the owner makes its own files relative to `fd()`.
  const std::filesystem::path& path() const { return path_; }
  // The directory, open.
  int fd() const { return dir_.get(); }

 private:
  PrivateDir(std::filesystem::path path, Fd place, std::string name, Fd dir, Fd lock)
      : path_(std::move(path)),
        place_(std::move(place)),
        name_(std::move(name)),
        dir_(std::move(dir)),
        lock_(std::move(lock)) {}
  void remove();

  std::filesystem::path path_;
  Fd place_;          // the folder, opened without following a link
  std::string name_;  // the directory's name in it
  Fd dir_;            // the directory, opened without following a link
  Fd lock_;           // its lock file, open for writing, locked
};

}  // namespace io
