// The JSON form of a command's failure, as the page receives it: {"code":...,"message":...},
// written compactly in that order by json::to_compact.
#pragma once

#include <string_view>
#include <tuple>

#include "error/command_error.h"
#include "json/describe.h"

template <>
struct json::Record<error::CommandError> {
  using R = error::CommandError;
  static constexpr std::string_view name = "CommandError";
  static constexpr auto members =
      std::make_tuple(json::field("code", &R::code), json::field("message", &R::message));
};
