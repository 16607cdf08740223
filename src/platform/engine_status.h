// EngineStatus: whether the engine is installed and what its status script reports about the host.
#pragma once

#include <string>
#include <string_view>
#include <tuple>

#include "json/describe.h"

namespace platform {

struct EngineStatus {
  std::string platform = "macos";
  bool installed = false;
  std::string session;  // "active" while a themed host session runs
  bool kestro_running = false;
  bool injector_alive = false;
  std::string theme_name;
  std::string detail;  // the status script's standard error, trimmed

  friend bool operator==(const EngineStatus&, const EngineStatus&) = default;
};

}  // namespace platform

template <>
struct json::Record<platform::EngineStatus> {
  static constexpr std::string_view name = "EngineStatus";
  static constexpr auto members =
      std::make_tuple(json::field("platform", &platform::EngineStatus::platform),
                      json::field("installed", &platform::EngineStatus::installed),
                      json::field("session", &platform::EngineStatus::session),
                      json::field("kestroRunning", &platform::EngineStatus::kestro_running),
                      json::field("injectorAlive", &platform::EngineStatus::injector_alive),
                      json::field("themeName", &platform::EngineStatus::theme_name),
                      json::field("detail", &platform::EngineStatus::detail));
};
