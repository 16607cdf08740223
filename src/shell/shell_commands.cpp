/*
 * Checks and runs the shell's own commands for a calling page. run_shell_command finds the name in
 * kCommands and refuses it when the command's plugin was not built or when no grant of the
 * caller's window lists its permission. It then decodes the arguments and either answers at once
 * or hands the work to the GTK thread through on_gtk, in a closure that takes over the responder.
 * Refusals are plain text, written as JSON by json_text.
 */
#include "shell/shell_commands.h"

#include <algorithm>
#include <array>

#include <nlohmann/json.hpp>

#include "json/argument.h"

namespace shell {
namespace {

// A row of kCommands: the name a page calls, the permission a grant must list, and the plugin that
// must be built for the name to be known at all.
struct CommandInfo {
  std::string_view name;
  std::string_view permission;
  Plugin plugin;
};

// The shell's commands and the permission that each needs. The grant of window "main" covers
// the core default set, the launch-URL query and opening a URL; the rest is refused.
constexpr std::array kCommands{
    CommandInfo{"shell|app_name", "core:default", Plugin::core},
    CommandInfo{"shell|app_version", "core:default", Plugin::core},
    CommandInfo{"shell|listen", "core:default", Plugin::core},
    CommandInfo{"shell|unlisten", "core:default", Plugin::core},
    CommandInfo{"shell|emit", "core:default", Plugin::core},
    CommandInfo{"shell|set_window_title", "core:window:allow-set-title", Plugin::core},
    CommandInfo{"shell|launch_urls", "url-scheme:allow-launch-urls", Plugin::url_scheme},
    CommandInfo{"shell|register_url_scheme", "url-scheme:allow-register", Plugin::url_scheme},
    CommandInfo{"shell|open_url", "opener:allow-open-url", Plugin::opener},
    CommandInfo{"shell|open_path", "opener:allow-open-path", Plugin::opener},
};

void reject_text(const ipc::Responder& respond, const std::string& text) {
  respond(ipc::Answer{false, json_text(text)});
}

void resolve(const ipc::Responder& respond, const nlohmann::json& value) {
  respond(ipc::Answer{true, json_text(value)});
}

// Reads one argument as every command does; on failure answers with the refusal.
template <class T>
std::optional<T> argument(const json::Args& args, std::string_view name, std::string_view key,
                          const ipc::Responder& respond) {
  auto value = json::argument<T>(args, name, key);
  if (!value) {
    reject_text(respond, value.error());
    return std::nullopt;
  }
  return std::move(*value);
}

// One matching grant is enough. It must name the caller's window and list the permission, and when
// it is local_page_only the caller must also be the application's own page, so such a grant gives
// nothing to a window showing a foreign page.
bool granted(const Config& config, const Caller& caller, std::string_view permission) {
  return std::ranges::any_of(config.grants, [&](const Grant& grant) {
    return grant.window == caller.window && (caller.local_page || !grant.local_page_only) &&
           std::ranges::find(grant.permissions, permission) != grant.permissions.end();
  });
}

}  // namespace

std::string json_text(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<std::string> opener_refusal(const std::string& url) {
  constexpr std::string_view kScope = "https://";
  const bool in_scope =
      url.size() > kScope.size() &&
      std::equal(kScope.begin(), kScope.end(), url.begin(),
                 [](char a, char b) { return a == (b >= 'A' && b <= 'Z' ? b + 32 : b); }) &&
      std::ranges::none_of(url, [](unsigned char c) { return c <= 0x20 || c == 0x7f; });
  if (in_scope) return std::nullopt;
  return "url " + url + " is not allowed by the opener's scope https://*";
}

void run_shell_command(const Config& config, ShellServices& services, const OnGtk& on_gtk,
                       const Caller& caller, const std::string& name, std::string_view args_json,
                       ipc::Responder respond) {
  const auto* info = std::ranges::find(kCommands, name, &CommandInfo::name);
  // An unknown name and a command of a plugin that was not built give the same answer, so a page
  // cannot tell them apart.
  if (info == kCommands.end() || !services.has_plugin(info->plugin)) {
    return reject_text(respond, ipc::command_not_found(name));
  }
  // The grant is checked before the arguments, so the arguments of a refused call are never
  // decoded.
  if (!granted(config, caller, info->permission)) {
    return reject_text(respond, "shell command " + name +
                                    " is not allowed by the permission grant of window `" +
                                    caller.window + "`");
  }
  // Text that does not parse has no members, as a value that is no object.
  auto parsed = json::Args::parse(args_json);
  // Commands that need no argument, such as shell|app_name, still answer; the others refuse in
  // argument().
  const json::Args args = parsed ? std::move(*parsed) : json::Args();

  if (name == "shell|app_name") return resolve(respond, config.product_name);
  if (name == "shell|app_version") return resolve(respond, config.version);
  if (name == "shell|launch_urls") {
    // services is captured by reference and must outlive the queued closure, which now owns the
    // responder; a null list is answered as JSON null.
    return on_gtk([&services, respond = std::move(respond)] {
      const auto urls = services.launch_urls();
      resolve(respond, urls ? nlohmann::json(*urls) : nlohmann::json(nullptr));
    });
  }
  if (name == "shell|listen") {
    auto event = argument<std::string>(args, name, "event", respond);
    if (!event) return;
    return on_gtk([&services, event = std::move(*event), respond = std::move(respond)] {
      resolve(respond, services.listen(event));
    });
  }
  if (name == "shell|unlisten") {
    auto event = argument<std::string>(args, name, "event", respond);
    if (!event) return;
    auto id = argument<std::uint32_t>(args, name, "id", respond);
    if (!id) return;
    return on_gtk([&services, event = std::move(*event), id = *id, respond = std::move(respond)] {
      services.unlisten(event, id);
      resolve(respond, nullptr);
    });
  }
  if (name == "shell|emit") {
    auto event = argument<std::string>(args, name, "event", respond);
    if (!event) return;
    // The payload goes back to the page as the page wrote it.
    return on_gtk([&services, event = std::move(*event),
                   payload = std::string(args.text("payload").value_or("null")),
                   respond = std::move(respond)] {
      services.emit(event, payload);
      resolve(respond, nullptr);
    });
  }
  if (name == "shell|open_url") {
    auto url = argument<std::string>(args, name, "url", respond);
    if (!url) return;
    // The scope is checked on the calling thread, so a refused URL is never queued.
    if (auto refusal = opener_refusal(*url)) return reject_text(respond, *refusal);
    return on_gtk([&services, url = std::move(*url), respond = std::move(respond)] {
      services.open_url(url, respond);
    });
  }
  // Known to the shell but outside every grant of this application, so never reached.
  reject_text(respond, "shell command " + name + " is not available");
}

}  // namespace shell
