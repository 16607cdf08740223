// Test support: how far the resident memory of this process rises while a piece of work runs.
#pragma once

#include <malloc.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>

namespace test_support {

namespace detail {

// A "Vm...:" line of /proc/self/status, in KiB.
inline std::optional<std::int64_t> status_kib(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(field + ":")) return std::stoll(line.substr(field.size() + 1));
  }
  return std::nullopt;
}

}  // namespace detail

// The rise of the peak resident set size over the resident size before `work`, in KiB; nullopt
// when the kernel cannot reset the peak. Free heap memory is handed back first, so that reused
// pages do not hide what the work allocates.
template <class Work>
std::optional<std::int64_t> peak_rise_kib(Work&& work) {
  ::malloc_trim(0);
  {
    std::ofstream reset("/proc/self/clear_refs");
    if (!(reset << "5" << std::flush)) return std::nullopt;
  }
  const auto before = detail::status_kib("VmRSS");
  work();
  const auto peak = detail::status_kib("VmHWM");
  if (!before || !peak) return std::nullopt;
  return *peak - *before;
}

}  // namespace test_support
