// The shell's own commands ("shell|..."): the permission grant, argument decoding and the URL
// opener's scope, apart from the platform that carries them out.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "error/expected.h"
#include "ipc/ipc.h"
#include "shell/config.h"
#include "shell/plugin.h"

namespace shell {

inline constexpr std::string_view kCommandPrefix = "shell|";
inline constexpr std::string_view kNewUrlEvent = "url-scheme://new-url";

// What the platform does for the shell's commands. The plugin queries answer what was fixed
// before the window opened and may be asked from any thread; every other member runs on the GTK
// thread.
class ShellServices {
 public:
  virtual ~ShellServices() = default;
  // Null when the application was launched without theme links.
  virtual std::optional<std::vector<std::string>> launch_urls() = 0;
  virtual std::uint32_t listen(const std::string& event) = 0;
  virtual void unlisten(const std::string& event, std::uint32_t id) = 0;
  virtual void emit(const std::string& event, const std::string& payload_json) = 0;
  // Answers through `respond` once the system browser was asked to open the URL.
  virtual void open_url(const std::string& url, ipc::Responder respond) = 0;
  // Whether the shell was built with `plugin`; always true for Plugin::core.
  virtual bool has_plugin(Plugin plugin) const = 0;
};

// Which page is calling: the window's label and whether the page is the application's own.
struct Caller {
  std::string window;
  bool local_page = false;
};

// Runs work on the GTK thread.
using OnGtk = std::function<void(std::move_only_function<void()>)>;

// Runs one shell command after checking the grant; answers through `respond` exactly once. Runs
// on any thread: the grant, the arguments and the answer's text are dealt with there, and only
// the services are called through `on_gtk`.
void run_shell_command(const Config& config, ShellServices& services, const OnGtk& on_gtk,
                       const Caller& caller, const std::string& name, std::string_view args_json,
                       ipc::Responder respond);

// Compact JSON text; bytes that are not UTF-8 (a launch argument can hold any) become U+FFFD
// instead of failing.
std::string json_text(const nlohmann::json& value);

// Null when `url` is inside the opener's scope "https://*", else the refusal text.
std::optional<std::string> opener_refusal(const std::string& url);

}  // namespace shell
