// The engine operations that change something: install the engine, restore the host's official
// appearance, apply a stored, locally made or preset theme. Each blocks until its last script ends.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "error/result.h"
#include "ipc/shell_handle.h"
#include "platform/engine_operation.h"

namespace platform::macos {

error::Result<EngineOperation> install(const ipc::ShellHandle& shell);

error::Result<EngineOperation> restore(const ipc::ShellHandle& shell, bool restart_confirmed);

error::Result<EngineOperation> apply(const ipc::ShellHandle& shell, std::string_view theme_id,
                                     bool restart_confirmed);

// A focus coordinate as the image-theme script takes it: the shortest decimal that reads back as
// the same 32-bit float, never with an exponent (0.5 gives "0.5", 1 gives "1").
std::string focus_text(float value);

// The time limit of every engine script but the status script.
inline constexpr std::uint64_t kOperationLimitSeconds = 120;

}  // namespace platform::macos
