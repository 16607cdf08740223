/*
 * Tests reading a bundled theme preset from the shipped engine's presets directory. A preset is a
 * directory named by its id, holding theme.json and the image that file names. read_bundled_theme
 * returns the id, the name, the directory and the full image path. The failure table follows the
 * checks in order: paths and links, JSON, id match, name rules, image-name rules, then the image
 * file itself. Separate tests cover the id being checked before any path, and the engine path
 * helpers built from a FakeShell.
 */
#include "platform/presets.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "io/io.h"
#include "json/json.h"
#include "platform/engine_fixture.h"
#include "platform/paths.h"

namespace {

namespace fs = std::filesystem;
using test_support::FixtureEngine;
using test_support::write_file;

std::string description(const std::string& id, const std::string& name,
                        const std::string& image = "background.png") {
  // Values are inserted without escaping, so tests pass JSON escapes such as a\tb as raw text.
  return R"({"schemaVersion":1,"id":")" + id + R"(","name":")" + name + R"(","image":")" + image +
         R"(","colors":{"background":"#101010"}})";
}

class Presets : public ::testing::Test {
 public:
  fs::path preset_dir(const std::string& id) const {
    return engine_.shipped_root() / "presets" / id;
  }
  void make(const std::string& id, const std::string& text) {
    write_file(preset_dir(id) / "theme.json", text);
    write_file(preset_dir(id) / "background.png", "png");
  }
  FixtureEngine engine_;
};

TEST_F(Presets, ReadsAValidPreset) {
  // The extra top-level accent and the array under colors.glow are accepted, so only
  // colors.background is required there.
  make("dusk", R"({"accent":"#fff","colors":{"background":"#101010","glow":[1]},)"
               R"("schemaVersion":1,"id":"dusk","name":"暮色 Dusk","image":"background.png"})");
  auto preset = platform::read_bundled_theme(engine_.shell, "dusk");
  ASSERT_TRUE(preset.has_value()) << preset.error().message;
  EXPECT_EQ(preset->id, "dusk");
  EXPECT_EQ(preset->name, "暮色 Dusk");
  EXPECT_EQ(preset->directory, preset_dir("dusk"));
  EXPECT_EQ(preset->image, preset_dir("dusk") / "background.png");
}

struct FailureCase {
  const char* name;
  std::function<void(Presets&, const fs::path&)> arrange;  // given the preset's directory
  std::string code;
  std::string message;  // empty: not checked
};

TEST_F(Presets, FailuresInTheirOrder) {
  std::string chinese80;
  for (int i = 0; i < 80; ++i) chinese80 += "春";
  const std::vector<std::pair<std::string, std::string>> json_faults = {
      {R"({"schemaVersion":1,"id":"p","name":"n","image":"background.png"})",
       "missing field `colors`"},
      {R"({"schemaVersion":1,"id":"p","name":"n","image":"background.png","colors":{}})",
       "missing field `background`"},
      {R"({"schemaVersion":1,"id":"p","name":"n","image":"background.png","colors":"x"})",
       "invalid type: string \"x\", expected struct BundledThemeColors"},
      {R"({"schemaVersion":1,"id":"p","id":"p","name":"n","image":"background.png","colors":{"background":"#000000"}})",
       "duplicate field `id`"},
      {R"({"schemaVersion":"1","id":"p","name":"n","image":"background.png","colors":{"background":"#000000"}})",
       "invalid type: string \"1\", expected u32"},
  };
  for (const auto& [text, message] : json_faults) {
    SCOPED_TRACE(text);
    auto parsed = json::from_text<platform::BundledThemeManifest>(text);
    ASSERT_FALSE(parsed.has_value());
    EXPECT_EQ(parsed.error().message.rfind(message + " at line 1 column ", 0), 0u)
        << parsed.error().message;
  }

  auto write = [](const std::string& text) {
    // Writes the given theme.json next to a three-byte background.png.
    return [text](Presets&, const fs::path& dir) {
      write_file(dir / "theme.json", text);
      write_file(dir / "background.png", "png");
    };
  };
  const std::vector<FailureCase> cases = {
      {"no preset directory", [](Presets&, const fs::path&) {}, "READ_BUNDLED_THEME_PATH_FAILED",
       "No such file or directory"},
      {"preset directory is a link",
       [](Presets& t, const fs::path& dir) {
         t.make("real", description("p", "n"));
         fs::create_symlink(t.preset_dir("real"), dir);
       },
       "BUNDLED_THEME_SYMLINK_FORBIDDEN", ""},
      {"theme.json is a directory",
       [](Presets&, const fs::path& dir) { fs::create_directories(dir / "theme.json"); },
       "READ_BUNDLED_THEME_FAILED", "Is a directory"},
      {"not JSON", write("{"), "INVALID_MANIFEST_JSON", ""},
      {"schema version 2",
       write(
           R"({"schemaVersion":2,"id":"p","name":"n","image":"background.png","colors":{"background":"#0"}})"),
       "BUNDLED_THEME_ID_MISMATCH", "Bundled theme ID does not match its directory."},
      {"other id", write(description("q", "n")), "BUNDLED_THEME_ID_MISMATCH", ""},
      {"81 characters", write(description("p", chinese80 + "x")), "INVALID_BUNDLED_THEME_NAME",
       "Bundled theme name is invalid."},
      {"leading blank", write(description("p", " n")), "INVALID_BUNDLED_THEME_NAME", ""},
      {"tab inside", write(description("p", "a\\tb")), "INVALID_BUNDLED_THEME_NAME", ""},
      {"C1 control", write(description("p", "a\\u0085b")), "INVALID_BUNDLED_THEME_NAME", ""},
      {"empty name", write(description("p", "")), "INVALID_BUNDLED_THEME_NAME", ""},
      {"image with a directory", write(description("p", "n", "../x/background.png")),
       "INVALID_BUNDLED_THEME_IMAGE", "Bundled theme image must be a filename."},
      {"image with a trailing slash", write(description("p", "n", "images/")),
       "INVALID_BUNDLED_THEME_IMAGE", ""},
      {"image dot dot", write(description("p", "n", "..")), "INVALID_BUNDLED_THEME_IMAGE", ""},
      {"image dot", write(description("p", "n", ".")), "INVALID_BUNDLED_THEME_IMAGE", ""},
      {"empty image", write(description("p", "n", "")), "INVALID_BUNDLED_THEME_IMAGE", ""},
      {"image is missing", write(description("p", "n", "other.png")),
       "READ_BUNDLED_THEME_PATH_FAILED", ""},
      {"image is a directory",
       [](Presets&, const fs::path& dir) {
         write_file(dir / "theme.json", description("p", "n", "art"));
         fs::create_directories(dir / "art");
       },
       "BUNDLED_THEME_IMAGE_MISSING", "Bundled theme image is missing."},
      {"image is a link",
       [](Presets&, const fs::path& dir) {
         write_file(dir / "theme.json", description("p", "n", "link.png"));
         write_file(dir / "real.png", "png");
         fs::create_symlink(dir / "real.png", dir / "link.png");
       },
       "BUNDLED_THEME_SYMLINK_FORBIDDEN", ""},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Both directories are cleared before each case so nothing from an earlier case carries over.
    fs::remove_all(preset_dir("p"));
    fs::remove_all(preset_dir("real"));
    c.arrange(*this, preset_dir("p"));
    auto result = platform::read_bundled_theme(engine_.shell, "p");
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().code, c.code);
    if (!c.message.empty()) {
      EXPECT_EQ(result.error().message, c.message);
    }
  }
}

TEST_F(Presets, NamesOfEightyCharactersPass) {
  std::string chinese80;
  for (int i = 0; i < 80; ++i) chinese80 += "春";
  make("p", description("p", chinese80));
  EXPECT_TRUE(platform::read_bundled_theme(engine_.shell, "p").has_value());
}

TEST_F(Presets, LinkMessageNamesThePath) {
  make("real", description("p", "n"));
  fs::create_symlink(preset_dir("real"), preset_dir("p"));
  auto result = platform::read_bundled_theme(engine_.shell, "p");
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message,
            "Bundled theme path cannot be a symlink: " + preset_dir("p").string());
}

TEST_F(Presets, IdIsCheckedBeforeAnyPath) {
  engine_.shell.resource_failure = "no resources";
  // The uppercase "Dusk" is rejected as an invalid id while resources are still failing, showing
  // the id check comes first. A valid id then reaches the resource error.
  auto result = platform::read_bundled_theme(engine_.shell, "Dusk");
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().code, "INVALID_THEME_ID");
  auto missing = platform::read_bundled_theme(engine_.shell, "dusk");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), error::CommandError("RESOURCE_PATH_FAILED", "no resources"));
}

TEST(EnginePaths, PlacesOfTheEngine) {
  test_support::FakeShell shell;
  shell.resources = "/app";
  shell.app_data = "/data";
  EXPECT_EQ(*platform::bundled_engine_root(shell), fs::path("/app/resources/nimbrel-skin"));
  EXPECT_EQ(*platform::bundled_operation_script(shell, "x.sh"),
            fs::path("/app/resources/nimbrel-skin/macos/scripts/x.sh"));
  EXPECT_EQ(*platform::app_theme_directory(shell, "local-abc"), fs::path("/data/themes/local-abc"));
  // The installed root and the active theme document are built from the home path alone, without
  // the shell.
  EXPECT_EQ(platform::installed_engine_root("/h"),
            fs::path("/h/.kestro/kestro-nimbrel-skin-studio"));
  EXPECT_EQ(platform::active_theme_document("/h"),
            fs::path("/h/Library/Application Support/KestroNimbrelSkinStudio/theme/theme.json"));
  // app_theme_directory rejects the uppercase id before it reads app data, and after that an app
  // data failure is passed through with its own code.
  EXPECT_EQ(platform::app_theme_directory(shell, "Upper").error().code, "INVALID_THEME_ID");
  shell.app_data_failure = "unknown path";
  EXPECT_EQ(platform::app_theme_directory(shell, "ok").error(),
            error::CommandError("APP_DATA_PATH_FAILED", "unknown path"));
}

}  // namespace
