#include "commands/dispatcher.h"

#include <algorithm>
#include <utility>

#include "runtime/runtime.h"

namespace commands {

struct Dispatcher::State {
  Context context;
  CommandTable table;
};

Dispatcher::Dispatcher(const Context& context) : Dispatcher(context, command_table()) {}

Dispatcher::Dispatcher(const Context& context, CommandTable table)
    : state_(std::make_shared<const State>(State{context, std::move(table)})) {}

Dispatcher::~Dispatcher() = default;

bool Dispatcher::dispatch(ipc::IpcRequest request) {
  // The whole name, byte for byte: no trimming, no case folding, no prefixes.
  const auto& table = state_->table;
  const auto found = std::find_if(table.begin(), table.end(),
                                  [&](const Command& c) { return c.name == request.name; });
  if (found == table.end()) return false;
  const Command* command = &*found;

  Reply reply(std::move(request.respond), std::move(request.name));
  if (command->runs_as == RunsAs::AtOnce) {
    try {
      command->run(state_->context, request.payload, std::move(reply));
    } catch (...) {
      // Nothing escapes into the shell's event loop; the dropped Reply has answered the call.
    }
    return true;
  }
  state_->context.runtime.spawn([state = state_, command, payload = std::move(request.payload),
                                 reply = std::move(reply)]() mutable {
    command->run(state->context, payload, std::move(reply));
  });
  return true;
}

}  // namespace commands
