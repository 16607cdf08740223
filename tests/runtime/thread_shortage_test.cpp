// The runtime and the network thread in a process that has no room left for another thread's
// stack: a failure the caller can report, never the end of the process.
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <system_error>

#include "runtime/runtime.h"
#include "services/download/network.h"

namespace {

constexpr rlim_t kMiB = 1 << 20;
constexpr rlim_t kStack = 8 * kMiB;

// New threads get stacks of kStack bytes, whatever stack limit the process started with (the C
// library sizes them by it otherwise), and the process has `room` more bytes of address space.
void leave_room(rlim_t room) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0 || pthread_attr_setstacksize(&attributes, kStack) != 0 ||
      pthread_setattr_default_np(&attributes) != 0) {
    std::_Exit(90);
  }
  pthread_attr_destroy(&attributes);
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  unsigned long pages = 0;
  if (statm == nullptr || std::fscanf(statm, "%lu", &pages) != 1) std::_Exit(91);
  std::fclose(statm);
  const rlim_t limit = pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + room;
  const rlimit bound{limit, limit};
  if (setrlimit(RLIMIT_AS, &bound) != 0) std::_Exit(92);
}

struct Case {
  const char* name;
  rlim_t room;
  std::function<int()> start;  // the exit status: 0 when the start failed as a value
};

TEST(ThreadShortage, StartingFailsAsAValue) {
  // Each case runs in a process of its own, started afresh from the test program: a forked one
  // would inherit the stacks that the C library keeps from threads of earlier tests and hands to
  // new threads, which then take no new address space at all. (A limit on the number of
  // processes would not depend on stacks, but root is not held to it.)
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const Case cases[] = {
      // Two runtime workers start, the third does not: those started must stop again.
      {"runtime", 2 * kStack + kStack / 2,
       [] { return runtime::Runtime::start({.workers = 64}) ? 1 : 0; }},
      {"network", kStack / 2, [] { return services::download::Network::start() ? 1 : 0; }},
      {"runtime constructed", 2 * kStack + kStack / 2,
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
          leave_room(c.room);
          std::_Exit(c.start());
        },
        ::testing::ExitedWithCode(0), "")
        << c.name;
  }
  GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace
