// The runtime and the network thread in a process that has no room left for another thread's
// stack: a failure the caller can report, never the end of the process.
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <system_error>

#include "runtime/runtime.h"
#include "services/download/network.h"

namespace {

// Leaves the process `room` more bytes of address space; a thread's stack takes 8 MiB.
void limit_address_space(rlim_t room) {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  unsigned long pages = 0;
  if (statm == nullptr || std::fscanf(statm, "%lu", &pages) != 1) std::_Exit(90);
  std::fclose(statm);
  const rlim_t limit = pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + room;
  const rlimit bound{limit, limit};
  if (setrlimit(RLIMIT_AS, &bound) != 0) std::_Exit(91);
}

constexpr rlim_t kMiB = 1 << 20;

struct Case {
  const char* name;
  rlim_t room;                 // 20 MiB: two runtime workers start, the third does not
  std::function<int()> start;  // the exit status: 0 when the start failed as a value
};

TEST(ThreadShortage, StartingFailsAsAValue) {
  const Case cases[] = {
      {"runtime", 20 * kMiB, [] { return runtime::Runtime::start({.workers = 64}) ? 1 : 0; }},
      {"network", 4 * kMiB, [] { return services::download::Network::start() ? 1 : 0; }},
      {"runtime constructed", 20 * kMiB,
       [] {
         try {
           runtime::Runtime runtime({.workers = 64});
           return 1;
         } catch (const std::system_error&) {
           return 0;
         }
       }},
  };
  for (const auto& c : cases) {
    EXPECT_EXIT(
        {
          limit_address_space(c.room);
          std::_Exit(c.start());
        },
        ::testing::ExitedWithCode(0), "")
        << c.name;
  }
}

}  // namespace
