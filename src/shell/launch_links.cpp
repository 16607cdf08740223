/*
 * Picks the scheme links out of launch arguments and decides where each one goes: into the
 * launch-URL answer, out as a new-URL event now, or to the next new-URL listener. Once launch_urls
 * has run, asked_ sends kept links to for_listener_ instead of launch_.
 */
#include "shell/launch_links.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>

#include "shell/shell_commands.h"

namespace shell {
namespace {

// Locale-independent: a scheme is ASCII.
char ascii_lower(char c) {
  // For example, 'K' becomes 'k', and bytes outside 'A' to 'Z' are returned unchanged.
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool has_scheme(std::string_view arg, const std::vector<std::string>& schemes) {
  // The scheme is the text before the first colon. "Kestro:x" matches "kestro", but "kestrox:y"
  // does not, because the comparison needs equal lengths. An argument with no colon is never a
  // link.
  const auto colon = arg.find(':');
  if (colon == std::string_view::npos) return false;
  const auto scheme = arg.substr(0, colon);
  return std::ranges::any_of(schemes, [&](const std::string& s) {
    return std::ranges::equal(s, scheme,
                              [](char a, char b) { return ascii_lower(a) == ascii_lower(b); });
  });
}

}  // namespace

std::vector<std::string> scheme_links(const std::vector<std::string>& args,
                                      const std::vector<std::string>& schemes) {
  std::vector<std::string> links;
  // The loop starts at 1 to skip the program name.
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (has_scheme(args[i], schemes)) links.push_back(args[i]);
  }
  return links;
}

LaunchLinks::LaunchLinks(std::vector<std::string> schemes,
                         const std::vector<std::string>& first_launch)
    : schemes_(std::move(schemes)), launch_(scheme_links(first_launch, schemes_)) {}

std::optional<std::vector<std::string>> LaunchLinks::launch_urls() {
  asked_ = true;
  // launch_ is not cleared, so a repeated query returns the same links again.
  if (launch_.empty()) return std::nullopt;
  return launch_;
}

void LaunchLinks::later_launch(const std::vector<std::string>& args, const Emit& emit) {
  auto links = scheme_links(args, schemes_);
  // Links are kept only when the event was not taken by any listener.
  if (links.empty() || emit(kNewUrlEvent, json_text(links))) return;
  auto& into = asked_ ? for_listener_ : launch_;
  into.insert(into.end(), links.begin(), links.end());
}

void LaunchLinks::listening(std::string_view event, const Emit& emit) {
  if (event != kNewUrlEvent || for_listener_.empty()) return;
  // The listener was registered just now, so the event reaches it; the links are handed over once
  // whatever the answer.
  emit(kNewUrlEvent, json_text(std::exchange(for_listener_, {})));
}

}  // namespace shell
