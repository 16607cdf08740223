// The engine commands: status, install, apply and restore, each one engine operation run on the
// blocking pool. Install, apply and restore run one at a time, in the engine's turn
// (commands/turns.h); the status answers at once, whatever else runs.
#pragma once

#include <string>
#include <string_view>

#include "commands/command.h"
#include "error/codes.h"
#include "error/result.h"
#include "ipc/shell_handle.h"
#include "platform/engine_operation.h"
#include "platform/engine_status.h"

namespace commands::engine {

// The one code these commands raise themselves: their blocking job ended abnormally.
inline constexpr std::string_view kTaskFailed = error::code::ENGINE_TASK_FAILED;

void engine_status(const Context& context, Done<platform::EngineStatus> done);

void install_engine(const Context& context, Done<platform::EngineOperation> done);

// An apply, blocking the calling thread: the engine bridge's gate (status, installation,
// confirmation), the theme's directory (which judges the id), then one version of a stored
// theme read through the theme library, or else the preset of that id.
error::Result<platform::EngineOperation> apply_theme(const ipc::ShellHandle& shell,
                                                     std::string_view theme_id,
                                                     bool restart_confirmed);

// `theme_id` is passed on unchecked: the operation asks for the status and its confirmation
// rule before the id is judged.
void apply_installed_theme(const Context& context, std::string theme_id, bool restart_confirmed,
                           Done<platform::EngineOperation> done);

void restore_official_appearance(const Context& context, bool restart_confirmed,
                                 Done<platform::EngineOperation> done);

}  // namespace commands::engine
