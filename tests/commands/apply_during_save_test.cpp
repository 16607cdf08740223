// Applying a local theme while it is saved again and again: every apply must hand the engine one
// revision whole (artwork, name and colours), and no save may make an apply fail.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/engine_fixture.h"
#include "platform/paths.h"
#include "services/theme_store.h"
#include "services/theme_store/store_fixture.h"
#include "support/command_surface.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using store_fixture::Bytes;

constexpr const char* kId = "local-0123456789ab";

// Revision `i` of the theme: its name, surface colour and artwork differ from every other's, and
// the artwork's type changes from one revision to the next.
struct Revision {
  std::string name;
  std::string surface;
  Bytes artwork;
};

Revision revision(int i) {
  char surface[8];
  std::snprintf(surface, sizeof surface, "#%06x", 0x100000 + i);
  return {"Revision " + std::to_string(i), surface,
          i % 2 == 0 ? store_fixture::png(64, 32, 256, i)
                     : store_fixture::jpeg(48 + static_cast<std::uint32_t>(i), 24)};
}

bool save(const fs::path& app_data, const Revision& r) {
  auto draft = store_fixture::draft(kId, r.name);
  draft.palette.surface = r.surface;
  return services::theme_store::save_local_theme(app_data, draft, r.artwork).has_value();
}

TEST(ApplyDuringSaves, EveryApplyUsesOneRevisionAndNoneFails) {
  constexpr int kRevisions = 64;
  constexpr int kApplies = 100;
  std::vector<Revision> revisions;
  for (int i = 0; i < kRevisions; ++i) revisions.push_back(revision(i));

  test_support::FixtureEngine engine;
  engine.install_copy();
  const fs::path got = engine.root() / "got";
  // As the engine does, the image script takes a copy of the file it is given, and fails when
  // there is none; it records the name it was given beside it.
  engine.script_does("load-image-theme-macos.sh", "staged\n", "", 0,
                     "cp \"$2\" '" + got.string() + ".artwork' || exit 3\nprintf '%s' \"$4\" >'" +
                         got.string() + ".name'");
  const fs::path document = platform::active_theme_document(engine.shell.home);
  test_support::write_file(document, R"({"name":"staged"})");
  ASSERT_TRUE(save(engine.shell.app_data, revisions[0]));

  test_support::CommandSurface commands(engine.shell);
  auto apply = [&] {
    return commands.call("apply_installed_theme",
                         R"({"themeId":"local-0123456789ab","restartConfirmed":false})", 30s);
  };

  std::atomic<bool> stop = false;
  std::atomic<int> saves = 0;
  std::thread saver([&] {
    for (int i = 1; !stop; i = i % (kRevisions - 1) + 1) {
      if (save(engine.shell.app_data, revisions[static_cast<std::size_t>(i)])) ++saves;
    }
  });

  int failed = 0;
  int mixed = 0;
  std::string first_failure;
  for (int n = 0; n < kApplies; ++n) {
    const auto answer = apply();
    ASSERT_TRUE(answer);
    if (!answer->resolved) {
      if (failed++ == 0) first_failure = answer->json;
      continue;
    }
    const std::string name = test_support::read_file(got.string() + ".name");
    const auto patched = nlohmann::json::parse(test_support::read_file(document));
    const std::string artwork = test_support::read_file(got.string() + ".artwork");
    const Revision* applied = nullptr;
    for (const Revision& r : revisions) {
      if (r.name == name) applied = &r;
    }
    ASSERT_NE(applied, nullptr) << name;
    const bool whole =
        nlohmann::json::parse(answer->json).at("message") == "已应用主题：" + applied->name &&
        patched.at("colors").at("background") == applied->surface &&
        artwork == std::string(applied->artwork.begin(), applied->artwork.end());
    if (!whole) ++mixed;
  }
  stop = true;
  saver.join();
  EXPECT_GE(saves.load(), 10) << "too few saves overlapped the applies";
  EXPECT_EQ(failed, 0) << "of " << kApplies << " applies, the first with " << first_failure;
  EXPECT_EQ(mixed, 0) << "of " << kApplies << " applies mixed two revisions";
}

}  // namespace
