#include "commands/command.h"

#include <cassert>

namespace commands {

ipc::Answer reject_text(std::string_view text) {
  ipc::Answer answer{false, {}};
  json::write_string(answer.json, text);
  return answer;
}

Reply::Reply(ipc::Responder responder, std::string command_name)
    : responder_(std::move(responder)), command_name_(std::move(command_name)) {}

Reply::Reply(Reply&& other) noexcept
    : responder_(std::exchange(other.responder_, nullptr)),
      command_name_(std::move(other.command_name_)) {}

Reply& Reply::operator=(Reply&& other) noexcept {
  if (this != &other) {
    // Whatever this one held is dropped as it would be by the destructor.
    Reply dropped(std::move(*this));
    responder_ = std::exchange(other.responder_, nullptr);
    command_name_ = std::move(other.command_name_);
  }
  return *this;
}

Reply::~Reply() {
  if (!responder_) return;
  try {
    (*this)(reject_text("command " + command_name_ + " ended without an answer"));
  } catch (...) {
    // A responder that throws while the call is being dropped has nobody left to tell.
  }
}

void Reply::operator()(ipc::Answer answer) {
  assert(responder_ && "a call is answered exactly once");
  if (!responder_) return;
  auto responder = std::exchange(responder_, nullptr);
  responder(std::move(answer));
}

std::string bytes_payload_reason(std::string_view command, std::string_view key) {
  std::string text = "command ";
  text.append(command).append(" expected a value for key ").append(key);
  text.append(" but the IPC call used a bytes payload");
  return text;
}

}  // namespace commands
