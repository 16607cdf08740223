// One call of the application's own page as its script bridge posts it, {"cmd": NAME, "args":
// VALUE}: read with the JSON layer's limits and handed to the system's commands or the shell's.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ipc/ipc.h"
#include "shell/config.h"
#include "shell/shell_commands.h"

namespace shell {

// The answer to every message that is not such a call.
inline constexpr std::string_view kInvalidMessage = "invalid IPC message";

struct PageCall {
  std::string name;
  std::string args;  // the "args" value as the page wrote it, `{}` when absent
};

// Nullopt for anything but a JSON object with a string "cmd", also for text nested deeper than
// the JSON layer reads.
std::optional<PageCall> parse_page_call(std::string_view text);

// Where the calls of the window's page go.
struct PageCallRoute {
  const Config* config = nullptr;
  ShellServices* services = nullptr;
  Caller caller;
  // The system's commands, which answer every name that is not the shell's own.
  std::function<void(ipc::IpcRequest)> commands;
  // Runs the shell commands' own work on the GTK thread.
  OnGtk on_gtk;
};

// Reads one message and runs the call, off the GTK thread; answers through `respond` once.
void handle_page_call(std::string_view text, const PageCallRoute& route, ipc::Responder respond);

// An answer as the script bridge reads it: "1" (resolved) or "0" (rejected), then the JSON value.
std::string reply_text(ipc::Answer answer);

// The responder of one page call: the first answer goes to `deliver` as its reply text, later ones
// are dropped, and a call whose every copy of the responder is dropped unanswered is rejected
// then, so the page never waits forever. `deliver` runs once, on the thread that answered (or
// dropped the last copy).
ipc::Responder reply_once(std::move_only_function<void(std::string)> deliver);

}  // namespace shell
