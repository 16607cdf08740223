// Theme links handed over by launches: which arguments are links, and when each goes to the page,
// so that each reaches the page exactly once whatever the moment of its launch. The toolkit files
// only carry out what this decides.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

// The arguments of a launch (the program first, never a link) that are URLs of one of `schemes`,
// the scheme compared without regard to ASCII case, in their order.
std::vector<std::string> scheme_links(const std::vector<std::string>& args,
                                      const std::vector<std::string>& schemes);

// The page takes links two ways: once at start through the launch-URL query, and afterwards
// through its new-URL listener. A link of a later launch that no listener took (the page is still
// starting, or between documents) is kept: it joins the launch-URL answer while the page has not
// asked yet, and otherwise goes to the next new-URL listener. Used on the GTK thread only.
class LaunchLinks {
 public:
  // Sends one event with its JSON payload to the page; false when no listener of the page took
  // it.
  using Emit = std::function<bool(std::string_view event, const std::string& payload_json)>;

  // Without the URL-scheme plugin: no argument is a link.
  LaunchLinks() = default;
  // The links are URLs of `schemes`; `first_launch` holds the arguments of this launch.
  LaunchLinks(std::vector<std::string> schemes, const std::vector<std::string>& first_launch);

  // The launch-URL query: the first launch's links and those kept before the page first asked;
  // null when there are none.
  std::optional<std::vector<std::string>> launch_urls();

  // A later launch handed over these arguments: its links go to the page as a new-URL event, or
  // are kept when no listener takes them.
  void later_launch(const std::vector<std::string>& args, const Emit& emit);

  // The page registered a listener of `event`: a new-URL listener gets the links kept for it, as
  // one event, once.
  void listening(std::string_view event, const Emit& emit);

 private:
  std::vector<std::string> schemes_;
  std::vector<std::string> launch_;
  bool asked_ = false;
  std::vector<std::string> for_listener_;
};

}  // namespace shell
