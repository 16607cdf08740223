#include "platform/macos/status.h"

#include "domain/json_failure.h"
#include "io/io.h"
#include "json/json.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "text/utf8.h"

namespace platform::macos {
namespace {

constexpr std::uint64_t kStatusLimitSeconds = 10;

// A version is one short line of text; 4 KiB holds any with room to spare.
constexpr std::size_t kMaxVersionBytes = 4 * 1024;
// The visual layer is one style sheet (the shipped one is about 1 KiB); comparing two of at most
// 1 MiB keeps a planted file from costing more memory than that.
constexpr std::size_t kMaxVisualLayerBytes = 1024 * 1024;

// The trimmed version under `engine_root`, none for a missing, non-UTF-8 or blank file; the
// failure when a "VERSION" is there but cannot be read (too large, not a regular file, ...).
error::Expected<std::optional<std::string>, std::error_code> read_version(
    const std::filesystem::path& engine_root) {
  auto bytes = io::read_stored_file(engine_root / "VERSION", kMaxVersionBytes);
  if (!bytes) {
    if (bytes.error() == std::errc::no_such_file_or_directory ||
        bytes.error() == std::errc::not_a_directory) {
      return std::optional<std::string>();
    }
    return error::unexpected(bytes.error());
  }
  if (!text::count_scalars(*bytes)) return std::optional<std::string>();
  const std::string_view version = text::trim_white_space(*bytes);
  if (version.empty()) return std::optional<std::string>();
  return std::optional<std::string>(std::string(version));
}

bool installed_copy_counts(const std::filesystem::path& shipped_root,
                           const std::filesystem::path& installed_root) {
  if (!io::regular_file_exists(installed_root / "scripts" / kStatusScript)) return false;
  // A "VERSION" that is there but cannot be read is no version to compare: the copy does not
  // count, even where the other copy has none.
  const auto installed = read_version(installed_root);
  const auto shipped = read_version(shipped_root);
  if (!installed || !shipped || *installed != *shipped) return false;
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
  auto version = read_version(engine_root);
  if (!version) return std::nullopt;
  return std::move(*version);
}

bool visual_layer_matches(const std::filesystem::path& shipped_root,
                          const std::filesystem::path& installed_root) {
  const std::filesystem::path layer = std::filesystem::path("assets") / "nimbrel-skin.css";
  auto shipped = io::read_stored_file(shipped_root / layer, kMaxVisualLayerBytes);
  if (!shipped) return false;
  auto installed = io::read_stored_file(installed_root / layer, kMaxVisualLayerBytes);
  return installed && *installed == *shipped;
}

error::Result<EngineStatus> status_from_output(bool installed, std::string_view out,
                                               std::string detail) {
  auto document = json::parse_document(out);
  if (!document) return error::fail(domain::json_failure(document.error()));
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

error::Result<EngineStatus> status(const ipc::ShellHandle& shell) {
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
