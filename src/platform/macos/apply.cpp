/*
 * Carries out theme applies through the engine's shipped scripts. apply_gate comes first: it fails
 * when the engine is not installed, and it asks for confirmation when the host runs outside an
 * "active" session without a confirmed restart. apply_preset runs the preset script with the
 * preset's id. apply_stored runs the image-theme script with the stored placement. For a locally
 * made theme it only stages, then writes the active-theme document and restarts the host through
 * the start script. Each success returns a done operation whose message is the applied prefix
 * followed by the theme's name.
 */
#include <array>
#include <charconv>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "domain/local_theme.h"
#include "domain/manifest.h"
#include "error/codes.h"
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

EngineOperation applied(std::string_view name) {
  std::string message(kApplied);
  message.append(name);
  return EngineOperation::done("apply", std::move(message));
}

}  // namespace

error::Result<EngineOperation> apply_preset(const ipc::ShellHandle& shell,
                                            std::string_view theme_id) {
  // The preset is read before the script path is resolved, so an unknown id fails before any
  // script runs.
  auto preset = read_bundled_theme(shell, theme_id);
  if (!preset) return error::fail(std::move(preset).error());
  auto script = bundled_operation_script(shell, kPresetScript);
  if (!script) return error::fail(std::move(script).error());
  // Only the id reaches the script; the preset's name serves only the message.
  auto run = process::run_fixed({script->string(), "--id", preset->id}, kOperationLimitSeconds);
  if (!run) return error::fail(std::move(run).error());
  return applied(preset->name);
}

error::Result<EngineOperation> apply_stored(
    const ipc::ShellHandle& shell, const manifest::ThemeManifest& stored,
    const std::optional<local_theme::LocalThemeDocument>& local,
    const std::filesystem::path& artwork) {
  auto script = bundled_operation_script(shell, kImageThemeScript);
  if (!script) return error::fail(std::move(script).error());
  // Appearance and safe area go as their manifest text. Task mode is "ambient" for Ambient and
  // "off" for any other value.
  std::vector<std::string> args = {
      script->string(),
      "--file",
      artwork.string(),
      "--name",
      stored.name,
      "--appearance",
      std::string(manifest::to_text(stored.appearance)),
      "--safe-area",
      std::string(manifest::to_text(stored.art.safeArea)),
      "--task-mode",
      stored.art.taskMode == manifest::TaskMode::Ambient ? "ambient" : "off",
      "--focus-x",
      focus_text(stored.art.focusX),
      "--focus-y",
      focus_text(stored.art.focusY)};
  // Without a local document this one script run is the whole apply.
  if (!local) {
    auto run = process::run_fixed(args, kOperationLimitSeconds);
    if (!run) return error::fail(std::move(run).error());
    return applied(stored.name);
  }

  // The steps run in order, and each returns on failure, so the document is written only after
  // staging succeeded and the host restarts only after the document was written.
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
  return applied(stored.name);
}

std::string focus_text(float value) {
  // Fixed notation with no precision gives the shortest digits that read back as the same float,
  // and never an exponent, which the engine's scripts do not accept.
  std::array<char, 64> buffer{};
  // Every float fits in 64 characters, from the largest, with 39 integer digits, to the smallest
  // subnormal, so 0.25f gives "0.25".
  const auto end =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
  return std::string(buffer.data(), end.ptr);
}

error::Result<std::optional<EngineOperation>> apply_gate(const ipc::ShellHandle& shell,
                                                         bool restart_confirmed) {
  auto current = status(shell);
  if (!current) return error::fail(std::move(current).error());
  if (!current->installed) return error::fail(error::code::ENGINE_NOT_INSTALLED, kNotInstalled);
  // Confirmation is asked only while the host runs outside an "active" session. An empty optional
  // tells the caller to go on with the apply.
  if (current->kestro_running && current->session != "active" && !restart_confirmed) {
    return std::optional(EngineOperation::confirm("apply", std::string(kConfirmRestart)));
  }
  return std::optional<EngineOperation>();
}

}  // namespace platform::macos
