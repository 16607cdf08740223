// The engine operations that change something: install the engine, restore the host's official
// appearance, apply a stored, locally made or preset theme. Each blocks until its last script ends.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "domain/local_theme.h"
#include "domain/manifest.h"
#include "error/result.h"
#include "ipc/shell_handle.h"
#include "platform/engine_operation.h"

namespace platform::macos {

error::Result<EngineOperation> install(const ipc::ShellHandle& shell);

error::Result<EngineOperation> restore(const ipc::ShellHandle& shell, bool restart_confirmed);

// An apply in the engine bridge's three steps: the gate, then either a stored theme, of which the
// caller has read one version through the theme library, or a preset.
//
// The gate: the status, the engine's installation and the confirmation rule. It answers the
// confirmation request when the apply must stop there, and none when it goes on.
error::Result<std::optional<EngineOperation>> apply_gate(const ipc::ShellHandle& shell,
                                                         bool restart_confirmed);

// Runs the image-theme script on `artwork` with the placement of `stored`; for a locally made
// theme (with its `local` document) it stages only, then patches the active-theme document and
// restarts the host through the start script. `artwork` must be a file that nothing changes
// until the call returns.
error::Result<EngineOperation> apply_stored(
    const ipc::ShellHandle& shell, const domain::manifest::ThemeManifest& stored,
    const std::optional<domain::local_theme::LocalThemeDocument>& local,
    const std::filesystem::path& artwork);

// Reads the preset `theme_id` of the shipped copy and switches the engine to it.
error::Result<EngineOperation> apply_preset(const ipc::ShellHandle& shell,
                                            std::string_view theme_id);

// A focus coordinate as the image-theme script takes it: the shortest decimal that reads back as
// the same 32-bit float, never with an exponent (0.5 gives "0.5", 1 gives "1").
std::string focus_text(float value);

// The time limit of every engine script but the status script.
inline constexpr std::uint64_t kOperationLimitSeconds = 120;

}  // namespace platform::macos
