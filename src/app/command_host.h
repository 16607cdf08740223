// The system's commands wired once, for the desktop application and for kestro-theme-ipc alike:
// the runtime, the download network and the dispatcher, and the answer to a name no command has.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "commands/dispatcher.h"
#include "error/expected.h"
#include "ipc/ipc.h"
#include "ipc/shell_handle.h"
#include "runtime/runtime.h"
#include "services/download/network.h"

namespace app {

// Lives as long as the process serves calls; the desktop application ends without waiting for
// the commands still running.
class CommandHost {
 public:
  // Fails with the system's text when the runtime's or the network's threads cannot be created.
  static error::Expected<std::unique_ptr<CommandHost>, std::string> start(
      std::shared_ptr<const ipc::ShellHandle> shell);

  CommandHost(const CommandHost&) = delete;
  CommandHost& operator=(const CommandHost&) = delete;

  // Runs the command that the request names, or rejects the call with ipc::command_not_found.
  // Every request is answered exactly once, from whichever thread finishes it.
  void handle(ipc::IpcRequest request);

  // Runs work on the runtime's workers, off the caller's thread.
  void spawn(std::move_only_function<void()> work);

 private:
  CommandHost(std::unique_ptr<runtime::Runtime> runtime,
              std::unique_ptr<services::download::Network> network,
              std::shared_ptr<const ipc::ShellHandle> shell);

  // Declared in the order they start; the dispatcher, whose tasks use both, goes first.
  std::unique_ptr<runtime::Runtime> runtime_;
  std::unique_ptr<services::download::Network> network_;
  commands::Dispatcher dispatcher_;
};

}  // namespace app
