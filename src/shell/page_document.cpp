/*
 * Tracks the shown document: committed resets its listeners and decides whether it is the own
 * page. listen and unlisten keep a map of listeners keyed by id, and event_script turns the
 * listeners of one event into a dispatch script.
 */
#include "shell/page_document.h"

#include "shell/page_origin.h"

namespace shell {

void PageDocument::committed(std::string_view uri) {
  listeners_.clear();
  own_page_ = is_own_page(uri);
}

std::uint32_t PageDocument::listen(const std::string& event) {
  const std::uint32_t id = next_listener_++;
  listeners_.emplace(id, event);
  return id;
}

void PageDocument::unlisten(const std::string& event, std::uint32_t id) {
  auto it = listeners_.find(id);
  // A pair whose id belongs to another event is ignored.
  if (it != listeners_.end() && it->second == event) listeners_.erase(it);
}

std::optional<std::string> PageDocument::event_script(const std::string& event,
                                                      std::string_view payload_json) const {
  std::string calls;
  for (const auto& [id, name] : listeners_) {
    // For example, listeners 3 and 7 on the event give "d(3,p);d(7,p);", in id order because the
    // map is ordered.
    if (name == event) calls += "d(" + std::to_string(id) + ",p);";
  }
  if (calls.empty()) return std::nullopt;
  // The payload is inserted as given, and the script returns quietly when the dispatcher is
  // absent.
  return "(()=>{const d=window.__KESTRO_SHELL_DISPATCH__;if(!d)return;const p=" +
         std::string(payload_json) + ";" + calls + "})()";
}

}  // namespace shell
