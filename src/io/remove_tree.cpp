#include "io/remove_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "io/dir.h"
#include "io/io.h"

namespace io {

namespace {

// How many levels of a walk keep their listing open, fewer while the process has no descriptor to
// spare. A level above them is listed anew from its start once the walk climbs back to it; what
// it still holds then is what stayed.
constexpr std::size_t kOpenLevels = 16;

struct Identity {
  dev_t dev = 0;
  ino_t ino = 0;
  friend bool operator==(const Identity&, const Identity&) = default;
};

bool identify(int fd, Identity& id) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return false;
  id = {info.st_dev, info.st_ino};
  return true;
}

bool out_of_descriptors(const std::error_code& failure) {
  return failure == std::errc::too_many_files_open ||
         failure == std::errc::too_many_files_open_in_system;
}

// One directory on the walk's way down.
struct Level {
  DirStream stream;              // null once closed to spare its descriptor
  std::string name;              // in the level above; empty at the top
  Identity id;                   // where a climb back through ".." must arrive
  std::set<std::string> stayed;  // entries that could not be removed: not tried again
};

// Empties one directory, depth first, holding a few descriptors whatever the depth.
//
// The rule the walk keeps: the deepest level's listing is always open, as the walk reads from it.
// Of the levels above it, at most kOpenLevels - 1 keep theirs, fewer while the process has no
// descriptor to spare; a level whose listing was closed is opened again only by climbing back
// through "..", and only when that arrives at the very directory (device and inode) that the walk
// came down from. A level moved away meanwhile leads out of the tree: the walk ends there.
class Walk {
 public:
  // The first failure; what could not be removed is left and the rest still tried.
  std::error_code empty(int top) {
    levels_.emplace_back();
    if (!identify(top, levels_[0].id)) return last_error();
    levels_[0].stream = list_dir(top);
    if (!levels_[0].stream) return last_error();
    while (step()) {
    }
    return first_;
  }

 private:
  void note(const std::error_code& failure) {
    if (!first_) first_ = failure;
  }

  // Reads the next entry of the deepest level and deals with it; at its end climbs back. False
  // once the walk is over.
  bool step() {
    Level& here = levels_.back();
    errno = 0;
    const dirent* entry = ::readdir(here.stream.get());
    if (entry == nullptr) {
      if (errno != 0) note(last_error());
      return climb();
    }
    std::string name = entry->d_name;
    if (name != "." && name != ".." && !here.stayed.contains(name)) take(std::move(name));
    return true;
  }

  // An entry of the deepest level: anything but a directory of its mount goes by its name, a
  // directory is entered. Gone meanwhile is as good as removed.
  void take(std::string name) {
    Level& here = levels_.back();
    const int at = ::dirfd(here.stream.get());
    auto below = open_sparing(at, name);
    if (!below) {
      if (below.error() == std::errc::not_a_directory && ::unlinkat(at, name.c_str(), 0) == 0) {
        return;
      }
      if (below.error() != std::errc::no_such_file_or_directory) {
        note(below.error());
        here.stayed.insert(std::move(name));
      }
      return;
    }
    Identity id;
    DirStream stream = identify(below->get(), id) ? dir_stream(std::move(*below)) : nullptr;
    if (!stream) {
      note(last_error());
      here.stayed.insert(std::move(name));
      return;
    }
    levels_.push_back(
        {.stream = std::move(stream), .name = std::move(name), .id = id, .stayed = {}});
    if (levels_.size() > kOpenLevels) levels_[levels_.size() - 1 - kOpenLevels].stream.reset();
  }

  // The deepest level has been read to its end: back to the level above, which is then the
  // deepest and so open, and the finished one removed from it. False at the top, or when the
  // level above cannot be reached again.
  bool climb() {
    if (levels_.size() == 1) return false;
    if (!reopen_above()) return false;
    const std::string done = std::move(levels_.back().name);
    levels_.pop_back();
    Level& above = levels_.back();
    if (::unlinkat(::dirfd(above.stream.get()), done.c_str(), AT_REMOVEDIR) != 0) {
      note(last_error());
      above.stayed.insert(done);
    }
    return true;
  }

  // Opens the listing of the level above the deepest again, when it was closed, through ".." of
  // the deepest, only where that arrives at the directory the walk came down from.
  bool reopen_above() {
    Level& above = levels_[levels_.size() - 2];
    if (above.stream) return true;
    auto up = open_sparing(::dirfd(levels_.back().stream.get()), "..");
    Identity arrived;
    if (!up || !identify(up->get(), arrived)) {
      note(up ? last_error() : up.error());
      return false;
    }
    if (arrived != above.id) {
      note(std::error_code(ENOENT, std::generic_category()));
      return false;
    }
    above.stream = dir_stream(std::move(*up));
    if (!above.stream) {
      note(last_error());
      return false;
    }
    return true;
  }

  // `name` of the open directory `at` as open_dir_nofollow() opens it on the same mount, with
  // listings of higher levels closed while the process has no descriptor left.
  error::Expected<Fd, std::error_code> open_sparing(int at, const std::string& name) {
    for (;;) {
      auto dir = open_dir_nofollow(at, name, OtherMount::Refuse);
      if (dir || !out_of_descriptors(dir.error()) || !spare_a_descriptor()) return dir;
    }
  }

  // Closes the listing of the highest level above the deepest that still has one. False when
  // there is none to close.
  bool spare_a_descriptor() {
    for (std::size_t i = 0; i + 1 < levels_.size(); ++i) {
      if (levels_[i].stream) {
        levels_[i].stream.reset();
        return true;
      }
    }
    return false;
  }

  std::vector<Level> levels_;
  std::error_code first_;
};

}  // namespace

std::error_code remove_contents(int dir) {
  return Walk().empty(dir);
}

std::error_code remove_tree_at(int at, std::string_view name) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos) {
    return std::error_code(EINVAL, std::generic_category());
  }
  const std::string own(name);
  const auto dir = open_dir_nofollow(at, own, OtherMount::Refuse);
  if (!dir) {
    if (dir.error() == std::errc::not_a_directory && ::unlinkat(at, own.c_str(), 0) == 0) return {};
    if (dir.error() == std::errc::no_such_file_or_directory) return {};
    return dir.error();
  }
  std::error_code failure = remove_contents(dir->get());
  if (::unlinkat(at, own.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT && !failure) {
    failure = last_error();
  }
  return failure;
}

std::error_code remove_tree(const std::filesystem::path& path) {
  const auto parts = open_folder_of(path);
  if (!parts) return parts.error();
  return remove_tree_at(parts->folder.get(), parts->name);
}

}  // namespace io
