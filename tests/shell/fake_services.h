// The platform's side of the shell's commands, recorded instead of carried out.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/shell_commands.h"

namespace shell::test {

// Each override only records what it was asked. The two flags let a test take away the url_scheme
// or opener plugin, while core is always present and single_instance never is.
struct FakeServices final : ShellServices {
  // Returned unchanged by launch_urls. Left empty, it means there is no launch-URL answer at all.
  std::optional<std::vector<std::string>> urls;
  std::map<std::uint32_t, std::string> listeners;
  std::vector<std::pair<std::string, std::string>> emitted;
  std::vector<std::string> opened;
  bool url_scheme = true;
  bool opener = true;

  std::optional<std::vector<std::string>> launch_urls() override { return urls; }
  // Ids are taken from the map's size, so the first listener gets 1.
  std::uint32_t listen(const std::string& event) override {
    const auto id = static_cast<std::uint32_t>(listeners.size() + 1);
    listeners[id] = event;
    return id;
  }
  void unlisten(const std::string&, std::uint32_t id) override { listeners.erase(id); }
  void emit(const std::string& event, const std::string& payload) override {
    emitted.emplace_back(event, payload);
  }
  // Records the URL, then answers at once with success and a JSON null payload.
  void open_url(const std::string& url, ipc::Responder respond) override {
    opened.push_back(url);
    respond({true, "null"});
  }
  bool has_plugin(Plugin plugin) const override {
    switch (plugin) {
      case Plugin::core:
        return true;
      case Plugin::url_scheme:
        return url_scheme;
      case Plugin::opener:
        return opener;
      case Plugin::single_instance:
        break;
    }
    return false;
  }
};

}  // namespace shell::test
