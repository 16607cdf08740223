/*
 * Tests the theme library commands through the application's dispatcher with a temporary home,
 * using Calls to send each call and wait for its answer. Saving a local theme is followed by
 * listing, reading its artwork and reading it for editing, and each answer must agree with the
 * others. Store failures come back as code/message objects, argument errors as the shell's plain
 * text, and a missing home directory fails every library command.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "commands/themes_test_support.h"
#include "domain/local_theme_json.h"
#include "json/json.h"
#include "services/theme_store.h"
#include "services/theme_store/store_fixture.h"

namespace {

using themes_test::Calls;
using namespace store_fixture;

// The draft goes in as compact JSON and the image as a JSON array of numbers.
std::string save_arguments(const domain::local_theme::LocalThemeDraft& d, const Bytes& image) {
  std::string out = R"({"draft":)" + json::to_compact(d) + R"(,"imageBytes":)";
  json::write_byte_list(out, image);
  return out + "}";
}

TEST(ThemesLibraryCommands, EmptyLibraryListsAsAnEmptyArray) {
  Calls calls;
  // An empty library answers an empty array even though no library directory exists yet.
  EXPECT_EQ(calls.resolved("list_installed_themes", "{}"), "[]");
}

TEST(ThemesLibraryCommands, SaveListReadAndEditThroughTheDispatcher) {
  Calls calls;
  const auto image = png(20, 10);
  const auto saved = nlohmann::json::parse(
      calls.resolved("save_local_theme", save_arguments(draft(std::nullopt), image)));
  // The store assigns the ID, so it is read back from the answer and used by the later calls.
  const std::string id = saved.at("id");
  EXPECT_EQ(saved.at("revision"), 1);
  EXPECT_EQ(saved.at("artworkPath"),
            (calls.app_data_dir() / "themes" / id / "background.png").string());

  const auto listed = nlohmann::json::parse(calls.resolved("list_installed_themes", "{}"));
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].at("id"), id);
  EXPECT_EQ(listed[0].at("source"), "local");

  const std::string id_argument = R"({"themeId":")" + id + R"("})";
  std::string expected_bytes;
  json::write_byte_list(expected_bytes, image);
  // The artwork is answered as the same byte list it was saved with, next to its MIME type.
  EXPECT_EQ(calls.resolved("read_installed_theme_artwork", id_argument),
            R"({"mime":"image/png","bytes":)" + expected_bytes + "}");

  const auto edit =
      nlohmann::json::parse(calls.resolved("read_installed_theme_for_edit", id_argument));
  EXPECT_EQ(edit.at("localDraft").at("id"), id);
  // The edit view's summary must equal the list entry for the same theme.
  EXPECT_EQ(edit.at("summary"), listed[0]);
  EXPECT_EQ(edit.at("portraitFocusX"), 0.5);
}

TEST(ThemesLibraryCommands, StoreFailuresAreCommandErrors) {
  Calls calls;
  // "../x" is rejected by the ID rule before any path is built, while "a" passes that rule and
  // then fails because no such theme exists.
  EXPECT_EQ(calls.rejected("read_installed_theme_artwork", R"({"themeId":"../x"})"),
            R"({"code":"INVALID_THEME_ID","message":"Theme ID must be 1-64 lowercase ASCII )"
            R"(letters, digits, or single hyphens."})");
  const auto missing =
      nlohmann::json::parse(calls.rejected("read_installed_theme_for_edit", R"({"themeId":"a"})"));
  EXPECT_EQ(missing.at("code"), "READ_THEME_PATH_FAILED");
}

TEST(ThemesLibraryCommands, ArgumentErrorsAreTheShellsTextAndWriteNothing) {
  Calls calls;
  const auto d = json::to_compact(draft(std::nullopt));
  const struct {
    const char* name;
    std::string arguments;
    std::string text;
  } cases[] = {
      {"read_installed_theme_artwork", "{}",
       "invalid args `themeId` for command `read_installed_theme_artwork`: command "
       "read_installed_theme_artwork missing required key themeId"},
      {"read_installed_theme_for_edit", R"({"themeId":null})",
       "invalid args `themeId` for command `read_installed_theme_for_edit`: "},
      {"save_local_theme", R"({"imageBytes":[1]})",
       "invalid args `draft` for command `save_local_theme`: command save_local_theme missing "
       "required key draft"},
      {"save_local_theme", R"({"draft":)" + d + R"(,"imageBytes":[137,256]})",
       "invalid args `imageBytes` for command `save_local_theme`: "},
      {"save_local_theme", R"({"draft":)" + d + R"(,"imageBytes":[-1]})",
       "invalid args `imageBytes` for command `save_local_theme`: "},
  };
  // Only the start of each text is compared, since the detail after the colon depends on how each
  // value failed to decode.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const auto text = nlohmann::json::parse(calls.rejected(c.name, c.arguments));
    ASSERT_TRUE(text.is_string());
    EXPECT_TRUE(text.get<std::string>().starts_with(c.text)) << text;
  }
  // None of these rejected calls created the application data directory.
  EXPECT_FALSE(std::filesystem::exists(calls.app_data_dir()));
}

// Every command, including save, gives the same path failure before any job runs.
TEST(ThemesLibraryCommands, NoHomeDirectoryFailsBeforeAnyJob) {
  Calls calls(/*has_home=*/false);
  const std::string failure = R"({"code":"APP_DATA_PATH_FAILED","message":"unknown path"})";
  EXPECT_EQ(calls.rejected("list_installed_themes", "{}"), failure);
  EXPECT_EQ(calls.rejected("read_installed_theme_artwork", R"({"themeId":"a"})"), failure);
  EXPECT_EQ(calls.rejected("read_installed_theme_for_edit", R"({"themeId":"a"})"), failure);
  EXPECT_EQ(calls.rejected("save_local_theme", save_arguments(draft(std::nullopt), png(4, 4))),
            failure);
}

}  // namespace
