#include "io/dir.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace io {

DirStream dir_stream(Fd dir) {
  DirStream stream(::fdopendir(dir.get()));
  if (!stream) {
    const int failure = errno;
    dir.reset();
    errno = failure;
    return nullptr;
  }
  dir.release();
  return stream;
}

DirStream list_dir(int dir) {
  Fd own(::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!own.open()) return nullptr;
  return dir_stream(std::move(own));
}

Fd open_dir_below(int at, const char* name) {
  // openat2 (Linux 5.6) refuses the crossing during the lookup itself: the mounted file system is
  // never asked anything, which a look after an open (and the open itself) would do, so that even
  // a hung network file system mounted there cannot hold the caller.
  open_how how{};
  how.flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  how.resolve = RESOLVE_NO_XDEV | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  Fd dir(static_cast<int>(::syscall(SYS_openat2, at, name, &how, sizeof how)));
  // A link fails as anything else that is no directory does with O_DIRECTORY | O_NOFOLLOW.
  if (!dir.open() && errno == ELOOP) errno = ENOTDIR;
  return dir;
}

}  // namespace io
