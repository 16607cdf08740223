#include "lib.h"

#include <algorithm>
#include <utility>

#include "command_table.h"
#include "commands/command.h"
#include "runtime/runtime.h"

namespace lib {

struct Dispatcher::State {
  commands::Context context;
  CommandTable table;
};

Dispatcher::Dispatcher(const commands::Context& context) : Dispatcher(context, command_table()) {}

Dispatcher::Dispatcher(const commands::Context& context, CommandTable table)
    : state_(std::make_shared<const State>(State{context, std::move(table)})) {}

Dispatcher::~Dispatcher() = default;

bool Dispatcher::dispatch(IpcRequest request) {
  // The whole name, byte for byte: no trimming, no case folding, no prefixes.
  const auto& table = state_->table;
  const auto found = std::find_if(table.begin(), table.end(), [&](const commands::Command& c) {
    return c.name == request.name;
  });
  if (found == table.end()) return false;
  const commands::Command* command = &*found;

  commands::Reply reply(std::move(request.respond), std::move(request.name));
  if (command->runs_as == commands::RunsAs::AtOnce) {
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

}  // namespace lib
