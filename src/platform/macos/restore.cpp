/*
 * Restores the host's official appearance through the shipped restore script, after a status
 * check. A running host needs the caller's confirmation, and only then is the restart flag added
 * so the script restarts it.
 */
#include "platform/macos/operations.h"
#include "platform/macos/status.h"
#include "platform/paths.h"
#include "platform/process.h"

namespace platform::macos {
namespace {

constexpr std::string_view kConfirmRestart = "恢复官方外观需要重启 Kestro，是否继续？";
constexpr std::string_view kRestored = "已恢复官方外观。";

}  // namespace

error::Result<EngineOperation> restore(const ipc::ShellHandle& shell, bool restart_confirmed) {
  auto current = status(shell);
  if (!current) return error::fail(std::move(current).error());
  if (current->kestro_running && !restart_confirmed) {
    return EngineOperation::confirm("restore", std::string(kConfirmRestart));
  }
  auto script = bundled_operation_script(shell, kRestoreScript);
  if (!script) return error::fail(std::move(script).error());
  std::vector<std::string> args = {script->string(), "--restore-base-theme"};
  // With the host not running, no confirmation is asked and no restart flag is passed.
  if (current->kestro_running) args.emplace_back("--restart-kestro");
  auto run = process::run_fixed(args, kOperationLimitSeconds);
  if (!run) return error::fail(std::move(run).error());
  return EngineOperation::done("restore", std::string(kRestored));
}

}  // namespace platform::macos
