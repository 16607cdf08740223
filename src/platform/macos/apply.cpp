#include <array>
#include <charconv>
#include <filesystem>
#include <string>
#include <vector>

#include "domain/local_theme.h"
#include "domain/local_theme_json.h"
#include "domain/manifest.h"
#include "domain/manifest_json.h"
#include "error/codes.h"
#include "json/json.h"
#include "platform/io.h"
#include "platform/macos/active_theme.h"
#include "platform/macos/operations.h"
#include "platform/macos/status.h"
#include "platform/paths.h"
#include "platform/presets.h"
#include "platform/process.h"

namespace platform::macos {
namespace {

namespace manifest = domain::manifest;
namespace local_theme = domain::local_theme;

constexpr std::string_view kConfirmRestart = "应用主题需要重启 Kestro，未保存的输入可能丢失。";
constexpr std::string_view kApplied = "已应用主题：";
constexpr std::string_view kNotInstalled = "Install Nimbrel Skin before applying a theme.";
constexpr std::string_view kThemeIdMismatch = "Stored theme ID does not match its directory.";
constexpr std::string_view kLocalMismatch = "Stored local theme does not match its manifest.";

EngineOperation applied(std::string_view name) {
  std::string message(kApplied);
  message.append(name);
  return EngineOperation::done("apply", std::move(message));
}

std::string_view artwork_extension(std::string_view mime) {
  if (mime == "image/png") return "png";
  if (mime == "image/jpeg") return "jpg";
  if (mime == "image/webp") return "webp";
  return {};
}

error::Result<EngineOperation> apply_preset(const lib::ShellHandle& shell,
                                            std::string_view theme_id) {
  auto preset = read_bundled_theme(shell, theme_id);
  if (!preset) return error::fail(std::move(preset).error());
  auto script = bundled_operation_script(shell, kPresetScript);
  if (!script) return error::fail(std::move(script).error());
  auto run = process::run_fixed({script->string(), "--id", preset->id}, kOperationLimitSeconds);
  if (!run) return error::fail(std::move(run).error());
  return applied(preset->name);
}

error::Result<local_theme::LocalThemeDocument> read_local_theme(
    const std::filesystem::path& path, const manifest::ThemeManifest& stored) {
  auto bytes = read_stored_file(path, local_theme::kMaxStoredDocumentBytes);
  if (!bytes) return error::fail(io_error(error::code::READ_LOCAL_THEME_FAILED)(bytes.error()));
  auto document = json::from_text<local_theme::LocalThemeDocument>(*bytes);
  if (!document) return error::fail(error::CommandError::from_json(document.error()));
  if (document->id != stored.id || document->source != local_theme::kLocalSource) {
    return error::fail(error::code::LOCAL_THEME_ID_MISMATCH, kLocalMismatch);
  }
  return std::move(document).value();
}

error::Result<EngineOperation> apply_stored(const lib::ShellHandle& shell,
                                            const std::filesystem::path& directory,
                                            std::string_view theme_id) {
  auto bytes = read_stored_file(directory / "manifest.json", manifest::kMaxStoredManifestBytes);
  if (!bytes) return error::fail(io_error(error::code::READ_THEME_FAILED)(bytes.error()));
  auto stored = json::from_text<manifest::ThemeManifest>(*bytes);
  if (!stored) return error::fail(error::CommandError::from_json(stored.error()));
  if (auto valid = stored->validate(); !valid) return error::fail(std::move(valid).error());
  if (stored->id != theme_id) return error::fail(error::code::THEME_ID_MISMATCH, kThemeIdMismatch);

  auto script = bundled_operation_script(shell, kImageThemeScript);
  if (!script) return error::fail(std::move(script).error());
  const std::string artwork =
      (directory / ("background." + std::string(artwork_extension(stored->artwork.mime)))).string();
  std::vector<std::string> args = {
      script->string(),
      "--file",
      artwork,
      "--name",
      stored->name,
      "--appearance",
      std::string(manifest::to_text(stored->appearance)),
      "--safe-area",
      std::string(manifest::to_text(stored->art.safeArea)),
      "--task-mode",
      stored->art.taskMode == manifest::TaskMode::Ambient ? "ambient" : "off",
      "--focus-x",
      focus_text(stored->art.focusX),
      "--focus-y",
      focus_text(stored->art.focusY)};

  const std::filesystem::path local_path = directory / "theme.json";
  if (!regular_file_exists(local_path)) {
    auto run = process::run_fixed(args, kOperationLimitSeconds);
    if (!run) return error::fail(std::move(run).error());
    return applied(stored->name);
  }

  auto local = read_local_theme(local_path, *stored);
  if (!local) return error::fail(std::move(local).error());
  args.emplace_back("--no-apply");
  if (auto run = process::run_fixed(args, kOperationLimitSeconds); !run) {
    return error::fail(std::move(run).error());
  }
  if (auto written = write_active_theme(shell, *local); !written) {
    return error::fail(std::move(written).error());
  }
  auto start = bundled_operation_script(shell, kStartScript);
  if (!start) return error::fail(std::move(start).error());
  if (auto run =
          process::run_fixed({start->string(), "--restart-existing"}, kOperationLimitSeconds);
      !run) {
    return error::fail(std::move(run).error());
  }
  return applied(stored->name);
}

}  // namespace

std::string focus_text(float value) {
  // Fixed notation with no precision gives the shortest digits that read back as the same float,
  // and never an exponent, which the engine's scripts do not accept.
  std::array<char, 64> buffer{};
  const auto end =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
  return std::string(buffer.data(), end.ptr);
}

error::Result<EngineOperation> apply(const lib::ShellHandle& shell, std::string_view theme_id,
                                     bool restart_confirmed) {
  auto current = status(shell);
  if (!current) return error::fail(std::move(current).error());
  if (!current->installed) return error::fail(error::code::ENGINE_NOT_INSTALLED, kNotInstalled);
  if (current->kestro_running && current->session != "active" && !restart_confirmed) {
    return EngineOperation::confirm("apply", std::string(kConfirmRestart));
  }
  auto directory = app_theme_directory(shell, theme_id);
  if (!directory) return error::fail(std::move(directory).error());
  if (regular_file_exists(*directory / "manifest.json")) {
    return apply_stored(shell, *directory, theme_id);
  }
  return apply_preset(shell, theme_id);
}

}  // namespace platform::macos
