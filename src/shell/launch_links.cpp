#include "shell/launch_links.h"

#include <utility>

namespace shell {

LaunchLinks::LaunchLinks(std::vector<std::string> first_launch)
    : launch_(std::move(first_launch)) {}

std::optional<std::vector<std::string>> LaunchLinks::launch_urls() {
  asked_ = true;
  if (launch_.empty()) return std::nullopt;
  return launch_;
}

void LaunchLinks::keep(const std::vector<std::string>& links) {
  auto& into = asked_ ? for_listener_ : launch_;
  into.insert(into.end(), links.begin(), links.end());
}

std::vector<std::string> LaunchLinks::take_for_listener() {
  return std::exchange(for_listener_, {});
}

}  // namespace shell
