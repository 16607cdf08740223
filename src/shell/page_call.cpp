/*
 * Parses one page message, routes the call to shell or system commands, and builds the reply text
 * and the single-use responder. reply_once shares one PendingReply among all copies of the
 * responder. Its atomic flag lets the first answer through, and its destructor rejects the call
 * when no copy answered.
 */
#include "shell/page_call.h"

#include <atomic>
#include <memory>
#include <utility>

#include "json/json.h"

namespace shell {
namespace {

class PendingReply {
 public:
  explicit PendingReply(std::move_only_function<void(std::string)> deliver)
      : deliver_(std::move(deliver)) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  ~PendingReply() {
    // The destructor runs on the thread that dropped the last responder copy, and it sends the
    // rejection only if no answer came first.
    if (!answered_.exchange(true)) {
      deliver_(reply_text(ipc::Answer{false, json_text("the call ended without an answer")}));
    }
  }

  void answer(ipc::Answer answer) {
    // The atomic exchange lets exactly one of two racing answers through.
    if (answered_.exchange(true)) return;
    deliver_(reply_text(std::move(answer)));
  }

 private:
  std::move_only_function<void(std::string)> deliver_;
  std::atomic<bool> answered_{false};
};

}  // namespace

std::optional<PageCall> parse_page_call(std::string_view text) {
  // A text that is no object has no members, so no "cmd" either.
  const auto members = json::Args::parse(text);
  if (!members) return std::nullopt;
  auto name = members->get<std::string>("cmd");
  // A missing or non-string "cmd" and an empty name are all rejected.
  if (!name || !*name) return std::nullopt;
  return PageCall{std::move(**name), std::string(members->text("args").value_or("{}"))};
}

void handle_page_call(std::string_view text, const PageCallRoute& route, ipc::Responder respond) {
  auto call = parse_page_call(text);
  if (!call) return respond(ipc::Answer{false, json_text(std::string(kInvalidMessage))});
  // Names starting with kCommandPrefix go to the shell's commands with the route's caller, and all
  // others go to route.commands.
  if (call->name.starts_with(kCommandPrefix)) {
    return run_shell_command(*route.config, *route.services, route.on_gtk, route.caller, call->name,
                             call->args, std::move(respond));
  }
  route.commands(ipc::IpcRequest{std::move(call->name), std::move(call->args), std::move(respond)});
}

std::string reply_text(ipc::Answer answer) {
  std::string text = std::move(answer.json);
  // For example, a resolved answer with JSON "ok" gives the text 1"ok".
  text.insert(text.begin(), answer.resolved ? '1' : '0');
  return text;
}

ipc::Responder reply_once(std::move_only_function<void(std::string)> deliver) {
  auto pending = std::make_shared<PendingReply>(std::move(deliver));
  return [pending](ipc::Answer answer) { pending->answer(std::move(answer)); };
}

}  // namespace shell
