// The root of the native side: the shell handle every command receives, IPC requests and their
// answers, the command dispatcher, and the process start-up.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "error/result.h"

namespace commands {
struct Context;
struct Command;
}  // namespace commands

namespace lib {

// The shell's path service. Each path failure carries the path service's own text
// ("unknown path" when the home directory cannot be determined).
class ShellHandle {
 public:
  virtual ~ShellHandle() = default;
  virtual error::Expected<std::filesystem::path, std::string> resource_dir() const = 0;
  virtual error::Expected<std::filesystem::path, std::string> app_data_dir() const = 0;
  virtual error::Expected<std::filesystem::path, std::string> home_dir() const = 0;
};

// One answer to one call: the page's promise resolves or rejects with `json`, a JSON value text.
struct Answer {
  bool resolved = false;
  std::string json;
};

// Called exactly once per call, from whichever thread finishes it.
using Responder = std::function<void(Answer)>;

// The arguments of one call as JSON text, or a raw byte payload.
using Payload = std::variant<std::string, std::vector<std::uint8_t>>;

struct IpcRequest {
  std::string name;
  Payload payload;
  Responder respond;
};

// The rows of the command table (commands/command.h); lib::command_table() in command_table.h.
using CommandTable = std::vector<commands::Command>;

// Matches each request against the command table by its exact name. Task commands move into a
// task of the runtime; at-once commands are decoded, run and answered on the calling thread.
// Every request it accepts is answered exactly once, from whichever thread finishes it.
class Dispatcher {
 public:
  // The application's own table, lib::command_table().
  explicit Dispatcher(const commands::Context& context);
  Dispatcher(const commands::Context& context, CommandTable table);
  ~Dispatcher();
  Dispatcher(const Dispatcher&) = delete;
  Dispatcher& operator=(const Dispatcher&) = delete;

  // False (and nothing answered) for a name outside the command table; the shell then rejects the
  // call with "Command {name} not found".
  bool dispatch(IpcRequest request);

 private:
  struct State;
  // Shared with the tasks in flight, which may outlive the dispatcher.
  std::shared_ptr<const State> state_;
};

// The process start-up; returns the process exit status.
int run(int argc, char** argv);

}  // namespace lib
