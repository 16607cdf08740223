// Files planted in the library that are no file of their kind: FIFOs, devices, directories, and
// files longer than any valid one.
#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "domain/local_theme.h"
#include "domain/manifest.h"
#include "domain/manifest_json.h"
#include "json/json.h"
#include "services/theme_store.h"
#include "services/theme_store/store_fixture.h"
#include "support/child.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
namespace ts = services::theme_store;
using namespace store_fixture;

constexpr const char* kLocalId = "local-0123456789ab";
const std::string kNotRegular = "Not a regular file";
const std::string kTooLarge = "File is larger than any valid file of its kind";
const std::string kDirectory = "Is a directory (os error 21)";

void directory(const fs::path& path) {
  fs::remove(path);
  fs::create_directory(path);
}

void fifo(const fs::path& path) {
  fs::remove(path);
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
}

// A file of `size` bytes that takes no room on disk.
void sparse(const fs::path& path, std::uint64_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
  ::close(fd);
}

struct Planted {
  const char* label;
  std::function<void(const fs::path& theme)> plant;
  std::string message;
  const char* file;  // the file planted: "manifest.json" or "theme.json"
};

// A library of two themes: "aurora", downloaded, and the locally made kLocalId.
bool stock_library(const fs::path& app_data) {
  const auto art = png(16, 16);
  return ts::install_verified_theme(app_data, web_manifest("aurora", "Aurora", art), art) &&
         ts::save_local_theme(app_data, draft(kLocalId, "Tide"), png(4, 4));
}

const std::vector<Planted>& planted_cases() {
  static const std::vector<Planted> cases = {
      {"manifest a FIFO", [](const fs::path& t) { fifo(t / "manifest.json"); }, kNotRegular,
       "manifest.json"},
      {"manifest one byte longer than any stored one",
       [](const fs::path& t) {
         sparse(t / "manifest.json", domain::manifest::kMaxStoredManifestBytes + 1);
       },
       kTooLarge, "manifest.json"},
      {"manifest an empty directory", [](const fs::path& t) { directory(t / "manifest.json"); },
       kDirectory, "manifest.json"},
      {"local document a FIFO", [](const fs::path& t) { fifo(t / "theme.json"); }, kNotRegular,
       "theme.json"},
      {"local document one byte longer than any stored one",
       [](const fs::path& t) {
         sparse(t / "theme.json", domain::local_theme::kMaxStoredDocumentBytes + 1);
       },
       kTooLarge, "theme.json"},
      {"local document an empty directory", [](const fs::path& t) { directory(t / "theme.json"); },
       kDirectory, "theme.json"},
  };
  return cases;
}

TEST(PlantedFiles, ListingLeavesOutOnlyThatTheme) {
  auto cases = planted_cases();
  // The listing follows a link at "manifest.json": to an endless device, say.
  cases.push_back({"manifest a link to /dev/zero",
                   [](const fs::path& t) {
                     fs::remove(t / "manifest.json");
                     fs::create_symlink("/dev/zero", t / "manifest.json");
                   },
                   "", ""});
  for (const Planted& c : cases) {
    SCOPED_TRACE(c.label);
    test_support::TempDir temp;
    ASSERT_TRUE(stock_library(temp.path()));
    c.plant(temp.path() / "themes" / kLocalId);
    const auto themes = ts::list_installed_themes(temp.path());
    if (!themes) {
      ADD_FAILURE() << themes.error().code << ": " << themes.error().message;
      continue;
    }
    ASSERT_EQ(themes->size(), 1u);
    EXPECT_EQ((*themes)[0].id, "aurora");
  }
}

TEST(PlantedFiles, ReadsByIdAndTheLocalSaveFailWithTheirReadCodes) {
  for (const Planted& c : planted_cases()) {
    SCOPED_TRACE(c.label);
    test_support::TempDir temp;
    ASSERT_TRUE(ts::save_local_theme(temp.path(), draft(kLocalId, "Tide"), png(4, 4)));
    c.plant(temp.path() / "themes" / kLocalId);
    const bool manifest = std::string(c.file) == "manifest.json";

    const auto artwork = ts::read_installed_theme_artwork(temp.path(), kLocalId);
    if (manifest) {
      ASSERT_FALSE(artwork);
      EXPECT_EQ(artwork.error().code, "READ_THEME_FAILED");
      EXPECT_EQ(artwork.error().message, c.message);
    } else {
      EXPECT_TRUE(artwork) << artwork.error().message;  // reads no "theme.json"
    }

    const auto edit = ts::read_installed_theme_for_edit(temp.path(), kLocalId);
    ASSERT_FALSE(edit);
    EXPECT_EQ(edit.error().code, manifest ? "READ_THEME_FAILED" : "READ_LOCAL_THEME_FAILED");
    EXPECT_EQ(edit.error().message, c.message);

    // A save reads only the stored "theme.json".
    const auto saved = ts::save_local_theme(temp.path(), draft(kLocalId, "Tide"), png(4, 4));
    if (manifest) {
      EXPECT_TRUE(saved) << saved.error().message;
    } else {
      ASSERT_FALSE(saved);
      EXPECT_EQ(saved.error().code, "READ_LOCAL_THEME_FAILED");
      EXPECT_EQ(saved.error().message, c.message);
    }
  }
}

// A link in the place of a theme's "manifest.json" that cannot be followed to a regular file,
// whatever stops it, or any link in the place of its "theme.json", hides only that theme from the
// listing; a manifest linked to a regular file is followed and lists. A read by id refuses every
// such link.
TEST(PlantedLinks, ListingLeavesOutOnlyThatThemeAndReadsByIdRefuseTheLink) {
  const struct {
    const char* label;
    const char* file;
    std::string target;  // in the theme directory; "real" holds the file's own content
    bool listed;
  } cases[] = {
      {"manifest a dangling link", "manifest.json", "nowhere", false},
      {"manifest a link to itself", "manifest.json", "manifest.json", false},
      {"manifest a link through a regular file", "manifest.json", "background.png/manifest.json",
       false},
      {"manifest a link to a name too long", "manifest.json", std::string(NAME_MAX + 1, 'n'),
       false},
      {"manifest a link to a directory", "manifest.json", ".", false},
      {"manifest a link to a regular file", "manifest.json", "real", true},
      {"local document a link to a regular file", "theme.json", "real", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    test_support::TempDir temp;
    ASSERT_TRUE(stock_library(temp.path()));
    const fs::path theme = temp.path() / "themes" / kLocalId;
    fs::rename(theme / c.file, theme / "real");
    fs::create_symlink(theme / c.target, theme / c.file);

    const auto themes = ts::list_installed_themes(temp.path());
    if (!themes) {
      ADD_FAILURE() << themes.error().code << ": " << themes.error().message;
    } else {
      std::vector<std::string> ids;
      for (const auto& theme : *themes) ids.push_back(theme.id);
      const auto expected = c.listed ? std::vector<std::string>{"aurora", kLocalId}
                                     : std::vector<std::string>{"aurora"};
      EXPECT_EQ(ids, expected);
    }

    const auto edit = ts::read_installed_theme_for_edit(temp.path(), kLocalId);
    ASSERT_FALSE(edit);
    EXPECT_EQ(edit.error(), error::CommandError("THEME_SYMLINK_FORBIDDEN",
                                                "Managed theme path cannot be a symlink: " +
                                                    (theme / c.file).string()));
  }
}

// Opens `root` and everything in it to other users, whatever the umask made of them.
void open_to_others(const fs::path& root) {
  using fs::perms;
  fs::permissions(root, perms::others_read | perms::others_exec, fs::perm_options::add);
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_symlink()) continue;
    fs::permissions(
        entry.path(),
        entry.is_directory() ? perms::others_read | perms::others_exec : perms::others_read,
        fs::perm_options::add);
  }
}

// Runs `read` where a file of mode 0 cannot be read. Root reads every file, so as root it runs in
// a thread of its own that works on files as an unprivileged user (setfsuid changes the calling
// thread alone, and drops root's power over permission bits with it).
template <class Read>
auto without_privilege(const Read& read) -> decltype(read()) {
  if (::geteuid() != 0) return read();
  constexpr unsigned kNobody = 65534;
  std::optional<decltype(read())> result;
  std::thread([&] {
    ::setfsgid(kNobody);
    ::setfsuid(kNobody);
    result.emplace(read());
  }).join();
  return std::move(*result);
}

// A file that the reader may not read: behind a link in the place of "manifest.json" it hides
// only its theme, as every link that cannot be followed does; a "manifest.json" that is such a
// file itself fails the listing, as a missing one does.
TEST(PlantedLinks, ManifestThatTheReaderMayNotRead) {
  const struct {
    const char* label;
    bool linked;
  } cases[] = {{"behind a link", true}, {"in its place", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    test_support::TempDir temp;
    ASSERT_TRUE(stock_library(temp.path()));
    const fs::path theme = temp.path() / "themes" / kLocalId;
    fs::path unreadable = theme / "manifest.json";
    if (c.linked) {
      unreadable = theme / "real";
      fs::rename(theme / "manifest.json", unreadable);
      fs::create_symlink(unreadable, theme / "manifest.json");
    }
    open_to_others(temp.path());
    fs::permissions(unreadable, fs::perms::none);
    const int opened = without_privilege([&] {
      const int fd = ::open(unreadable.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) return errno;
      ::close(fd);
      return 0;
    });
    ASSERT_EQ(opened, EACCES) << "the file can be read after all";

    const auto themes = without_privilege([&] { return ts::list_installed_themes(temp.path()); });
    if (c.linked) {
      ASSERT_TRUE(themes) << themes.error().code << ": " << themes.error().message;
      ASSERT_EQ(themes->size(), 1u);
      EXPECT_EQ((*themes)[0].id, "aurora");
    } else {
      ASSERT_FALSE(themes);
      EXPECT_EQ(themes.error(),
                error::CommandError("READ_THEME_FAILED", "Permission denied (os error 13)"));
    }
  }
}

// A failure that says nothing of a theme (here: no descriptor left) fails the listing whether its
// "manifest.json" is a link to a good file or the file itself, rather than hiding the theme.
TEST(PlantedLinks, ListingFailsOnAResourceFailureBehindAManifestLink) {
  enum Outcome { kFailedAsDescriptorsRanOut, kListedWithoutIt, kListedWithIt, kFailedOtherwise };
  for (const bool linked : {true, false}) {
    SCOPED_TRACE(linked ? "a link to a good manifest" : "a good manifest");
    test_support::TempDir temp;
    const fs::path theme = temp.path() / "themes" / "aurora";
    const auto art = png(16, 16);
    ASSERT_TRUE(
        ts::install_verified_theme(temp.path(), web_manifest("aurora", "Aurora", art), art));
    if (linked) {
      fs::rename(theme / "manifest.json", theme / "real");
      fs::create_symlink("real", theme / "manifest.json");
    }
    const int outcome = test_support::in_child([&]() -> int {
      // The library and the theme's directory open; its manifest no longer can.
      if (!test_support::limit_descriptors(2)) return 255;
      const auto themes = ts::list_installed_themes(temp.path());
      if (themes) return themes->empty() ? kListedWithoutIt : kListedWithIt;
      return themes.error() ==
                     error::CommandError("READ_THEME_FAILED", "Too many open files (os error 24)")
                 ? kFailedAsDescriptorsRanOut
                 : kFailedOtherwise;
    });
    EXPECT_EQ(outcome, kFailedAsDescriptorsRanOut);
  }
}

// The bound of a stored manifest is no tighter than what the library writes: a manifest that
// arrived at its download limit, with the longest list that indentation lengthens most.
TEST(StoredManifestBound, HoldsTheIndentedFormOfTheLargestArrivingManifest) {
  test_support::TempDir temp;
  const auto art = png(16, 16);
  auto manifest = web_manifest("aurora", "Aurora", art);
  // Each further platform adds `"macos",` (8 bytes) to the compact form.
  const auto room = domain::manifest::kMaxManifestBytes - json::to_compact(manifest).size();
  manifest.compatibility.platforms.insert(manifest.compatibility.platforms.end(), room / 8,
                                          domain::manifest::Platform::Macos);
  ASSERT_LE(json::to_compact(manifest).size(), domain::manifest::kMaxManifestBytes);
  ASSERT_TRUE(ts::install_verified_theme(temp.path(), manifest, art));
  const auto stored = fs::file_size(temp.path() / "themes" / "aurora" / "manifest.json");
  EXPECT_GT(stored, domain::manifest::kMaxManifestBytes);
  const auto themes = ts::list_installed_themes(temp.path());
  ASSERT_TRUE(themes) << themes.error().message;
  EXPECT_EQ(themes->size(), 1u);
  EXPECT_TRUE(ts::read_installed_theme_artwork(temp.path(), "aurora"));
}

}  // namespace
