#include "io/dir.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <utility>

#include "io/io.h"

namespace io {

namespace {

constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

error::Unexpected<std::error_code> failure(int value) {
  return error::unexpected(std::error_code(value, std::generic_category()));
}

// The mount that the open file `fd` lies on, as statx tells it (Linux 5.8), or else the file's
// fdinfo (Linux 3.15): two mounts of one file system, a bind mount among them, differ here where
// their devices do not.
error::Expected<std::uint64_t, std::error_code> mount_id(int fd) {
  struct statx info {};
  if (::statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &info) == 0) {
    if ((info.stx_mask & STATX_MNT_ID) != 0) return info.stx_mnt_id;
  } else if (!refused_call(errno)) {
    return error::unexpected(last_error());
  }
  const std::string fdinfo = "/proc/self/fdinfo/" + std::to_string(fd);
  auto text = read_stored_file(fdinfo, 64 * 1024);
  if (!text) return error::unexpected(text.error());
  constexpr std::string_view kKey = "\nmnt_id:";
  const std::string lines = "\n" + *text;
  const auto at = lines.find(kKey);
  if (at == std::string::npos) return failure(ENOTSUP);
  std::size_t from = at + kKey.size();
  while (from < lines.size() && (lines[from] == ' ' || lines[from] == '\t')) ++from;
  std::uint64_t id = 0;
  const auto [end, parsed] = std::from_chars(lines.data() + from, lines.data() + lines.size(), id);
  if (parsed != std::errc() || end == lines.data() + from) return failure(ENOTSUP);
  return id;
}

// The open of `name` in `at` where openat2 is refused: a link fails as with openat2, and a mount
// is told by its mount id after the open, which enters it (and so asks the file system mounted
// there) but hands nothing in it to the caller.
error::Expected<Fd, std::error_code> open_on_same_mount(int at, const char* name) {
  Fd dir(::openat(at, name, kDirFlags));
  if (!dir.open()) return failure(errno == ELOOP ? ENOTDIR : errno);
  const auto here = mount_id(at);
  if (!here) return error::unexpected(here.error());
  const auto there = mount_id(dir.get());
  if (!there) return error::unexpected(there.error());
  if (*here != *there) return failure(EXDEV);
  return dir;
}

}  // namespace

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

error::Expected<Fd, std::error_code> open_dir_nofollow(int at, std::string_view name,
                                                       OtherMount mount) {
  // A single name: a path of several would follow a link in any but its last part.
  if (name.empty() || name.find('/') != std::string_view::npos) return failure(EINVAL);
  const std::string own(name);
  if (mount == OtherMount::Enter) {
    Fd dir(::openat(at, own.c_str(), kDirFlags));
    if (!dir.open()) return failure(errno == ELOOP ? ENOTDIR : errno);
    return dir;
  }
  // openat2 (Linux 5.6) refuses the crossing during the lookup itself: the mounted file system is
  // never asked anything, which a look after an open (and the open itself) would do, so that even
  // a hung network file system mounted there cannot hold the caller. It is tried on every call:
  // a kernel or sandbox that refuses it refuses it the same way each time, at the cost of one call.
  open_how how{};
  how.flags = kDirFlags;
  how.resolve = RESOLVE_NO_XDEV | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  Fd dir(static_cast<int>(::syscall(SYS_openat2, at, own.c_str(), &how, sizeof how)));
  if (dir.open()) return dir;
  if (refused_call(errno)) return open_on_same_mount(at, own.c_str());
  // A link fails as anything else that is no directory does with O_DIRECTORY | O_NOFOLLOW.
  return failure(errno == ELOOP ? ENOTDIR : errno);
}

error::Expected<FolderAndName, std::error_code> open_folder_of(const std::filesystem::path& path) {
  const std::filesystem::path name = path.filename();
  if (name.empty() || name == "." || name == "..") return failure(EINVAL);
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  Fd fd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!fd.open()) return error::unexpected(last_error());
  return FolderAndName{std::move(fd), name.string()};
}

}  // namespace io
