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

// One directory on the walk's way down.
struct Level {
  DirStream stream;              // null once closed to spare its descriptor
  std::string name;              // in the level above; empty at the top
  Identity id;                   // where a climb back through ".." must arrive
  std::set<std::string> stayed;  // entries that could not be removed: not tried again
};

// Closes the listing of the highest level above the deepest that still has one, when the process
// has no descriptor to spare: the walk then goes on with fewer. False when there is none to close.
bool spare_a_descriptor(std::vector<Level>& levels) {
  if (errno != EMFILE && errno != ENFILE) return false;
  for (std::size_t i = 0; i + 1 < levels.size(); ++i) {
    if (levels[i].stream) {
      levels[i].stream.reset();
      return true;
    }
  }
  return false;
}

// `name` of the open directory `at` as open_dir_below() opens it, with descriptors spared from
// the walk's levels while the process has none left.
Fd open_below(std::vector<Level>& levels, int at, const char* name) {
  Fd dir = open_dir_below(at, name);
  while (!dir.open() && spare_a_descriptor(levels)) dir = open_dir_below(at, name);
  return dir;
}

}  // namespace

std::error_code remove_contents(int dir) {
  std::error_code first;
  const auto note = [&first](std::error_code failure) {
    if (!first) first = failure;
  };
  std::vector<Level> levels(1);
  if (!identify(dir, levels[0].id)) return last_error();
  levels[0].stream = list_dir(dir);
  if (!levels[0].stream) return last_error();
  for (;;) {
    Level& here = levels.back();
    const int at = ::dirfd(here.stream.get());
    errno = 0;
    const dirent* entry = ::readdir(here.stream.get());
    if (entry == nullptr) {
      if (errno != 0) note(last_error());
      if (levels.size() == 1) return first;
      Level& above = levels[levels.size() - 2];
      if (!above.stream) {
        // Climbed back only to the directory that the walk came down from: one that was moved
        // away meanwhile leads out of the tree, and the walk ends there.
        Fd up = open_below(levels, at, "..");
        Identity arrived;
        if (!up.open() || !identify(up.get(), arrived)) {
          note(last_error());
          return first;
        }
        if (arrived != above.id) {
          note(std::error_code(ENOENT, std::generic_category()));
          return first;
        }
        above.stream = dir_stream(std::move(up));
        if (!above.stream) {
          note(last_error());
          return first;
        }
      }
      const std::string done = std::move(here.name);
      levels.pop_back();
      if (::unlinkat(::dirfd(above.stream.get()), done.c_str(), AT_REMOVEDIR) != 0) {
        note(last_error());
        above.stayed.insert(done);
      }
      continue;
    }
    std::string name = entry->d_name;
    if (name == "." || name == ".." || here.stayed.contains(name)) continue;
    Fd below = open_below(levels, at, name.c_str());
    if (!below.open()) {
      if (errno == ENOTDIR && ::unlinkat(at, name.c_str(), 0) == 0) continue;
      // Gone meanwhile is as good as removed.
      if (errno != ENOENT) {
        note(last_error());
        here.stayed.insert(std::move(name));
      }
      continue;
    }
    Identity id;
    DirStream stream = identify(below.get(), id) ? dir_stream(std::move(below)) : nullptr;
    if (!stream) {
      note(last_error());
      here.stayed.insert(std::move(name));
      continue;
    }
    levels.push_back(
        {.stream = std::move(stream), .name = std::move(name), .id = id, .stayed = {}});
    if (levels.size() > kOpenLevels) levels[levels.size() - 1 - kOpenLevels].stream.reset();
  }
}

std::error_code remove_tree_at(int at, const std::filesystem::path& name) {
  const Fd dir = open_dir_below(at, name.c_str());
  if (!dir.open()) {
    if (errno == ENOTDIR && ::unlinkat(at, name.c_str(), 0) == 0) return {};
    if (errno == ENOENT) return {};
    return last_error();
  }
  std::error_code failure = remove_contents(dir.get());
  if (::unlinkat(at, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT && !failure) {
    failure = last_error();
  }
  return failure;
}

std::error_code remove_tree(const std::filesystem::path& path) {
  const std::filesystem::path name = path.filename();
  if (name.empty() || name == "." || name == "..") {
    return std::error_code(EINVAL, std::generic_category());
  }
  const std::filesystem::path parent = path.has_parent_path() ? path.parent_path() : ".";
  // O_PATH: removing names from the parent needs no right to list it.
  const Fd above(::open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!above.open()) return last_error();
  return remove_tree_at(above.get(), name);
}

}  // namespace io
