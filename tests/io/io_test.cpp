/*
 * Tests three parts of the io layer: the bounded stored-file reader, the conversion of raw path
 * bytes to text, and PrivateDir, a user-only directory created under a shared folder. Each
 * PrivateDir test builds its own temporary parent and plants files, links, FIFOs, sockets or
 * mounts there. It then calls PrivateDir::make and checks what was created or refused, and that a
 * user's folder reachable through those links or mounts matches its tree_of snapshot afterwards.
 * Leftovers of ended owners come from a forked child that calls make and then leaves with _exit,
 * so its lock ends with the process while its directory stays. Calls that need a descriptor limit
 * or private mounts run inside in_child, so the restriction stays in that child.
 */
#include "io/io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "io/private_dir.h"
#include "support/child.h"
#include "support/deep_tree.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using io::FinalLink;
using io::StoredFileFault;

// A socket bound at `path`, left there when its descriptor is closed.
void make_socket(const fs::path& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path has to hold the path and a terminating zero; a longer path would be silently cut
  // short by the copy.
  EXPECT_LT(path.native().size(), sizeof(address.sun_path));
  // Copies at most one byte less than sun_path holds, so the zero-initialised last byte always
  // remains as the terminator.
  path.native().copy(address.sun_path, sizeof(address.sun_path) - 1);
  // bind creates the socket node in the file system, and closing the descriptor afterwards does
  // not remove that node.
  EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  ::close(fd);
}

// Each case arranges one path in a fresh directory and reads it with a bound of 16 bytes.
struct ReadCase {
  const char* name;
  // Builds the object under test inside the given fresh directory and returns the path to pass to
  // the reader.
  std::function<fs::path(const fs::path& dir)> arrange;
  // Decides whether a link as the last path component is followed or refused.
  FinalLink link;
  std::string content;  // expected when `failure` is empty
  // A default error_code (value 0) means success is expected; otherwise the exact code that
  // read.error() must equal.
  std::error_code failure;
};

TEST(StoredFileReader, ReadsOnlyRegularFilesWithinTheBound) {
  // Returns an arrange function that writes `content` to dir/f.
  const auto file = [](std::string content) {
    return [content](const fs::path& dir) {
      test_support::write_file(dir / "f", content);
      return dir / "f";
    };
  };
  // The target is captured by value, and the link is always named "link" in the case's directory.
  const auto link_to = [](fs::path target) {
    return [target](const fs::path& dir) {
      fs::create_symlink(target, dir / "link");
      return dir / "link";
    };
  };
  const std::vector<ReadCase> cases = {
      {"empty file", file(""), FinalLink::Refuse, "", {}},
      {"exactly the bound", file("0123456789abcdef"), FinalLink::Refuse, "0123456789abcdef", {}},
      {"one byte over the bound", file("0123456789abcdefX"), FinalLink::Refuse, "",
       StoredFileFault::TooLarge},
      {"sparse file of 64 GiB",
       [](const fs::path& dir) {
         const int fd = ::open((dir / "f").c_str(), O_WRONLY | O_CREAT, 0644);
         // 64 << 30 is 68719476736 bytes. ftruncate sets this size without writing any data, so
         // only the reported size exceeds the 16-byte bound.
         EXPECT_EQ(::ftruncate(fd, off_t{64} << 30), 0);
         ::close(fd);
         return dir / "f";
       },
       FinalLink::Refuse, "", StoredFileFault::TooLarge},
      // Measured as empty, yet endless or longer than the bound: the reading itself stops.
      {"file measured empty that holds more", link_to("/proc/self/status"), FinalLink::Follow, "",
       StoredFileFault::TooLarge},
      {"link to /dev/zero, followed", link_to("/dev/zero"), FinalLink::Follow, "",
       StoredFileFault::NotRegular},
      {"link to /dev/null, followed", link_to("/dev/null"), FinalLink::Follow, "",
       StoredFileFault::NotRegular},
      {"FIFO without a writer",
       [](const fs::path& dir) {
         // A blocking open for reading would wait here for a writer, so this case finishes only if
         // the reader avoids that wait.
         EXPECT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
         return dir / "fifo";
       },
       FinalLink::Follow, "", StoredFileFault::NotRegular},
      {"socket, which cannot even be opened",
       [](const fs::path& dir) {
         // open() on a Unix socket node fails, yet the expected result is NotRegular and not that
         // open error.
         make_socket(dir / "s");
         return dir / "s";
       },
       FinalLink::Refuse, "", StoredFileFault::NotRegular},
      {"directory",
       [](const fs::path& dir) {
         fs::create_directory(dir / "d");
         return dir / "d";
       },
       FinalLink::Follow, "", std::make_error_code(std::errc::is_a_directory)},
      {"link to a regular file, refused",
       [&](const fs::path& dir) {
         // With Refuse, a link in the last component gives ELOOP, the code that open with
         // O_NOFOLLOW reports for a final link.
         test_support::write_file(dir / "target", "abc");
         return link_to(dir / "target")(dir);
       },
       FinalLink::Refuse, "", std::make_error_code(std::errc::too_many_symbolic_link_levels)},
      {"link to a regular file, followed",
       [&](const fs::path& dir) {
         // Same arrangement as the refused case; with Follow, the three bytes of the target come
         // back.
         test_support::write_file(dir / "target", "abc");
         return link_to(dir / "target")(dir);
       },
       FinalLink::Follow,
       "abc",
       {}},
      {"missing file", [](const fs::path& dir) { return dir / "none"; }, FinalLink::Follow, "",
       std::make_error_code(std::errc::no_such_file_or_directory)},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new TempDir for each case, so the fixed names "f", "link" and "target" never meet an
    // earlier case's leftovers.
    test_support::TempDir temp;
    const fs::path path = c.arrange(temp.path());
    // 16 is the byte bound: a file of exactly 16 bytes passes and one of 17 gives TooLarge.
    const auto read = io::read_stored_file(path, 16, c.link);
    if (!c.failure) {
      ASSERT_TRUE(read) << read.error().message();
      EXPECT_EQ(*read, c.content);
    } else {
      ASSERT_FALSE(read);
      EXPECT_EQ(read.error(), c.failure) << read.error().message();
      // is_stored_file_fault must be true only for TooLarge and NotRegular; plain system codes
      // such as ENOENT, EISDIR and ELOOP give false.
      EXPECT_EQ(io::is_stored_file_fault(read.error()),
                c.failure == StoredFileFault::TooLarge || c.failure == StoredFileFault::NotRegular);
    }
  }
}

// Valid multibyte text passes through unchanged. Each invalid sequence becomes the three
// replacement bytes shown on the right, and the cases pin how many replacements each kind of fault
// produces.
TEST(PathText, ReplacesEachInvalidSequence) {
  const struct {
    std::string raw;
    std::string text;
  } cases[] = {
      {"/home/mira/Library/主题", "/home/mira/Library/主题"},
      {"/a\xFF"
       "b",
       "/a\xEF\xBF\xBD"
       "b"},
      {"/a\xE4\xB8", "/a\xEF\xBF\xBD"},                            // cut short: one replacement
      {"/\xC0\xAF", "/\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong: each byte replaced
      {"/\xED\xA0\x80", "/\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
  };
  // The raw bytes are streamed into the failure message so the input that failed is shown.
  for (const auto& c : cases) EXPECT_EQ(io::path_text(c.raw), c.text) << c.raw;
}

TEST(PrivateDir, OwnsAFreshUserOnlyDirectoryUntilItsLastOwnerGoes) {
  test_support::TempDir parent;
  const fs::path place = parent.path() / "copies";
  fs::path made;
  // Declared outside the block so that the owner moved into it outlives the one it was moved from.
  std::optional<io::PrivateDir> owner;
  {
    // `place` does not exist yet: make creates it, and then a new directory inside it whose name
    // starts with "copy-".
    auto dir = io::PrivateDir::make(place, "copy-");
    ASSERT_TRUE(dir) << dir.error().message();
    made = dir->path();
    EXPECT_EQ(made.parent_path(), place);
    EXPECT_TRUE(made.filename().string().starts_with("copy-"));
    // The created parent and the new directory must both have permission bits 0700.
    for (const fs::path& each : {place, made}) {
      struct stat info {};
      ASSERT_EQ(::stat(each.c_str(), &info), 0) << each;
      EXPECT_EQ(info.st_mode & 0777, 0700u) << each;
    }
    // A nested file, so that removing the directory has to be recursive.
    test_support::write_file(made / "sub" / "file", "held");
    // At the end of the block, `dir` is destroyed as a moved-from owner.
    owner.emplace(std::move(*dir));
  }
  // The owner it was moved from went first and took nothing with it.
  EXPECT_TRUE(fs::exists(made / "sub" / "file"));
  // Destroying the only remaining owner removes its directory with everything in it.
  owner.reset();
  EXPECT_FALSE(fs::exists(made));
  // `place` itself stays, now empty: only the owner's own directory goes.
  EXPECT_TRUE(fs::is_empty(place));

  // Only the folder itself is made, never its parents.
  auto refused = io::PrivateDir::make(parent.path() / "missing" / "copies", "copy-");
  // The parent "missing" does not exist, so make fails with ENOENT and creates nothing.
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), std::errc::no_such_file_or_directory);
  EXPECT_FALSE(fs::exists(parent.path() / "missing"));
}

// Each entry planted in place of the folder must give ENOTDIR. Nothing may be created through a
// link, and the user's tree must stay as it was.
TEST(PrivateDir, RefusesAnythingButAFolderInPlaceOfItsFolder) {
  test_support::TempDir parent;
  const fs::path place = parent.path() / "copies";
  // Its entries carry the same prefix (copy-notes is one), so anything that entered it through a
  // link would meet names that look like leftovers.
  const fs::path users = test_support::users_folder(parent.path() / "user", "copy-");
  const auto kept = test_support::tree_of(users);
  const fs::path nowhere = parent.path() / "nowhere";
  const struct {
    const char* label;
    std::function<void()> plant;
  } cases[] = {
      {"a link to a folder of the user's", [&] { fs::create_directory_symlink(users, place); }},
      {"a link leading nowhere", [&] { fs::create_symlink(nowhere, place); }},
      {"a file", [&] { test_support::write_file(place, ""); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Clears the previous case's entry. fs::remove deletes a link itself and not its target, and
    // does nothing when nothing is there.
    fs::remove(place);
    c.plant();
    const auto made = io::PrivateDir::make(place, "copy-");
    if (made) {
      // On an unexpected success, reports the path that was made.
      ADD_FAILURE() << "made " << made->path();
    } else {
      EXPECT_EQ(made.error(), std::errc::not_a_directory) << made.error().message();
    }
    EXPECT_EQ(test_support::tree_of(users), kept);
    // The dangling link must not have been resolved into a newly created `nowhere`.
    EXPECT_FALSE(fs::exists(nowhere));
  }
}

TEST(PrivateDir, HoldsItsLockOnAFileOpenForWriting) {
  test_support::TempDir parent;
  const auto dir = io::PrivateDir::make(parent.path() / "copies", "copy-");
  ASSERT_TRUE(dir) << dir.error().message();
  // A fresh owner's directory is expected to hold exactly one entry, its lock file.
  const std::vector<fs::directory_entry> entries(fs::directory_iterator(dir->path()), {});
  ASSERT_EQ(entries.size(), 1u);
  const fs::path lock = entries[0].path();
  // symlink_status, so that a link to a regular file would not pass as the lock.
  ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(lock))) << lock;
  struct stat file {};
  // The lock's device and inode identify it among this process's open descriptors.
  ASSERT_EQ(::stat(lock.c_str(), &file), 0);
  // Where the system makes `flock` a byte-range lock (a home on NFS), an exclusive lock needs a
  // descriptor open for writing: the owner's is one.
  int writable = 0;
  // Each /proc/self/fd entry is a link to an open file. stat follows it, so matching st_dev and
  // st_ino finds the descriptors open on the lock.
  for (const fs::directory_entry& fd : fs::directory_iterator("/proc/self/fd")) {
    struct stat open {};
    if (::stat(fd.path().c_str(), &open) != 0 || open.st_dev != file.st_dev ||
        open.st_ino != file.st_ino) {
      continue;
    }
    const std::string info =
        test_support::read_file(fs::path("/proc/self/fdinfo") / fd.path().filename());
    const auto at = info.find("flags:");
    ASSERT_NE(at, std::string::npos) << info;
    // The fdinfo "flags:" value is written in octal, hence base 8; stoul skips the whitespace in
    // front of the digits.
    const unsigned long flags = std::stoul(info.substr(at + 6), nullptr, 8);
    // O_ACCMODE isolates the access mode, so both O_WRONLY and O_RDWR count as writable.
    if ((flags & O_ACCMODE) != O_RDONLY) ++writable;
  }
  EXPECT_EQ(writable, 1);
  // A second, independent open of the lock, which gets its own open file description and so takes
  // flock separately.
  const io::Fd other(::open(lock.c_str(), O_RDWR | O_CLOEXEC));
  ASSERT_TRUE(other.open());
  // LOCK_NB makes the attempt fail at once, rather than block, while the owner holds its exclusive
  // lock.
  const int locked = ::flock(other.get(), LOCK_EX | LOCK_NB);
  // errno is saved right after flock, before any later call can overwrite it.
  const int failure = errno;
  EXPECT_NE(locked, 0);
  EXPECT_EQ(failure, EWOULDBLOCK);
}

// The directory that an owner in another process made and left behind when it ended without
// removing it, as a killed owner does: the kernel dropped its lock with the process.
fs::path left_by_an_ended_owner(const fs::path& place) {
  // The child's memory is not shared with this process, so it writes the path into a file beside
  // `place`.
  const fs::path said = place.parent_path() / "left";
  const pid_t child = ::fork();
  if (child == 0) {
    auto dir = io::PrivateDir::make(place, "copy-");
    if (dir) test_support::write_file(said, dir->path().string());
    ::_exit(dir ? 0 : 1);  // no destructor runs
  }
  int status = 0;
  // Once waitpid returns, the child has exited and its lock has been released, before the path is
  // read.
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  // Exit status 0 means make succeeded in the child.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return test_support::read_file(said);
}

// A later make sweeps `place`. It removes prefixed directories whose lock is not held and prefixed
// entries that are not directories, and leaves held directories and other names alone.
TEST(PrivateDir, AbandonedOnesGoAndHeldOnesStay) {
  test_support::TempDir parent;
  const fs::path place = parent.path() / "copies";
  // Held by this process for the whole test, so its lock is taken when the sweep runs.
  auto live = io::PrivateDir::make(place, "copy-");
  ASSERT_TRUE(live) << live.error().message();
  test_support::write_file(live->path() / "file", "in use");
  const fs::path ended = left_by_an_ended_owner(place);
  ASSERT_TRUE(fs::exists(ended)) << ended;
  // One of an owner killed before it made its lock, a link inside it.
  const fs::path bare = place / "copy-bare";
  // copy-bare has no lock file at all; write_file also creates the missing parent directories.
  test_support::write_file(bare / "sub" / "file", "x");
  const fs::path users = test_support::users_folder(parent.path() / "user", "copy-");
  const auto kept = test_support::tree_of(users);
  // These links inside leftovers must be unlinked without the sweep entering the user's folder.
  fs::create_directory_symlink(users, bare / "link");
  fs::create_directory_symlink(users, ended / "link");
  // Named like one yet none: a link and a file. And a directory of another name.
  fs::create_directory_symlink(users, place / "copy-link");
  test_support::write_file(place / "copy-file", "x");
  test_support::write_file(place / "other" / "sub" / "file", "x");

  // This call performs the sweep.
  const auto next = io::PrivateDir::make(place, "copy-");
  ASSERT_TRUE(next) << next.error().message();
  EXPECT_EQ(test_support::read_file(live->path() / "file"), "in use");
  for (const fs::path& gone : {ended, bare, place / "copy-link", place / "copy-file"}) {
    // symlink_status, so that a link is checked as a link, whether or not its target still exists.
    EXPECT_FALSE(fs::exists(fs::symlink_status(gone))) << gone;
  }
  // "other" lacks the prefix, so it and its contents stay.
  EXPECT_TRUE(fs::exists(place / "other" / "sub" / "file"));
  EXPECT_EQ(test_support::tree_of(users), kept);
}

// A leftover deeper than a process may hold descriptors goes whole, with few of them.
TEST(PrivateDir, LeftoverOfAnyDepthGoesWithAFewDescriptors) {
  // 3000 nested levels, far more than kDescriptors.
  constexpr int kLevels = 3000;
  // Few enough that the walk must close listings of higher levels to go on.
  constexpr unsigned kDescriptors = 8;
  test_support::TempDir parent;
  const fs::path place = parent.path() / "copies";
  const fs::path ended = left_by_an_ended_owner(place);
  // Stops the test if the deep tree could not be built.
  ASSERT_NO_FATAL_FAILURE(test_support::make_deep_tree(ended, kLevels));
  // Runs in a child so that the descriptor limit does not reach the test process. 2 means the
  // limit could not be set, and 1 means make failed.
  const int made = test_support::in_child([&] {
    if (!test_support::limit_descriptors(kDescriptors)) return 2;
    return io::PrivateDir::make(place, "copy-") ? 0 : 1;
  });
  EXPECT_EQ(made, 0);
  if (fs::exists(ended)) {
    // Reports how many levels remained, to show how far the removal got.
    ADD_FAILURE() << test_support::depth_below(ended) << " of " << kLevels << " levels left";
  }
}

// The owner makes only a regular lock file: a directory with anything else in its place is no
// live owner's, and goes with it, a link as a link.
TEST(PrivateDir, LeftoversWithALockOfAnotherShapeGo) {
  // Every leftover has a .lock entry of a shape other than a regular file, plus a file beside it.
  // The whole directory must go, while the targets of link-shaped locks stay untouched.
  test_support::TempDir parent;
  const fs::path place = parent.path() / "copies";
  const fs::path users = test_support::users_folder(parent.path() / "user", "copy-");
  const auto kept = test_support::tree_of(users);
  const fs::path nowhere = parent.path() / "nowhere";
  const struct {
    const char* shape;
    std::function<void(const fs::path& lock)> plant;
  } shapes[] = {
      {"a link leading nowhere", [&](const fs::path& lock) { fs::create_symlink(nowhere, lock); }},
      {"a link to a file of the user's",
       [&](const fs::path& lock) { fs::create_symlink(users / "copy-notes" / "todo.txt", lock); }},
      {"a link to a folder of the user's",
       [&](const fs::path& lock) { fs::create_directory_symlink(users, lock); }},
      {"a folder", [](const fs::path& lock) { test_support::write_file(lock / "inside", "x"); }},
      {"a socket", [](const fs::path& lock) { make_socket(lock); }},
      {"a FIFO", [](const fs::path& lock) { EXPECT_EQ(::mkfifo(lock.c_str(), 0600), 0); }},
  };
  std::vector<std::pair<const char*, fs::path>> leftovers;
  for (const auto& s : shapes) {
    // The index gives copy-0 to copy-5, in the order of `shapes`.
    const fs::path copy = place / ("copy-" + std::to_string(leftovers.size()));
    // A file next to the lock, so that removing just the lock is not enough.
    test_support::write_file(copy / "artwork", "x");
    // Each shape is planted at the directory's ".lock".
    s.plant(copy / ".lock");
    leftovers.emplace_back(s.shape, copy);
  }
  const auto next = io::PrivateDir::make(place, "copy-");
  ASSERT_TRUE(next) << next.error().message();
  for (const auto& [shape, copy] : leftovers) {
    // symlink_status, so that a leftover that is itself still reachable as a link would also count
    // as present.
    EXPECT_FALSE(fs::exists(fs::symlink_status(copy))) << shape;
  }
  EXPECT_EQ(test_support::tree_of(users), kept);
  // The dangling link's target must not come into being.
  EXPECT_FALSE(fs::exists(fs::symlink_status(nowhere)));
}

// A folder of the user's mounted where a sweep passes, inside a killed owner's directory or as a
// directory named like one, keeps everything; the rest of the leftover still goes. A folder
// mounted in place of the folder itself is refused without anything in it touched.
TEST(PrivateDir, FoldersMountedAmongTheDirectoriesAreLeftAlone) {
  // Skips with the given reason when this system cannot give a child mounts of its own.
  if (const auto why = test_support::no_private_mounts()) GTEST_SKIP() << *why;
  test_support::TempDir parent;
  const fs::path place = parent.path() / "copies";
  const fs::path users = test_support::users_folder(parent.path() / "user", "copy-");
  const auto kept = test_support::tree_of(users);
  const fs::path ended = left_by_an_ended_owner(place);
  test_support::write_file(ended / "artwork", "x");
  // A mount point inside the ended owner's directory, next to the artwork that must still go.
  fs::create_directory(ended / "mounted");
  // A prefixed directory with no lock, which becomes a mount point in the child.
  fs::create_directory(place / "copy-mounted");
  {
    SCOPED_TRACE("inside the folder");
    // Private mounts vanish with the child. 255 marks a failed setup, kept apart from make's 0 and
    // 1.
    const int made = test_support::in_child([&] {
      if (!test_support::enter_private_mounts() ||
          !test_support::bind_mount(users, ended / "mounted") ||
          !test_support::bind_mount(users, place / "copy-mounted")) {
        return 255;
      }
      return io::PrivateDir::make(place, "copy-") ? 0 : 1;
    });
    ASSERT_NE(made, 255) << "cannot mount";
    EXPECT_EQ(made, 0);
    EXPECT_EQ(test_support::tree_of(users), kept);
    // The rest of the leftover went, even though one of its subdirectories was a mount point.
    EXPECT_FALSE(fs::exists(ended / "artwork"));
  }
  {
    SCOPED_TRACE("in place of the folder");
    const int failure = test_support::in_child([&] {
      if (!test_support::enter_private_mounts() || !test_support::bind_mount(users, place)) {
        return 255;
      }
      const auto made = io::PrivateDir::make(place, "copy-");
      // Returns the errno value of make's failure, so that the parent can compare it with EXDEV.
      return made ? 0 : made.error().value();
    });
    ASSERT_NE(failure, 255) << "cannot mount";
    // EXDEV is expected when `place` itself is a mount point.
    EXPECT_EQ(failure, EXDEV) << std::strerror(failure);
    EXPECT_EQ(test_support::tree_of(users), kept);
  }
}

}  // namespace
