#include "platform/macos/status.h"

#include "json/json.h"
#include "platform/io.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "text/utf8.h"

namespace platform::macos {
namespace {

constexpr std::uint64_t kStatusLimitSeconds = 10;

bool installed_copy_counts(const std::filesystem::path& shipped_root,
                           const std::filesystem::path& installed_root) {
  if (!regular_file_exists(installed_root / "scripts" / kStatusScript)) return false;
  if (engine_version(installed_root) != engine_version(shipped_root)) return false;
  return visual_layer_matches(shipped_root, installed_root);
}

const nlohmann::json* member(const nlohmann::json& value, const char* key) {
  if (!value.is_object()) return nullptr;
  const auto found = value.find(key);
  return found == value.end() ? nullptr : &*found;
}

std::string string_or(const nlohmann::json* value, std::string_view fallback) {
  if (value != nullptr && value->is_string()) return value->get<std::string>();
  return std::string(fallback);
}

bool is_true(const nlohmann::json* value) {
  return value != nullptr && value->is_boolean() && value->get<bool>();
}

}  // namespace

std::optional<std::string> engine_version(const std::filesystem::path& engine_root) {
  auto bytes = read_bytes(engine_root / "VERSION");
  if (!bytes || !text::count_scalars(*bytes)) return std::nullopt;
  const std::string_view version = text::trim_white_space(*bytes);
  if (version.empty()) return std::nullopt;
  return std::string(version);
}

bool visual_layer_matches(const std::filesystem::path& shipped_root,
                          const std::filesystem::path& installed_root) {
  const std::filesystem::path layer = std::filesystem::path("assets") / "nimbrel-skin.css";
  auto shipped = read_bytes(shipped_root / layer);
  if (!shipped) return false;
  auto installed = read_bytes(installed_root / layer);
  return installed && *installed == *shipped;
}

error::Result<EngineStatus> status_from_output(bool installed, std::string_view out,
                                               std::string detail) {
  auto document = json::parse_document(out);
  if (!document) return error::fail(error::CommandError::from_json(document.error()));
  const nlohmann::json& value = *document;
  EngineStatus result;
  result.installed = installed;
  result.session = string_or(member(value, "session"), "unknown");
  result.kestro_running = is_true(member(value, "kestroRunning"));
  result.injector_alive = is_true(member(value, "injectorAlive"));
  result.theme_name = string_or(member(value, "themeName"), "");
  result.detail = std::move(detail);
  return result;
}

error::Result<EngineStatus> status(const lib::ShellHandle& shell) {
  auto bundled = bundled_engine_root(shell);
  if (!bundled) return error::fail(std::move(bundled).error());
  const std::filesystem::path shipped_root = *bundled / "macos";
  auto home = home_directory(shell);
  if (!home) return error::fail(std::move(home).error());
  const std::filesystem::path installed_root = installed_engine_root(*home);

  const bool installed = installed_copy_counts(shipped_root, installed_root);
  const std::filesystem::path script =
      (installed ? installed_root : shipped_root) / "scripts" / kStatusScript;
  auto run = process::run_fixed({script.string(), "--json"}, kStatusLimitSeconds);
  if (!run) return error::fail(std::move(run).error());
  return status_from_output(installed, run->out, std::move(run->err));
}

}  // namespace platform::macos
