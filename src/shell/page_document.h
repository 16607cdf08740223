// The document the window shows, as the shell sees it: whether it is the application's own page
// (only then are its calls read) and the event listeners it registered.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace shell {

class PageDocument {
 public:
  // A new document was committed at `uri`: it starts without listeners, and its address, not one
  // still loading, decides whether its calls are read.
  void committed(std::string_view uri);

  // A document that is not the application's own page gets nothing: its calls are neither read
  // nor answered.
  bool reads_calls() const { return own_page_; }

  std::uint32_t listen(const std::string& event);
  void unlisten(const std::string& event, std::uint32_t id);

  // The script that hands `payload_json` to each listener of `event` through the bridge's
  // dispatcher; nullopt when the document has none.
  std::optional<std::string> event_script(const std::string& event,
                                          std::string_view payload_json) const;

 private:
  bool own_page_ = false;
  std::map<std::uint32_t, std::string> listeners_;
  // Counts on across documents, so that an id names one listener for the window's whole life.
  std::uint32_t next_listener_ = 1;
};

}  // namespace shell
