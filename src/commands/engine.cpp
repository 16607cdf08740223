/*
 * Wraps each engine operation as a job for the blocking pool and hands its result to the call's
 * Done. Install, apply and restore share the engine's turn, so only one of them runs at a time,
 * while the status job takes no turn and runs alongside them. A job that ends abnormally is
 * answered with kTaskFailed and the runtime's description.
 */
#include "commands/engine.h"

#include <utility>

#include "commands/turns.h"
#include "platform/macos/operations.h"
#include "platform/macos/status.h"
#include "platform/paths.h"
#include "services/theme_store.h"

namespace commands::engine {

using platform::EngineOperation;
using platform::EngineStatus;

void engine_status(const Context& context, Done<EngineStatus> done) {
  // The job captures the shared shell handle by value, because it runs later on a pool thread,
  // after the context reference it was built from may be gone.
  run_blocking<EngineStatus>(
      context, kTaskFailed, [shell = context.shell] { return platform::macos::status(*shell); },
      std::move(done));
}

void install_engine(const Context& context, Done<EngineOperation> done) {
  run_blocking<EngineOperation>(
      context, kTaskFailed, [shell = context.shell] { return platform::macos::install(*shell); },
      std::move(done), engine_turn());
}

error::Result<EngineOperation> apply_theme(const ipc::ShellHandle& shell, std::string_view theme_id,
                                           bool restart_confirmed) {
  // The gate is asked first, so a status or confirmation refusal is answered before the id is
  // judged. An operation yielded by the gate ends the apply with that operation.
  auto gate = platform::macos::apply_gate(shell, restart_confirmed);
  if (!gate) return error::fail(std::move(gate).error());
  if (*gate) return std::move(**gate);
  auto directory = platform::app_theme_directory(shell, theme_id);
  if (!directory) return error::fail(std::move(directory).error());
  auto copies = platform::apply_copies_directory(shell);
  if (!copies) return error::fail(std::move(copies).error());
  // The engine is handed the version read here, and its scripts a private copy of its artwork
  // that lives until they have ended (services/theme_store/read_for_apply.cpp tells why).
  auto stored = services::theme_store::read_theme_for_apply(*directory, theme_id, *copies);
  if (!stored) return error::fail(std::move(stored).error());
  // An empty read means no stored version exists for this id, so the id is applied as a preset.
  if (!*stored) return platform::macos::apply_preset(shell, theme_id);
  const services::theme_store::ThemeForApply& version = **stored;
  return platform::macos::apply_stored(shell, version.manifest, version.local, version.artwork);
}

void apply_installed_theme(const Context& context, std::string theme_id, bool restart_confirmed,
                           Done<EngineOperation> done) {
  run_blocking<EngineOperation>(
      context, kTaskFailed,
      [shell = context.shell, theme_id = std::move(theme_id), restart_confirmed] {
        return apply_theme(*shell, theme_id, restart_confirmed);
      },
      std::move(done), engine_turn());
}

void restore_official_appearance(const Context& context, bool restart_confirmed,
                                 Done<EngineOperation> done) {
  run_blocking<EngineOperation>(
      context, kTaskFailed,
      [shell = context.shell, restart_confirmed] {
        return platform::macos::restore(*shell, restart_confirmed);
      },
      std::move(done), engine_turn());
}

}  // namespace commands::engine
