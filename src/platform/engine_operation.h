// EngineOperation: the outcome of install, restore or apply: done, or a confirmation request.
#pragma once

#include <string>
#include <string_view>
#include <tuple>

#include "json/describe.h"

namespace platform {

struct EngineOperation {
  std::string action;  // "install", "restore" or "apply"
  bool success = false;
  bool confirmation_required = false;
  std::string message;  // Chinese, shown by the page unchanged

  static EngineOperation done(std::string_view action, std::string message) {
    return {std::string(action), true, false, std::move(message)};
  }
  static EngineOperation confirm(std::string_view action, std::string message) {
    return {std::string(action), false, true, std::move(message)};
  }

  friend bool operator==(const EngineOperation&, const EngineOperation&) = default;
};

}  // namespace platform

template <>
struct json::Record<platform::EngineOperation> {
  static constexpr std::string_view name = "EngineOperation";
  static constexpr auto members = std::make_tuple(
      json::field("action", &platform::EngineOperation::action),
      json::field("success", &platform::EngineOperation::success),
      json::field("confirmationRequired", &platform::EngineOperation::confirmation_required),
      json::field("message", &platform::EngineOperation::message));
};
