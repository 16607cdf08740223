/*
 * Runs the built harness as a child process, feeding request lines on standard input, and pins
 * down how it numbers, rejects and answers them. run_harness writes the input to a scratch folder,
 * runs the binary through the shell with its streams redirected, and returns the exit status with
 * every answer line both parsed and raw. by_id then indexes those answers by id and checks that
 * each has exactly two members. The tests cover malformed lines, empty input, an unterminated last
 * line, bad command lines and the two validator commands.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "domain/manifest_fixture.h"
#include "domain/manifest_json.h"
#include "json/json.h"
#include "security/image_fixtures.h"
#include "security/sha256.h"

namespace {

namespace fs = std::filesystem;

const fs::path kHarness = fs::path(KT_BINARY_DIR) / "src" / "harness" / "kestro-theme-ipc";

// One harness run; status stays -1 when the child did not exit normally.
struct Run {
  int status = -1;
  std::vector<nlohmann::json> lines;  // the answer lines, in the order written
  // The same lines unparsed, kept so that a test can compare an answer's exact key order and
  // spacing.
  std::vector<std::string> raw;
};

// Runs the built harness with `input` on standard input and reads its answer lines.
Run run_harness(const std::string& input, const std::string& arguments = "--resources .") {
  // The folder is named by process id so that test processes running in parallel do not share it;
  // calls within one process reuse it one after another, since each call removes it.
  const fs::path dir = fs::temp_directory_path() / ("kt-harness-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "in") << input;
  const std::string command =
      "cd '" + dir.string() + "' && '" + kHarness.string() + "' " + arguments + " <in >out 2>err";
  Run run;
  const int raw = std::system(command.c_str());
  // A child that was killed or ended abnormally yields -1 instead of an exit code.
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  std::ifstream out(dir / "out");
  for (std::string line; std::getline(out, line);) {
    // Every output line must be JSON; a line that is not makes parse throw, which fails the test.
    run.lines.push_back(nlohmann::json::parse(line));
    run.raw.push_back(line);
  }
  fs::remove_all(dir);
  return run;
}

// Each call's one answer by id; fails the test when an id is answered twice.
std::map<int, nlohmann::json> by_id(const Run& run) {
  std::map<int, nlohmann::json> answers;
  for (const auto& line : run.lines) {
    // Each answer holds the id and exactly one of resolve or reject.
    EXPECT_EQ(line.size(), 2u) << line;
    const int id = line.at("id");
    EXPECT_FALSE(answers.contains(id)) << "answered twice: " << line;
    answers[id] = line;
  }
  return answers;
}

TEST(Harness, BinaryIsBuilt) {
  ASSERT_TRUE(fs::exists(kHarness)) << kHarness;
}

// The fourteen input lines get fourteen answers and ids 1 to 14 in line order, so even the empty
// third line is answered.
TEST(Harness, AnswersEveryLineAndExits) {
  const std::string input =
      "{\"cmd\":\"no_such_command\",\"args\":{}}\n"
      "not json\n"
      "\n"
      "[1]\n"
      "{\"cmd\":5}\n"
      "{\"args\":{}}\n"
      "{\"cmd\":\"x\",\"args\":{},\"bytes\":\"AA==\"}\n"
      "{\"cmd\":\"x\",\"bytes\":\"A\"}\n"
      "{\"cmd\":\"x\",\"bytes\":7}\n"
      "{\"cmd\":\"x\",\"extra\":1}\n"
      "{\"cmd\":\"x\",\"bytes\":\"AAE=\"}\n"
      "{\"cmd\":\"List_installed_themes\"}\n"
      "{\"cmd\":\"list_installed_themes \"}\n"
      // The raw arguments are cut out of the line; strings holding brackets must not confuse that.
      "{\"cmd\":\"x\",\"args\":{\"a\":[1, 2e3,{\"b\":\"}\\\"]\"}], \"c\":true} ,\"cmd\" : \"y\"}\n";
  const auto run = run_harness(input);
  EXPECT_EQ(run.status, 0);
  const auto answers = by_id(run);
  ASSERT_EQ(answers.size(), 14u);

  const std::map<int, std::string> rejected = {
      {1, "Command no_such_command not found"},
      {4, "invalid request line: expected a JSON object"},
      {5, "invalid request line: \"cmd\" must be a string"},
      {6, "invalid request line: \"cmd\" must be a string"},
      {7, "invalid request line: \"args\" and \"bytes\" exclude each other"},
      {8, "invalid request line: \"bytes\" is not valid base64"},
      {9, "invalid request line: \"bytes\" must be a base64 string"},
      {10, "invalid request line: unknown member \"extra\""},
      {11, "Command x not found"},
      {12, "Command List_installed_themes not found"},
      {13, "Command list_installed_themes  not found"},
      {14, "Command y not found"},
  };
  for (const auto& [id, text] : rejected) {
    ASSERT_TRUE(answers.at(id).contains("reject")) << answers.at(id);
    EXPECT_EQ(answers.at(id).at("reject"), text) << id;
  }
  // The unparsable line and the empty line are rejected with the parser's own message, which
  // carries a position.
  for (const int id : {2, 3}) {
    const std::string text = answers.at(id).at("reject");
    EXPECT_TRUE(text.starts_with("invalid request line: ")) << text;
    EXPECT_NE(text.find(" at line 1 column "), std::string::npos) << text;
  }
}

// No input at all: the harness exits 0 without writing a line.
TEST(Harness, EmptyInputEndsAtOnce) {
  const auto run = run_harness("");
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.lines.empty());
}

// The second request has no trailing newline yet still gets id 2 and an answer.
TEST(Harness, LastLineWithoutNewlineIsServed) {
  const auto run = run_harness("{\"cmd\":\"a\"}\n{\"cmd\":\"b\"}");
  EXPECT_EQ(run.status, 0);
  const auto answers = by_id(run);
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers.at(2).at("reject"), "Command b not found");
}

// Exit status 2 for no arguments, a misspelled flag, and the flag without its value.
TEST(Harness, RefusesAWrongCommandLine) {
  EXPECT_EQ(run_harness("", "").status, 2);
  EXPECT_EQ(run_harness("", "--resource .").status, 2);
  EXPECT_EQ(run_harness("", "--resources").status, 2);
}

// The two validators are the commands that need no home, network or engine: they show the
// arguments travelling from the line to the command unchanged, and the answers' exact JSON.
TEST(Harness, ServesTheValidators) {
  // The fixture's artwork fields are set to the PNG's real size, dimensions and hash, so both
  // validations have a record that matches the bytes.
  const auto bytes = image_fixtures::png(64, 32);
  auto manifest = manifest_fixture::valid();
  manifest.artwork.bytes = bytes.size();
  manifest.artwork.width = 64;
  manifest.artwork.height = 32;
  manifest.artwork.sha256 = security::sha256_hex(bytes);
  const std::string compact = json::to_compact(manifest);
  std::string manifest_text;
  // validate_theme_manifest takes the manifest as JSON text, so the pretty document is written as
  // one JSON string value.
  json::write_string(manifest_text, json::to_pretty(manifest));
  std::string byte_list;
  // The artwork bytes travel as a JSON array of numbers, each of which must fit in a byte, as the
  // last request shows with 256.
  json::write_byte_list(byte_list, bytes);

  const std::string input =
      "{\"cmd\":\"validate_theme_manifest\",\"args\":{\"json\":" + manifest_text + "}}\n" +
      "{\"cmd\":\"validate_theme_artwork\",\"args\":{\"bytes\":" + byte_list +
      ",\"manifest\":" + compact + "}}\n" +
      "{\"cmd\":\"validate_theme_manifest\",\"args\":{\"json\":\"\"}}\n" +
      "{\"cmd\":\"validate_theme_manifest\"}\n" +
      "{\"cmd\":\"validate_theme_manifest\",\"bytes\":\"AAE=\"}\n" +
      "{\"cmd\":\"validate_theme_artwork\",\"args\":{\"manifest\":" + compact +
      ",\"bytes\":[256]}}\n";
  const auto run = run_harness(input);
  EXPECT_EQ(run.status, 0);
  const auto answers = by_id(run);
  ASSERT_EQ(answers.size(), 6u);

  // At-once commands answer in line order. The resolved value is the compact record itself, in
  // its declared key order.
  EXPECT_EQ(run.raw.at(0), "{\"id\":1,\"resolve\":" + compact + "}");
  // Artwork validation succeeds with a null value rather than with no resolve member.
  EXPECT_TRUE(answers.at(2).contains("resolve"));
  EXPECT_TRUE(answers.at(2).at("resolve").is_null());
  // Unlike the request-line rejections, which are plain strings, a command's own failure is an
  // object carrying a code.
  EXPECT_EQ(answers.at(3).at("reject").at("code"), "INVALID_MANIFEST_JSON");
  EXPECT_EQ(answers.at(4).at("reject"),
            "invalid args `json` for command `validate_theme_manifest`: command "
            "validate_theme_manifest missing required key json");
  // A bytes payload cannot stand in for the named json argument.
  EXPECT_EQ(answers.at(5).at("reject"),
            "invalid args `json` for command `validate_theme_manifest`: command "
            "validate_theme_manifest expected a value for key json but the IPC call used a bytes "
            "payload");
  EXPECT_EQ(answers.at(6).at("reject"),
            "invalid args `bytes` for command `validate_theme_artwork`: invalid value: integer "
            "`256`, expected u8");
}

}  // namespace
