#include "io/io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using io::FinalLink;
using io::StoredFileFault;

// Each case arranges one path in a fresh directory and reads it with a bound of 16 bytes.
struct ReadCase {
  const char* name;
  std::function<fs::path(const fs::path& dir)> arrange;
  FinalLink link;
  std::string content;  // expected when `failure` is empty
  std::error_code failure;
};

TEST(StoredFileReader, ReadsOnlyRegularFilesWithinTheBound) {
  const auto file = [](std::string content) {
    return [content](const fs::path& dir) {
      test_support::write_file(dir / "f", content);
      return dir / "f";
    };
  };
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
         EXPECT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
         return dir / "fifo";
       },
       FinalLink::Follow, "", StoredFileFault::NotRegular},
      {"socket, which cannot even be opened",
       [](const fs::path& dir) {
         const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         const std::string path = (dir / "s").string();
         EXPECT_LT(path.size(), sizeof(address.sun_path));
         path.copy(address.sun_path, sizeof(address.sun_path) - 1);
         EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
         ::close(fd);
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
         test_support::write_file(dir / "target", "abc");
         return link_to(dir / "target")(dir);
       },
       FinalLink::Refuse, "", std::make_error_code(std::errc::too_many_symbolic_link_levels)},
      {"link to a regular file, followed",
       [&](const fs::path& dir) {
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
    test_support::TempDir temp;
    const fs::path path = c.arrange(temp.path());
    const auto read = io::read_stored_file(path, 16, c.link);
    if (!c.failure) {
      ASSERT_TRUE(read) << read.error().message();
      EXPECT_EQ(*read, c.content);
    } else {
      ASSERT_FALSE(read);
      EXPECT_EQ(read.error(), c.failure) << read.error().message();
      EXPECT_EQ(io::is_stored_file_fault(read.error()),
                c.failure == StoredFileFault::TooLarge || c.failure == StoredFileFault::NotRegular);
    }
  }
}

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
  for (const auto& c : cases) EXPECT_EQ(io::path_text(c.raw), c.text) << c.raw;
}

TEST(PrivateDir, OwnsAFreshUserOnlyDirectoryUntilItsLastOwnerGoes) {
  test_support::TempDir parent;
  fs::path made;
  std::optional<io::PrivateDir> owner;
  {
    auto dir = io::PrivateDir::make(parent.path(), "copy-");
    ASSERT_TRUE(dir) << dir.error().message();
    made = dir->path();
    EXPECT_EQ(made.parent_path(), parent.path());
    EXPECT_TRUE(made.filename().string().starts_with("copy-"));
    struct stat info {};
    ASSERT_EQ(::stat(made.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    test_support::write_file(made / "sub" / "file", "held");
    owner.emplace(std::move(*dir));
  }
  // The owner it was moved from went first and took nothing with it.
  EXPECT_TRUE(fs::exists(made / "sub" / "file"));
  owner.reset();
  EXPECT_FALSE(fs::exists(made));

  auto refused = io::PrivateDir::make(parent.path() / "missing", "copy-");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), std::errc::no_such_file_or_directory);
}

TEST(PrivateDir, AbandonedOnesGoAndHeldOnesStay) {
  test_support::TempDir parent;
  // A live owner's, one locked through another descriptor (an owner in another process), one of
  // an owner that was killed (unlocked), and a directory of another name.
  auto live = io::PrivateDir::make(parent.path(), "copy-");
  ASSERT_TRUE(live) << live.error().message();
  test_support::write_file(live->path() / "file", "in use");
  const fs::path held = parent.path() / "copy-held";
  const fs::path abandoned = parent.path() / "copy-abandoned";
  const fs::path other = parent.path() / "other";
  for (const fs::path& dir : {held, abandoned, other}) {
    test_support::write_file(dir / "sub" / "file", "x");
  }
  const io::Fd lock(::open(held.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_EQ(::flock(lock.get(), LOCK_EX | LOCK_NB), 0);

  io::remove_abandoned_private_dirs(parent.path(), "copy-");
  EXPECT_EQ(test_support::read_file(live->path() / "file"), "in use");
  EXPECT_TRUE(fs::exists(held / "sub" / "file"));
  EXPECT_FALSE(fs::exists(abandoned));
  EXPECT_TRUE(fs::exists(other / "sub" / "file"));
}

}  // namespace
