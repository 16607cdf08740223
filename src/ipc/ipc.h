// The IPC vocabulary shared by the shell, the commands and the IPC harness: one call's request,
// its payload and its one answer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ipc {

// One answer to one call: the page's promise resolves or rejects with `json`, a JSON value text.
struct Answer {
  bool resolved = false;
  std::string json;
};

// Called exactly once per call, from whichever thread finishes it.
using Responder = std::function<void(Answer)>;

// The arguments of one call as JSON text, or a raw byte payload.
using Payload = std::variant<std::string, std::vector<std::uint8_t>>;

struct IpcRequest {
  std::string name;
  Payload payload;
  Responder respond;
};

// The text of the rejection of a call whose name no command answers to.
inline std::string command_not_found(std::string_view name) {
  std::string text = "Command ";
  text.append(name).append(" not found");
  return text;
}

}  // namespace ipc
