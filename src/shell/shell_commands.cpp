#include "shell/shell_commands.h"

#include <algorithm>
#include <array>
#include <limits>

#include <nlohmann/json.hpp>

#include "json/json.h"

namespace shell {
namespace {

using nlohmann::json;

enum class Plugin { core, url_scheme, opener };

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

void resolve(const ipc::Responder& respond, const json& value) {
  respond(ipc::Answer{true, json_text(value)});
}

std::string type_reason(const json& value, std::string_view expected) {
  return "invalid type: " + std::string(value.type_name()) + ", expected " + std::string(expected);
}

// Reads one argument; on failure answers with the shell's "invalid args" text.
template <class T>
std::optional<T> argument(const json& args, const std::string& name, const std::string& key,
                          const ipc::Responder& respond) {
  auto fail = [&](const std::string& reason) {
    reject_text(respond, "invalid args `" + key + "` for command `" + name + "`: " + reason);
    return std::nullopt;
  };
  if (!args.is_object() || !args.contains(key)) {
    return fail("command " + name + " missing required key " + key);
  }
  const json& value = args.at(key);
  if constexpr (std::is_same_v<T, std::string>) {
    if (!value.is_string()) return fail(type_reason(value, "a string"));
    return value.get<std::string>();
  } else {
    if (!value.is_number_unsigned() ||
        value.get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) {
      return fail(type_reason(value, "an unsigned 32-bit integer"));
    }
    return static_cast<std::uint32_t>(value.get<std::uint64_t>());
  }
}

bool granted(const Config& config, const Caller& caller, std::string_view permission) {
  return std::ranges::any_of(config.grants, [&](const Grant& grant) {
    return grant.window == caller.window && (caller.local_page || !grant.local_page_only) &&
           std::ranges::find(grant.permissions, permission) != grant.permissions.end();
  });
}

}  // namespace

std::string json_text(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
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
  const bool plugin_present =
      info != kCommands.end() &&
      (info->plugin == Plugin::core ||
       (info->plugin == Plugin::url_scheme && services.has_plugin_url_scheme()) ||
       (info->plugin == Plugin::opener && services.has_plugin_opener()));
  if (!plugin_present) return reject_text(respond, ipc::command_not_found(name));
  if (!granted(config, caller, info->permission)) {
    return reject_text(respond, "shell command " + name +
                                    " is not allowed by the permission grant of window `" +
                                    caller.window + "`");
  }
  // Text that does not parse has no members, as a value that is no object.
  auto parsed = ::json::parse_document(args_json);
  const json args = parsed ? std::move(*parsed) : json();

  if (name == "shell|app_name") return resolve(respond, config.product_name);
  if (name == "shell|app_version") return resolve(respond, config.version);
  if (name == "shell|launch_urls") {
    return on_gtk([&services, respond = std::move(respond)] {
      const auto urls = services.launch_urls();
      resolve(respond, urls ? json(*urls) : json(nullptr));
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
    const json payload = args.is_object() && args.contains("payload") ? args["payload"] : json();
    return on_gtk([&services, event = std::move(*event), payload = json_text(payload),
                   respond = std::move(respond)] {
      services.emit(event, payload);
      resolve(respond, nullptr);
    });
  }
  if (name == "shell|open_url") {
    auto url = argument<std::string>(args, name, "url", respond);
    if (!url) return;
    if (auto refusal = opener_refusal(*url)) return reject_text(respond, *refusal);
    return on_gtk([&services, url = std::move(*url), respond = std::move(respond)] {
      services.open_url(url, respond);
    });
  }
  // Known to the shell but outside every grant of this application, so never reached.
  reject_text(respond, "shell command " + name + " is not available");
}

}  // namespace shell
