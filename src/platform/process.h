// The one runner of engine scripts: "/bin/bash" with a fixed argument list and a time limit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "error/result.h"

namespace platform::process {

// What a script printed, decoded as UTF-8 (invalid sequences as U+FFFD) and trimmed of white
// space at both ends.
struct Output {
  std::string out;
  std::string err;
};

// Runs "/bin/bash" with `args` (the script's path first, each element one argument as given),
// standard input from the null device, both outputs captured, environment and working directory
// inherited. Blocks the calling thread for at most `limit_seconds` plus the time to reap; once the
// shell has ended, its output is read for at most one more second (a process that the script
// left in the background may hold the pipes) and the call answers with what was read.
// Codes: ENGINE_LAUNCH_FAILED, ENGINE_WAIT_FAILED, ENGINE_TIMEOUT, ENGINE_OUTPUT_FAILED,
// ENGINE_OPERATION_FAILED.
error::Result<Output> run_fixed(const std::vector<std::string>& args, std::uint64_t limit_seconds);

}  // namespace platform::process
