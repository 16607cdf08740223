// The shipped engine driven through the bridge, as the application drives it on a fresh machine.
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "commands/engine.h"
#include "domain/local_theme.h"
#include "domain/local_theme_json.h"
#include "domain/manifest.h"
#include "domain/manifest_json.h"
#include "engine/shipped_engine_home.h"
#include "json/json.h"
#include "platform/engine_fixture.h"
#include "platform/macos/operations.h"
#include "platform/macos/status.h"
#include "platform/paths.h"
#include "platform/presets.h"

namespace {

namespace fs = std::filesystem;
using platform::EngineOperation;
using platform::macos::status;

// Fixture over ShippedEngineHome.
class ShippedEngine : public test_support::ShippedEngineHome {
 protected:
  void host_runs() {
    // Writes the host state file that the engine's scripts find through HOME, recording a running
    // host with an inactive session.
    test_support::write_file(shell_.home / ".kestro" / "kestro-host.state",
                             "running=true\nsession=inactive\n");
  }
};

// Walks the whole life on one home: status when fresh, applying before install, install, applying
// a preset, a second install, then restoring with and without confirmation, checking status after
// each change.
TEST_F(ShippedEngine, InstallPresetAndRestoreFromAFreshMachine) {
  auto fresh = status(shell_);
  ASSERT_TRUE(fresh.has_value()) << fresh.error().message;
  // A fresh home has no engine, so the session is inactive and the theme name is empty.
  EXPECT_EQ(*fresh, (platform::EngineStatus{"macos", false, "inactive", false, false, "", ""}));

  auto early = commands::engine::apply_theme(shell_, "aurora-dusk", false);
  ASSERT_FALSE(early.has_value());
  // Applying a theme needs an installed engine first.
  EXPECT_EQ(early.error().code, "ENGINE_NOT_INSTALLED");

  auto installed = platform::macos::install(shell_);
  ASSERT_TRUE(installed.has_value()) << installed.error().message;
  EXPECT_TRUE(installed->success);
  EXPECT_TRUE(status(shell_)->installed);

  auto preset = commands::engine::apply_theme(shell_, "aurora-dusk", false);
  ASSERT_TRUE(preset.has_value()) << preset.error().message;
  // The message is a fixed prefix followed by the preset's display name, which status then reports
  // as the theme name.
  EXPECT_EQ(*preset, (EngineOperation{"apply", true, false, "已应用主题：极光暮色"}));
  auto themed = status(shell_);
  EXPECT_EQ(themed->session, "active");
  EXPECT_TRUE(themed->kestro_running);
  EXPECT_EQ(themed->theme_name, "极光暮色");

  auto install_again = platform::macos::install(shell_);
  ASSERT_TRUE(install_again.has_value());
  // Installing over an installed engine does not go ahead but asks for confirmation.
  EXPECT_TRUE(install_again->confirmation_required);

  // Without confirmation, restore only asks; with it, restore runs and returns the session to
  // inactive with no theme name.
  auto ask = platform::macos::restore(shell_, false);
  ASSERT_TRUE(ask.has_value());
  EXPECT_TRUE(ask->confirmation_required);
  auto restored = platform::macos::restore(shell_, true);
  ASSERT_TRUE(restored.has_value()) << restored.error().message;
  EXPECT_TRUE(restored->success);
  auto official = status(shell_);
  EXPECT_EQ(official->session, "inactive");
  EXPECT_EQ(official->theme_name, "");
}

// Applies a theme stored as a manifest plus its image, then a local theme that also has a
// theme.json, and checks the document the engine is given.
TEST_F(ShippedEngine, StoredAndLocalThemesApply) {
  ASSERT_TRUE(platform::macos::install(shell_).has_value());
  const fs::path image =
      fs::path(KT_SOURCE_DIR) / "resources/nimbrel-skin/macos/presets/aurora-dusk/background.png";

  domain::manifest::ThemeManifest manifest;
  manifest.schemaVersion = 1;
  manifest.id = "aurora-night";
  // The name mixes ASCII, Chinese and a quote, so it must pass through JSON writing and the engine
  // unchanged, as the apply message and status show.
  manifest.name = "Aurora 极光 \"night\"";
  manifest.author = {"Mira Chen", std::nullopt};
  manifest.license = {"CC BY 4.0", true, std::nullopt};
  // The byte count is the real image's size, so the stored record matches the copied file.
  manifest.artwork = {"https://cdn.themes.example/aurora.png",
                      "image/png",
                      fs::file_size(image),
                      320,
                      200,
                      std::string(64, 'a')};
  manifest.appearance = domain::manifest::Appearance::Dark;
  manifest.art = {0.3F,
                  0.7F,
                  std::nullopt,
                  std::nullopt,
                  domain::manifest::SafeArea::Left,
                  domain::manifest::TaskMode::Focus};
  manifest.compatibility = {{domain::manifest::Platform::Macos}, "0.2.4", "a1b2c3d"};
  // Stored themes live under app_data/themes/<id>, each with manifest.json and background.png.
  const fs::path stored = shell_.app_data / "themes" / manifest.id;
  test_support::write_file(stored / "manifest.json", json::to_pretty(manifest));
  fs::copy_file(image, stored / "background.png");

  auto downloaded = commands::engine::apply_theme(shell_, manifest.id, false);
  ASSERT_TRUE(downloaded.has_value()) << downloaded.error().message;
  EXPECT_EQ(downloaded->message, "已应用主题：" + manifest.name);
  EXPECT_EQ(status(shell_)->theme_name, manifest.name);

  // The local id keeps the same form: "local-" followed by twelve hex digits.
  manifest.id = "local-0123456789ab";
  manifest.name = "我的主题";
  domain::local_theme::LocalThemeDocument local;
  local.id = manifest.id;
  local.name = manifest.name;
  local.artwork = {"background.png",       "image/png", manifest.artwork.bytes, 320, 200,
                   manifest.artwork.sha256};
  local.art = {0.3F, 0.7F, 0.4F, 0.2F, domain::local_theme::LocalSafeArea::Left};
  local.copy = {"眉题", "主标题", "一句描述", manifest.name};
  local.palette = {domain::local_theme::LocalAppearance::Light,
                   "#3a7bff",
                   "#fafafa",
                   "#eeeeee",
                   "#111111",
                   "#555555",
                   "#dddddd"};
  const fs::path made = shell_.app_data / "themes" / manifest.id;
  test_support::write_file(made / "manifest.json", json::to_pretty(manifest));
  // Besides its manifest, a local theme carries theme.json with its copy, palette and art
  // settings.
  test_support::write_file(made / "theme.json", json::to_pretty(local));
  fs::copy_file(image, made / "background.png");

  auto applied = commands::engine::apply_theme(shell_, manifest.id, false);
  ASSERT_TRUE(applied.has_value()) << applied.error().message;
  EXPECT_EQ(applied->message, "已应用主题：我的主题");
  auto themed = status(shell_);
  EXPECT_EQ(themed->session, "active");
  EXPECT_EQ(themed->theme_name, "我的主题");
  // The active theme document is built from the local record: quote takes the copy's second
  // string, panelAlt the palette's third colour, and the safe area is written in lower case.
  const auto document =
      nlohmann::json::parse(test_support::read_file(platform::active_theme_document(shell_.home)));
  EXPECT_EQ(document.at("name"), "我的主题");
  EXPECT_EQ(document.at("quote"), "主标题");
  EXPECT_EQ(document.at("colors").at("panelAlt"), "#eeeeee");
  // No glow colour is written, since the palette supplies none.
  EXPECT_FALSE(document.at("colors").contains("glow"));
  EXPECT_EQ(document.at("art").at("safeArea"), "left");
}

// Every folder shipped under the presets must load by its folder name.
TEST_F(ShippedEngine, EveryShippedPresetReads) {
  for (const auto& entry :
       fs::directory_iterator(fs::path(KT_SOURCE_DIR) / "resources/nimbrel-skin/macos/presets")) {
    SCOPED_TRACE(entry.path().string());
    auto preset = platform::read_bundled_theme(shell_, entry.path().filename().string());
    EXPECT_TRUE(preset.has_value()) << preset.error().message;
  }
}

}  // namespace
