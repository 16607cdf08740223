#include "shell/page_call.h"

#include <utility>

#include "json/json.h"

namespace shell {

std::optional<PageCall> parse_page_call(std::string_view text) {
  // A text that is no object has no members, so no "cmd" either.
  const auto members = json::Args::parse(text);
  if (!members) return std::nullopt;
  auto name = members->get<std::string>("cmd");
  if (!name || !*name) return std::nullopt;
  return PageCall{std::move(**name), std::string(members->text("args").value_or("{}"))};
}

void handle_page_call(std::string_view text, const PageCallRoute& route, ipc::Responder respond) {
  auto call = parse_page_call(text);
  if (!call) return respond(ipc::Answer{false, json_text(std::string(kInvalidMessage))});
  if (call->name.starts_with(kCommandPrefix)) {
    return run_shell_command(*route.config, *route.services, route.on_gtk, route.caller, call->name,
                             call->args, std::move(respond));
  }
  route.commands(ipc::IpcRequest{std::move(call->name), std::move(call->args), std::move(respond)});
}

}  // namespace shell
