/*
 * Tests write_active_theme_at, which merges an ActiveThemePatch into the staged theme document
 * under a home directory. Each test stages text at the document path, runs the writer, and reads
 * the file back. On success, members the patch does not touch must survive, patched ones are
 * replaced, keys come out in byte order with two-space indentation, and the file has mode 0600. On
 * failure, the document must be unchanged and no extra files may remain. A threaded case checks
 * that concurrent writers all succeed and that the final document is one writer's whole patch.
 */
#include "platform/macos/active_theme.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/paths.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::macos::ActiveThemePatch;
using platform::macos::write_active_theme_at;
using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

// The eight colours land, in order, in background, panel, panelAlt, accent, accentAlt, text, muted
// and line, as the expected output below shows. The portrait point is set only on request, so
// tests can see coordinates that are already present being left alone.
ActiveThemePatch sample_patch(bool with_portrait) {
  ActiveThemePatch patch;
  patch.colors = {"#101010", "#202020", "#202020", "#3A7BFF",
                  "#3A7BFF", "#F0F0F0", "#909090", "#303030"};
  patch.brand_subtitle = "眉题";
  patch.tagline = "一句描述";
  patch.quote = "主标题";
  if (with_portrait) patch.portrait_focus = ActiveThemePatch::PortraitFocus{0.3F, 0.7F};
  return patch;
}

class ActiveTheme : public ::testing::Test {
 protected:
  fs::path document() const { return platform::active_theme_document(home_.path()); }
  void stage(const std::string& text) { write_file(document(), text); }
  TempDir home_;
};

TEST_F(ActiveTheme, PatchesMembersAndSortsKeysByByte) {
  stage(
      R"({"quote":"old","Zeta":1,"colors":{"background":"#000000","glow":"#111111","shadow":"#222222"},)"
      R"("art":{"focusX":0.5,"safeArea":"left"},"list":[],"empty":{},"n":1.25,"big":12345678901234})");
  ASSERT_TRUE(write_active_theme_at(home_.path(), sample_patch(true)).has_value());
  // "Zeta" sorts before "art" because 'Z' (0x5A) is below 'a' (0x61). The staged glow and shadow
  // are gone because the whole colors object is replaced, while art keeps focusX and safeArea.
  // 0.3F widened to double prints as 0.30000001192092896.
  EXPECT_EQ(read_file(document()),
            R"({
  "Zeta": 1,
  "art": {
    "focusX": 0.5,
    "portraitFocusX": 0.30000001192092896,
    "portraitFocusY": 0.699999988079071,
    "safeArea": "left"
  },
  "big": 12345678901234,
  "brandSubtitle": "眉题",
  "colors": {
    "accent": "#3A7BFF",
    "accentAlt": "#3A7BFF",
    "background": "#101010",
    "line": "#303030",
    "muted": "#909090",
    "panel": "#202020",
    "panelAlt": "#202020",
    "text": "#F0F0F0"
  },
  "empty": {},
  "list": [],
  "n": 1.25,
  "quote": "主标题",
  "tagline": "一句描述"
})");
  struct stat info {};
  ASSERT_EQ(::stat(document().c_str(), &info), 0);
  // Only the permission bits are compared, so the file type bits in st_mode do not matter.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// Without a portrait point in the patch, the staged 0.1 and 0.2 must stay as they were.
TEST_F(ActiveTheme, PortraitPointOnlyWithBothCoordinates) {
  stage(R"({"art":{"portraitFocusX":0.1,"portraitFocusY":0.2}})");
  ASSERT_TRUE(write_active_theme_at(home_.path(), sample_patch(false)).has_value());
  const std::string text = read_file(document());
  EXPECT_NE(text.find("\"portraitFocusX\": 0.1,"), std::string::npos);
  EXPECT_NE(text.find("\"portraitFocusY\": 0.2\n"), std::string::npos);
}

// The floats 0.0F and 1.0F must be printed as "0.0" and "1.0", not "0" and "1".
TEST_F(ActiveTheme, WholeCoordinatesKeepTheirFraction) {
  ActiveThemePatch patch = sample_patch(true);
  patch.portrait_focus = ActiveThemePatch::PortraitFocus{0.0F, 1.0F};
  stage("null");
  ASSERT_TRUE(write_active_theme_at(home_.path(), patch).has_value());
  const std::string text = read_file(document());
  EXPECT_NE(text.find("\"portraitFocusX\": 0.0,"), std::string::npos) << text;
  EXPECT_NE(text.find("\"portraitFocusY\": 1.0\n"), std::string::npos) << text;
}

// A null root, even with surrounding blanks, is treated as an empty object. With no portrait point
// there is no art member, so brandSubtitle is the first key.
TEST_F(ActiveTheme, NullDocumentBecomesTheSetMembers) {
  stage(" null \n");
  ASSERT_TRUE(write_active_theme_at(home_.path(), sample_patch(false)).has_value());
  const std::string text = read_file(document());
  EXPECT_EQ(text.rfind("{\n  \"brandSubtitle\": \"眉题\",\n  \"colors\": {", 0), 0u) << text;
  EXPECT_EQ(text.back(), '}');
}

TEST_F(ActiveTheme, FailuresLeaveTheDocumentAsItWas) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> arrange;
    bool portrait;
    const char* code;
    // An empty message means the expected text comes from the system or the JSON reader and is not
    // compared.
    const char* message;  // empty: the system's or the reader's text, not checked here
  };
  const std::vector<Case> cases = {
      {"missing", [](const fs::path&) {}, false, "READ_ACTIVE_THEME_FAILED",
       "No such file or directory"},
      {"directory", [](const fs::path& d) { fs::create_directories(d); }, false,
       "ACTIVE_THEME_UNAVAILABLE", "The staged theme document is not a regular file."},
      {"link to a regular file",
       [](const fs::path& d) {
         write_file(d.parent_path() / "real.json", "{}");
         fs::create_symlink(d.parent_path() / "real.json", d);
       },
       false, "ACTIVE_THEME_UNAVAILABLE", "The staged theme document is not a regular file."},
      {"not JSON", [](const fs::path& d) { write_file(d, "{\"a\":}"); }, false,
       "READ_ACTIVE_THEME_FAILED", ""},
      // Valid JSON, but longer than any document of the engine: refused before it is read.
      {"over 1 MiB",
       [](const fs::path& d) { write_file(d, "{\"a\":1}" + std::string(1024 * 1024, ' ')); }, false,
       "READ_ACTIVE_THEME_FAILED", "File is larger than any valid file of its kind"},
      {"root is an array", [](const fs::path& d) { write_file(d, "[1]"); }, false,
       "INVALID_ACTIVE_THEME", "The staged theme document is not a JSON object."},
      {"art is a string", [](const fs::path& d) { write_file(d, R"({"art":"x"})"); }, true,
       "INVALID_ACTIVE_THEME",
       "The member \"art\" of the staged theme document is not a JSON object."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir home;
    const fs::path path = platform::active_theme_document(home.path());
    fs::create_directories(path.parent_path());
    c.arrange(path);
    // is_regular_file follows links, so in the link case the captured text is the target's "{}",
    // which must stay unchanged.
    const auto before = fs::exists(fs::symlink_status(path)) && fs::is_regular_file(path)
                            ? read_file(path)
                            : std::string();
    auto result = write_active_theme_at(home.path(), sample_patch(c.portrait));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().code, c.code);
    if (*c.message != '\0') {
      EXPECT_EQ(result.error().message, c.message);
    }
    if (fs::is_regular_file(path)) {
      EXPECT_EQ(read_file(path), before);
    }
    // Nothing else is left in the directory.
    std::size_t entries = 0;
    // Only the document and, in the link case, real.json may exist, and no entry may carry the
    // name fragment below.
    for (const auto& entry : fs::directory_iterator(path.parent_path())) {
      EXPECT_EQ(entry.path().filename().string().find("kestro-theme"), std::string::npos);
      ++entries;
    }
    EXPECT_LE(entries, 2u);
  }
}

TEST_F(ActiveTheme, JsonReaderTextIsNotTheManifestCode) {
  stage("{\"a\":}");
  auto result = write_active_theme_at(home_.path(), sample_patch(false));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().code, "READ_ACTIVE_THEME_FAILED");
  // The reader's text includes the position of the fault, unlike the fixed messages in the table
  // above.
  EXPECT_NE(result.error().message.find(" at line 1 column "), std::string::npos);
}

TEST_F(ActiveTheme, ConcurrentWritesLeaveAValidDocument) {
  stage(R"({"art":{"focusX":0.5},"name":"staged"})");
  std::vector<std::thread> writers;
  // One byte per writer: the bits of a vector<bool> share words, and writers setting theirs at once
  // could lose one another's.
  std::vector<char> ok(16, 0);
  // Sixteen writers each write a 20000-character quote of one letter, 'a' + i, and half of them
  // also set a portrait point.
  for (std::size_t i = 0; i < ok.size(); ++i) {
    writers.emplace_back([&, i] {
      ActiveThemePatch patch = sample_patch(i % 2 == 0);
      patch.quote = std::string(20000, static_cast<char>('a' + i));
      ok[i] = write_active_theme_at(home_.path(), patch).has_value();
    });
  }
  for (auto& writer : writers) writer.join();
  for (const char each : ok) EXPECT_TRUE(each);
  auto reread = nlohmann::json::parse(read_file(document()));
  const std::string quote = reread.at("quote").get<std::string>();
  EXPECT_EQ(quote.size(), 20000u);
  // A quote made of a single repeated letter shows that no writer's text was interleaved with
  // another's.
  EXPECT_EQ(quote.find_first_not_of(quote[0]), std::string::npos);
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(document().parent_path())) {
    ++entries;
  }
  // Exactly one entry means only the document remains, with no temporary file left behind.
  EXPECT_EQ(entries, 1u);
}

}  // namespace
