// Private directories that outlive no owner: removed by their owner when it goes, and by the
// next caller of remove_abandoned_private_dirs when their owner was killed first. The owner's
// `flock` tells the two apart: the kernel drops it with the process, whatever ended it.
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "io/io.h"

namespace io {

namespace {

// A fresh directory may be taken away between its making and its lock by a sweep that found it
// unlocked; the owner then makes another. Only sweeps racing every attempt could exhaust this.
constexpr int kMakeAttempts = 16;

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

// The directory `name` in `parent` opened and locked exclusively without waiting; nothing when it
// cannot be, errno telling why: ENOENT when it is gone or no longer under its name, EWOULDBLOCK
// when someone else holds it.
Fd lock_directory(int parent, const char* name) {
  // O_CLOEXEC: a script that the owner runs must not keep the lock once the owner was killed.
  Fd dir(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (dir.open() && ::flock(dir.get(), LOCK_EX | LOCK_NB) == 0) {
    // A sweep removes only what it locked, and an owner keeps only a directory that no sweep
    // removed before it held the lock.
    if (still_names(dir.get(), parent, name, FinalLink::Refuse)) return dir;
    errno = ENOENT;
  }
  const int failure = errno;
  dir.reset();
  errno = failure;
  return Fd();
}

}  // namespace

error::Expected<PrivateDir, std::error_code> PrivateDir::make(const std::filesystem::path& parent,
                                                              std::string_view prefix) {
  for (int attempt = 0; attempt < kMakeAttempts; ++attempt) {
    std::string pattern = (parent / (std::string(prefix) + "XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) return error::unexpected(last_error());
    std::filesystem::path made(std::move(pattern));
    Fd lock = lock_directory(AT_FDCWD, made.c_str());
    if (lock.open()) return PrivateDir(std::move(made), std::move(lock));
    // A sweep found it before it was locked and removes it (or, killed first, the next one will).
    if (errno == ENOENT || errno == EWOULDBLOCK) continue;
    const std::error_code failure = last_error();
    ::rmdir(made.c_str());
    return error::unexpected(failure);
  }
  return error::unexpected(std::error_code(EAGAIN, std::generic_category()));
}

PrivateDir& PrivateDir::operator=(PrivateDir&& other) noexcept {
  if (this != &other) {
    if (!path_.empty()) remove_tree_quietly(path_);
    path_ = std::exchange(other.path_, {});
    lock_ = std::move(other.lock_);
  }
  return *this;
}

PrivateDir::~PrivateDir() {
  // Removed while still locked: a sweep cannot take the name for a leftover meanwhile.
  if (!path_.empty()) remove_tree_quietly(path_);
}

void remove_abandoned_private_dirs(const std::filesystem::path& parent, std::string_view prefix) {
  // Followed when it is a link, as the owners' mkdtemp follows it.
  Fd parent_fd(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!parent_fd.open()) return;
  std::unique_ptr<DIR, DirCloser> dir(::fdopendir(parent_fd.get()));
  if (!dir) return;
  // The stream owns the descriptor now and closes it with itself.
  const int fd = parent_fd.release();
  // Names first: the removals would change the directory under the listing.
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name.starts_with(prefix)) names.emplace_back(name);
  }
  for (const std::string& name : names) {
    // Held for the removal: an owner that opened it meanwhile finds it gone and makes another.
    const Fd held = lock_directory(fd, name.c_str());
    if (held.open()) remove_tree_quietly(parent / name);
  }
}

}  // namespace io
