#include "commands/engine.h"

#include <utility>

#include "platform/macos/operations.h"
#include "platform/macos/status.h"

namespace commands::engine {

using platform::EngineOperation;
using platform::EngineStatus;

void engine_status(const Context& context, Done<EngineStatus> done) {
  run_blocking<EngineStatus>(
      context, kTaskFailed, [shell = context.shell] { return platform::macos::status(*shell); },
      std::move(done));
}

void install_engine(const Context& context, Done<EngineOperation> done) {
  run_blocking<EngineOperation>(
      context, kTaskFailed, [shell = context.shell] { return platform::macos::install(*shell); },
      std::move(done));
}

void apply_installed_theme(const Context& context, std::string theme_id, bool restart_confirmed,
                           Done<EngineOperation> done) {
  run_blocking<EngineOperation>(
      context, kTaskFailed,
      [shell = context.shell, theme_id = std::move(theme_id), restart_confirmed] {
        return platform::macos::apply(*shell, theme_id, restart_confirmed);
      },
      std::move(done));
}

void restore_official_appearance(const Context& context, bool restart_confirmed,
                                 Done<EngineOperation> done) {
  run_blocking<EngineOperation>(
      context, kTaskFailed,
      [shell = context.shell, restart_confirmed] {
        return platform::macos::restore(*shell, restart_confirmed);
      },
      std::move(done));
}

}  // namespace commands::engine
