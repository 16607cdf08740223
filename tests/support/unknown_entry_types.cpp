// Preloaded into a test process (LD_PRELOAD): every directory entry reports its type as unknown,
// as on XFS without ftype, NFS and some FUSE file systems, so that a reader's own look at each
// entry runs on whatever file system the tests use.
#include <dirent.h>
#include <dlfcn.h>

namespace {

template <class Entry>
Entry* without_type(Entry* entry) {
  if (entry != nullptr) entry->d_type = DT_UNKNOWN;
  return entry;
}

}  // namespace

extern "C" {

struct dirent* readdir(DIR* dir) {
  using Next = struct dirent* (*)(DIR*);
  static const auto next = reinterpret_cast<Next>(::dlsym(RTLD_NEXT, "readdir"));
  return without_type(next(dir));
}

struct dirent64* readdir64(DIR* dir) {
  using Next = struct dirent64* (*)(DIR*);
  static const auto next = reinterpret_cast<Next>(::dlsym(RTLD_NEXT, "readdir64"));
  return without_type(next(dir));
}

}  // extern "C"
