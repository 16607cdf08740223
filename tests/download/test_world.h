// What the download tests know of the namespace that tests/download/netns.sh builds: its names,
// addresses and the test server's request log.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace download_test {

// Set only by netns.sh; outside its namespace there is no server to talk to.
inline bool inside_test_world() {
  return std::getenv("KT_DOWNLOAD_NETNS") != nullptr;
}

#define SKIP_OUTSIDE_TEST_WORLD()                                                  \
  do {                                                                             \
    if (!::download_test::inside_test_world())                                     \
      GTEST_SKIP() << "runs only inside tests/download/netns.sh (scripts/test.d)"; \
  } while (false)

// The test server's log lines (one JSON object per request) that contain `token`.
inline std::vector<std::string> requests_with(std::string_view token) {
  std::vector<std::string> found;
  const char* path = std::getenv("KT_DOWNLOAD_SERVER_LOG");
  if (path == nullptr) return found;
  std::ifstream log(path);
  for (std::string line; std::getline(log, line);) {
    if (line.find(token) != std::string::npos) found.push_back(line);
  }
  return found;
}

inline int requests_received(std::string_view token) {
  return static_cast<int>(requests_with(token).size());
}

// The byte at `index` of every body the test server sends.
inline std::uint8_t body_byte(std::size_t index) {
  return static_cast<std::uint8_t>(index % 256);
}

}  // namespace download_test
