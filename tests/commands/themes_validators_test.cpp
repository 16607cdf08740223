/*
 * Tests the theme validators through the dispatcher with an explicit command table, a one-worker
 * runtime and a shell that has no paths. Each call checks that the answer arrived on the calling
 * thread before dispatch returned. The tests cover the compact form a manifest is answered in,
 * manifest errors, the order of artwork checks, and argument texts that fail to decode.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <thread>

#include "commands/command.h"
#include "commands/dispatcher.h"
#include "domain/manifest_fixture.h"
#include "domain/manifest_json.h"
#include "ipc/ipc.h"
#include "ipc/shell_handle.h"
#include "json/json.h"
#include "runtime/runtime.h"
#include "security/image_fixtures.h"
#include "security/sha256.h"
#include "services/download/network.h"
#include "support/no_paths.h"

namespace {

class ValidatorCommands : public ::testing::Test {
 protected:
  // The validators answer on the calling thread, so the answer is there when dispatch returns.
  ipc::Answer call(std::string name, std::string args) {
    // The callback captures these locals by reference, which works only because the answer arrives
    // before dispatch returns.
    std::optional<ipc::Answer> answer;
    std::thread::id answered_on;
    const bool known = dispatcher_.dispatch(
        ipc::IpcRequest{std::move(name), ipc::Payload(std::move(args)), [&](ipc::Answer a) {
                          answered_on = std::this_thread::get_id();
                          answer = std::move(a);
                        }});
    EXPECT_TRUE(known);
    EXPECT_TRUE(answer.has_value());
    // Equal thread IDs show the validator answered synchronously and not on the runtime's worker.
    EXPECT_EQ(answered_on, std::this_thread::get_id());
    // A missing answer gives a default Answer, so the test fails on the expectations above instead
    // of throwing.
    return answer.value_or(ipc::Answer{});
  }

  static nlohmann::json error_of(const ipc::Answer& answer) {
    EXPECT_FALSE(answer.resolved);
    return nlohmann::json::parse(answer.json);
  }

  runtime::Runtime runtime_{runtime::Runtime::Options{.workers = 1}};
  services::download::Network network_;
  commands::Context context_{runtime_, std::make_shared<test_support::NoPaths>(), network_};
  commands::Dispatcher dispatcher_{context_, commands::command_table()};
};

// The key is escaped but the value is inserted as raw JSON, so tests can pass non-string values
// such as an object.
std::string args_with(std::string_view key, const std::string& json_value) {
  std::string out = "{";
  json::write_string(out, key);
  out += ":" + json_value + "}";
  return out;
}

// Wraps the text as a JSON string, so manifest JSON reaches the validator as one string argument.
std::string string_arg(std::string_view key, std::string_view text) {
  std::string value;
  json::write_string(value, text);
  return args_with(key, value);
}

TEST_F(ValidatorCommands, ValidateThemeManifestAnswersTheCompactManifest) {
  const auto manifest = manifest_fixture::valid();
  nlohmann::ordered_json shuffled = nlohmann::ordered_json::parse(json::to_compact(manifest));
  shuffled["license"]["url"] = nullptr;
  // Pretty printing and an explicit null license URL still answer the exact compact text of the
  // original manifest.
  const ipc::Answer answer = call("validate_theme_manifest", string_arg("json", shuffled.dump(2)));
  EXPECT_TRUE(answer.resolved);
  EXPECT_EQ(answer.json, json::to_compact(manifest));
}

TEST_F(ValidatorCommands, ValidateThemeManifestFailures) {
  // An empty string fails as bad manifest JSON, not as an argument error.
  auto empty = error_of(call("validate_theme_manifest", string_arg("json", "")));
  EXPECT_EQ(empty["code"], "INVALID_MANIFEST_JSON");

  auto manifest = manifest_fixture::valid();
  manifest.id = "Not-Valid";
  auto bad_id =
      error_of(call("validate_theme_manifest", string_arg("json", json::to_compact(manifest))));
  EXPECT_EQ(
      bad_id,
      nlohmann::json::parse(
          R"({"code":"INVALID_THEME_ID","message":"Theme ID must be 1-64 lowercase ASCII letters, digits, or single hyphens."})"));

  // An object where a string is required is an argument error, answered as plain text.
  const ipc::Answer not_text = call("validate_theme_manifest", args_with("json", "{}"));
  EXPECT_FALSE(not_text.resolved);
  EXPECT_TRUE(nlohmann::json::parse(not_text.json)
                  .get<std::string>()
                  .starts_with(
                      "invalid args `json` for command `validate_theme_manifest`: invalid type: "));
}

struct Artwork {
  image_fixtures::Bytes bytes = image_fixtures::png(64, 32);
  // This initializer reads `bytes`, so `bytes` must stay declared above `manifest` to be set
  // first; the manifest then states the exact size, dimensions and hash of those bytes.
  domain::manifest::ThemeManifest manifest = [this] {
    auto m = manifest_fixture::valid();
    m.artwork.bytes = bytes.size();
    m.artwork.width = 64;
    m.artwork.height = 32;
    m.artwork.sha256 = security::sha256_hex(bytes);
    return m;
  }();

  std::string args() const {
    std::string out = "{\"manifest\":" + json::to_compact(manifest) + ",\"bytes\":";
    json::write_byte_list(out, bytes);
    return out + "}";
  }
};

// A passing artwork check resolves with JSON null.
TEST_F(ValidatorCommands, ValidateThemeArtworkAnswersNullForTheExactArtwork) {
  const ipc::Answer answer = call("validate_theme_artwork", Artwork{}.args());
  EXPECT_TRUE(answer.resolved) << answer.json;
  EXPECT_EQ(answer.json, "null");
}

TEST_F(ValidatorCommands, ValidateThemeArtworkChecksTheManifestFirst) {
  Artwork artwork;
  artwork.manifest.license.redistributionAllowed = false;
  artwork.bytes.push_back(0);  // also a length mismatch, reported only after the manifest
  auto failure = error_of(call("validate_theme_artwork", artwork.args()));
  EXPECT_EQ(failure["code"], "REDISTRIBUTION_NOT_ALLOWED");

  Artwork longer;
  longer.bytes.push_back(0);
  failure = error_of(call("validate_theme_artwork", longer.args()));
  EXPECT_EQ(failure["code"], "IMAGE_BYTE_LENGTH_MISMATCH");

  Artwork jpeg_declared;
  jpeg_declared.manifest.artwork.mime = "image/jpeg";
  failure = error_of(call("validate_theme_artwork", jpeg_declared.args()));
  // The declared MIME type is compared with the one detected from the bytes, and the message names
  // both.
  EXPECT_EQ(failure["message"], "Expected image/jpeg, detected image/png.");
}

TEST_F(ValidatorCommands, ValidateThemeArtworkRefusesUndecodableArguments) {
  struct Case {
    std::string args;
    std::string text_start;
  };
  const Artwork good;
  // Takes everything from the last ",\"bytes\"" to the end, so each case can pair its own manifest
  // with valid bytes.
  const std::string bytes_part = good.args().substr(good.args().rfind(",\"bytes\""));
  auto extra = nlohmann::json::parse(json::to_compact(good.manifest));
  // One extra nested field is enough to reject the whole manifest argument.
  extra["art"]["glow"] = 1;
  const Case cases[] = {
      {"{\"manifest\":" + extra.dump() + bytes_part,
       "invalid args `manifest` for command `validate_theme_artwork`: unknown field `glow`"},
      {"{\"manifest\":\"text\"" + bytes_part,
       "invalid args `manifest` for command `validate_theme_artwork`: invalid type: "},
      {"{\"bytes\":[1]}",
       "invalid args `manifest` for command `validate_theme_artwork`: command "
       "validate_theme_artwork missing required key manifest"},
      {"{\"manifest\":" + json::to_compact(good.manifest) + ",\"bytes\":[256]}",
       "invalid args `bytes` for command `validate_theme_artwork`: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text_start);
    const ipc::Answer answer = call("validate_theme_artwork", c.args);
    ASSERT_FALSE(answer.resolved);
    const auto text = nlohmann::json::parse(answer.json).get<std::string>();
    EXPECT_TRUE(text.starts_with(c.text_start)) << text;
    // The argument texts carry no parser line position.
    EXPECT_EQ(text.find(" at line "), std::string::npos) << text;
  }
}

}  // namespace
