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

namespace runtime {
class Runtime;
}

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

struct IpcRequest {
  std::string name;
  // The arguments as JSON text, or a raw byte payload.
  std::variant<std::string, std::vector<std::uint8_t>> payload;
  Responder respond;
};

class Dispatcher {
 public:
  Dispatcher(runtime::Runtime& runtime, std::shared_ptr<const ShellHandle> shell);
  // False (and nothing answered) for a name outside the command table; the shell then rejects the
  // call with "Command {name} not found".
  bool dispatch(IpcRequest request);

 private:
  runtime::Runtime& runtime_;
  std::shared_ptr<const ShellHandle> shell_;
};

// The process start-up; returns the process exit status.
int run(int argc, char** argv);

}  // namespace lib
