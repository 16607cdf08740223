// The life of the private directories (private_dir.h). Each directory's lock is an exclusive
// `flock` on a regular file inside it, opened for reading and writing: where the system turns
// `flock` into a byte-range lock (a home on NFS), an exclusive lock needs a descriptor open for
// writing, which a directory cannot have. The kernel drops the lock with the process, whatever
// ended it, which tells a killed owner's directory from a live one.
#include "io/private_dir.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <vector>

#include "io/dir.h"
#include "io/io.h"
#include "io/remove_tree.h"

namespace io {

namespace {

// A fresh directory may be taken away between its making and its lock by a sweep that found it
// unlocked; the owner then makes another. Only sweeps racing every attempt could exhaust this.
constexpr int kMakeAttempts = 16;

// The lock file in each directory, beside what its owner puts there.
constexpr const char* kLockName = ".lock";

constexpr std::string_view kNameCharacters = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kRandomCharacters = 12;

// Who takes the lock of a directory: its owner, which has just made the directory, or a sweep.
enum class LockMode { Own, Sweep };

// `count` random bytes: from getrandom (Linux 3.17), or from /dev/urandom where the kernel or a
// sandbox refuses the call.
error::Expected<std::string, std::error_code> random_bytes(std::size_t count) {
  std::string bytes(count, '\0');
  std::size_t filled = 0;
  Fd device;
  while (filled < count) {
    const ssize_t got = device.open() ? ::read(device.get(), bytes.data() + filled, count - filled)
                                      : ::getrandom(bytes.data() + filled, count - filled, 0);
    if (got > 0) {
      filled += static_cast<std::size_t>(got);
    } else if (got == 0) {
      return error::unexpected(std::error_code(EIO, std::generic_category()));
    } else if (!device.open() && refused_call(errno)) {
      device = Fd(::open("/dev/urandom", O_RDONLY | O_CLOEXEC));
      if (!device.open()) return error::unexpected(last_error());
    } else if (errno != EINTR) {
      return error::unexpected(last_error());
    }
  }
  return bytes;
}

// `prefix` followed by random characters.
error::Expected<std::string, std::error_code> fresh_name(std::string_view prefix) {
  const auto bytes = random_bytes(kRandomCharacters);
  if (!bytes) return error::unexpected(bytes.error());
  std::string name(prefix);
  for (const char byte : *bytes) {
    name += kNameCharacters[static_cast<unsigned char>(byte) % kNameCharacters.size()];
  }
  return name;
}

// The folder `place`, made when missing (mode 0700; its parent must exist), opened without
// following a link or leaving its parent's mount. A link above it is the user's own choice and is
// followed; the folder itself is the application's, and anything but a directory there fails
// (ENOTDIR) untouched, as does a file system mounted there (EXDEV), a user's folder bind-mounted
// from elsewhere above all.
error::Expected<Fd, std::error_code> open_folder(const std::filesystem::path& place) {
  auto parts = open_folder_of(place);
  if (!parts) return error::unexpected(parts.error());
  // A link in the folder's place, even one leading nowhere, exists: nothing is made behind it.
  if (::mkdirat(parts->folder.get(), parts->name.c_str(), 0700) != 0 && errno != EEXIST) {
    return error::unexpected(last_error());
  }
  return open_dir_nofollow(parts->folder.get(), parts->name, OtherMount::Refuse);
}

// Removes the directory `name` of the folder `place`, open as `dir`, with all it holds
// (io/remove_tree.h), while that name still stands for it: one moved away meanwhile is no longer
// the folder's. Only an empty directory goes by its name, so a name swapped in after the look
// loses nothing. Failures are ignored: what stays is tried again the next time.
void remove_directory(int place, const std::string& name, int dir) {
  if (!still_names(dir, place, name, FinalLink::Refuse)) return;
  remove_contents(dir);
  ::unlinkat(place, name.c_str(), AT_REMOVEDIR);
}

// Clears the way for a sweep's lock file in the open directory `dir`. An owner makes only a
// regular lock file, so anything else in its place (a link, even one leading nowhere, a folder, a
// socket, a FIFO) tells that no live owner holds the directory: it goes, a link as a link, and
// the sweep makes a lock file of its own as where there is none.
void clear_odd_lock(int dir) {
  struct stat info {};
  if (::fstatat(dir, kLockName, &info, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(info.st_mode)) {
    remove_tree_at(dir, kLockName);
  }
}

// The lock of the directory `name` of the folder `place`, open as `dir`, taken without waiting:
// its lock file opened for writing and locked. The owner makes a fresh one (O_EXCL); a sweep makes
// one where none is, after clearing anything else in its place. Nothing when it cannot be taken,
// errno telling why: EEXIST when the owner finds a lock file already made, EWOULDBLOCK when someone
// else holds it, ENOENT when the file or the directory is gone or no longer under its name.
Fd take_lock(int place, const std::string& name, int dir, LockMode mode) {
  if (mode == LockMode::Sweep) clear_odd_lock(dir);
  const int create = mode == LockMode::Own ? O_CREAT | O_EXCL : O_CREAT;
  // O_CLOEXEC: a script that the owner runs must not keep the lock once the owner was killed.
  // O_NONBLOCK: a FIFO planted meanwhile cannot hold the thread.
  Fd lock(::openat(dir, kLockName, O_RDWR | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | create,
                   0600));
  if (lock.open() && ::flock(lock.get(), LOCK_EX | LOCK_NB) == 0) {
    // A sweep removes only what it locked, and an owner keeps only a directory that no sweep
    // removed before it held the lock: a sweep that held it first and let it go has taken the
    // lock file away with the directory, and a directory that goes under another name meanwhile
    // is not the one the name now stands for.
    if (still_names(lock.get(), dir, kLockName, FinalLink::Refuse) &&
        still_names(dir, place, name, FinalLink::Refuse)) {
      return lock;
    }
    errno = ENOENT;
  }
  const int failure = errno;
  lock.reset();
  errno = failure;
  return Fd();
}

// Removes from the open folder `place` what killed owners left: each directory whose name begins
// with `prefix` and whose lock nobody holds, and anything named so that is no directory (no owner
// makes one: a link among them goes as a link). A directory still in use is left alone, and so is
// a file system mounted under such a name. Failures are ignored: what stays is tried again the
// next time.
void remove_abandoned(int place, std::string_view prefix) {
  DirStream stream = list_dir(place);
  if (!stream) return;
  // Names first: the removals would change the folder under the listing.
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(stream.get())) {
    const std::string_view name = entry->d_name;
    if (name.starts_with(prefix)) names.emplace_back(name);
  }
  stream.reset();
  for (const std::string& name : names) {
    const auto dir = open_dir_nofollow(place, name, OtherMount::Refuse);
    if (!dir) {
      // Only an entry that is no directory goes by its name here: one that became a directory
      // meanwhile stays (EISDIR).
      if (dir.error() == std::errc::not_a_directory) ::unlinkat(place, name.c_str(), 0);
      continue;
    }
    // The lock file is made when missing: an owner killed before it made its own left none. An
    // owner that has made its directory but not yet its lock file then finds one already there,
    // leaves the directory to this sweep and makes another.
    const Fd held = take_lock(place, name, dir->get(), LockMode::Sweep);
    // Held for the removal: an owner that opened the lock file meanwhile cannot lock it, or
    // finds it gone once it can, and makes another.
    if (held.open()) remove_directory(place, name, dir->get());
  }
}

}  // namespace

error::Expected<PrivateDir, std::error_code> PrivateDir::make(const std::filesystem::path& place,
                                                              std::string_view prefix) {
  auto folder = open_folder(place);
  if (!folder) return error::unexpected(folder.error());
  const int at = folder->get();
  remove_abandoned(at, prefix);
  for (int attempt = 0; attempt < kMakeAttempts; ++attempt) {
    auto name = fresh_name(prefix);
    if (!name) return error::unexpected(name.error());
    if (::mkdirat(at, name->c_str(), 0700) != 0) {
      if (errno == EEXIST) continue;
      return error::unexpected(last_error());
    }
    // Gone already (ENOENT) when a sweep found it unlocked and removed it.
    auto dir = open_dir_nofollow(at, *name, OtherMount::Refuse);
    if (!dir) {
      if (dir.error() == std::errc::no_such_file_or_directory ||
          dir.error() == std::errc::not_a_directory) {
        continue;
      }
      return error::unexpected(dir.error());
    }
    // O_EXCL: a lock file that the owner did not make is a sweep's, which found the directory
    // before its owner locked it and removes it (or, killed first, leaves it to the next sweep).
    Fd lock = take_lock(at, *name, dir->get(), LockMode::Own);
    if (lock.open()) {
      std::filesystem::path path = place / *name;
      return PrivateDir(std::move(path), std::move(*folder), std::move(*name), std::move(*dir),
                        std::move(lock));
    }
    if (errno == EEXIST || errno == EWOULDBLOCK || errno == ENOENT) continue;
    const std::error_code failure = last_error();
    remove_directory(at, *name, dir->get());
    return error::unexpected(failure);
  }
  return error::unexpected(std::error_code(EAGAIN, std::generic_category()));
}

PrivateDir::PrivateDir(PrivateDir&& other) noexcept
    : path_(std::exchange(other.path_, {})),
      place_(std::move(other.place_)),
      name_(std::exchange(other.name_, {})),
      dir_(std::move(other.dir_)),
      lock_(std::move(other.lock_)) {}

PrivateDir& PrivateDir::operator=(PrivateDir&& other) noexcept {
  if (this != &other) {
    remove();
    path_ = std::exchange(other.path_, {});
    place_ = std::move(other.place_);
    name_ = std::exchange(other.name_, {});
    dir_ = std::move(other.dir_);
    lock_ = std::move(other.lock_);
  }
  return *this;
}

PrivateDir::~PrivateDir() {
  remove();
}

void PrivateDir::remove() {
  // Removed while still locked: a sweep cannot take the directory for a leftover meanwhile. One
  // that looks in after its lock file went makes another and removes the rest itself.
  if (dir_.open()) remove_directory(place_.get(), name_, dir_.get());
  lock_.reset();
  dir_.reset();
  place_.reset();
  name_.clear();
  path_.clear();
}

}  // namespace io
