// Theme links handed over by launches, held until the page can take them, so that each reaches
// the page exactly once whatever the moment of its launch.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace shell {

// The page takes links two ways: once at start through the launch-URL query, and afterwards
// through its new-URL listener. A link of a later launch that no listener took (the page is still
// starting, or between documents) is kept: it joins the launch-URL answer while the page has not
// asked yet, and otherwise goes to the next new-URL listener.
class LaunchLinks {
 public:
  explicit LaunchLinks(std::vector<std::string> first_launch = {});

  // The launch-URL query: the first launch's links and those kept before the page first asked;
  // null when there are none.
  std::optional<std::vector<std::string>> launch_urls();

  // Links of a later launch that no new-URL listener took.
  void keep(const std::vector<std::string>& links);

  // The page registered a new-URL listener: the links kept for it, handed over once.
  std::vector<std::string> take_for_listener();

 private:
  std::vector<std::string> launch_;
  bool asked_ = false;
  std::vector<std::string> for_listener_;
};

}  // namespace shell
