// The asynchronous runtime: a pool of workers for tasks and a separate pool for blocking jobs.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace runtime {

// How a blocking job ended abnormally.
struct JobFailure {
  std::uint64_t id = 0;
  std::optional<std::string> panic_text;  // the text of the escaped exception, if it had one
  bool cancelled = false;
  // "task {id} panicked with message {quoted}", "task {id} panicked", "task {id} was cancelled"
  std::string describe() const;
};

class Runtime;  // defined by the runtime module
}  // namespace runtime
