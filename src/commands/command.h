// What every command shares: its context, argument decoding, the blocking hand-off and answers.
//
// A command joins the table (commands/command_table.cpp) as one row built by `task` or `at_once`:
//
//   commands::task<EngineOperation, std::string, bool>(
//       "apply_installed_theme", {"themeId", "restartConfirmed"}, &engine::apply_installed_theme)
//
// where the body of a task command is `void(const Context&, A..., Done<R>)` and calls `done`
// exactly once, and the body of an at-once command is `error::Result<R>(A...)`.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "error/result.h"
#include "ipc/ipc.h"
#include "ipc/shell_handle.h"
#include "json/argument.h"
#include "json/command_error.h"
#include "json/json.h"
#include "runtime/runtime.h"
#include "services/theme_store/writer_wait.h"

namespace services::download {
class Network;
}

namespace commands {

// Everything a command body may use besides its arguments. Cheap to copy: a body that goes on
// after a wait keeps its own copy rather than the reference it was called with.
struct Context {
  runtime::Runtime& runtime;
  std::shared_ptr<const ipc::ShellHandle> shell;
  // The one network thread of every download; outlives every call that may still download.
  services::download::Network& network;
  // How long one holder of a theme's writer lock may keep it before that theme's saves and
  // installs give up on it; tests shorten it.
  std::chrono::steady_clock::duration writer_lock_wait = services::theme_store::kWriterLockWait;
};

// How an asynchronous body hands over its result; called exactly once, from any thread.
template <class T>
using Done = std::move_only_function<void(error::Result<T>)>;

// Runs `job` on the blocking pool and gives its result to `done` on a worker. A job that ends
// abnormally becomes `task_failure_code` with the runtime's description of the end. A job with a
// `turn` runs one at a time with the other jobs of that turn (Runtime::spawn_blocking_in_turn).
template <class T>
void run_blocking(const Context& context, std::string_view task_failure_code,
                  std::move_only_function<error::Result<T>()> job, Done<T> done,
                  std::optional<std::string> turn = std::nullopt) {
  auto then = [code = std::string(task_failure_code), done = std::move(done)](
                  error::Expected<error::Result<T>, runtime::JobFailure> outcome) mutable {
    if (outcome) {
      done(std::move(outcome).value());
    } else {
      done(error::fail(code, outcome.error().describe()));
    }
  };
  if (turn) {
    context.runtime.spawn_blocking_in_turn<error::Result<T>>(std::move(*turn), std::move(job),
                                                             std::move(then));
  } else {
    context.runtime.spawn_blocking<error::Result<T>>(std::move(job), std::move(then));
  }
}

// The JSON the page receives for a successful result: the record written compactly in its
// declared order; a result without a value is JSON null.
template <class T>
std::string result_json(const T& value) {
  if constexpr (std::is_same_v<T, error::Unit>) {
    return "null";
  } else {
    return json::to_compact(value);
  }
}

inline ipc::Answer resolve(const auto& value) {
  return ipc::Answer{true, result_json(value)};
}
inline ipc::Answer reject(const error::CommandError& failure) {
  return ipc::Answer{false, json::to_compact(failure)};
}
// A rejection with a plain text (the shell's own refusals), sent as a JSON string.
ipc::Answer reject_text(std::string_view text);

template <class T>
ipc::Answer answer(const error::Result<T>& result) {
  return result ? resolve(*result) : reject(result.error());
}

// The one answer of one call. Answering twice is a fault; a call whose Reply is dropped
// unanswered (a body that threw, a continuation that never ran) is rejected then, so the page
// never waits forever.
class Reply {
 public:
  Reply(ipc::Responder responder, std::string command_name);
  Reply(Reply&& other) noexcept;
  Reply& operator=(Reply&& other) noexcept;
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;
  ~Reply();

  void operator()(ipc::Answer answer);

 private:
  ipc::Responder responder_;
  std::string command_name_;
};

// The reason with which the shell refuses a raw byte payload where an argument was due.
std::string bytes_payload_reason(std::string_view command, std::string_view key);

enum class RunsAs { Task, AtOnce };

// One row of the command table.
struct Command {
  std::string name;
  std::vector<std::string_view> keys;  // the argument keys, in decoding order
  RunsAs runs_as = RunsAs::Task;
  // Decodes the arguments, runs the body and answers the call, exactly once.
  std::function<void(const Context&, const ipc::Payload&, Reply)> run;
};

namespace detail {

// The arguments in key order, or the text that refuses the call at the first one that fails.
template <class... A>
error::Expected<std::tuple<A...>, std::string> decode_args(
    std::string_view command, const ipc::Payload& payload,
    const std::array<std::string_view, sizeof...(A)>& keys) {
  if constexpr (sizeof...(A) == 0) {
    return std::tuple<>();
  } else {
    if (std::holds_alternative<std::vector<std::uint8_t>>(payload)) {
      return error::unexpected(
          json::invalid_args(command, keys[0], bytes_payload_reason(command, keys[0])));
    }
    auto args = json::Args::parse(std::get<std::string>(payload));
    if (!args) return error::unexpected(json::invalid_args(command, keys[0], args.error().message));

    std::tuple<std::optional<A>...> slots;
    std::optional<std::string> refusal;
    auto decode_one = [&]<std::size_t I>(std::integral_constant<std::size_t, I>) {
      using T = std::tuple_element_t<I, std::tuple<A...>>;
      auto member = json::argument<T>(*args, command, keys[I]);
      if (!member) {
        refusal = std::move(member).error();
        return false;
      }
      std::get<I>(slots).emplace(std::move(*member));
      return true;
    };
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (decode_one(std::integral_constant<std::size_t, I>{}) && ...);
    }
    (std::index_sequence_for<A...>{});
    if (refusal) return error::unexpected(std::move(*refusal));
    return std::apply([](auto&... slot) { return std::tuple<A...>(std::move(*slot)...); }, slots);
  }
}

}  // namespace detail

// A command that runs as a task of the runtime: decoding, the body and the answer all happen on
// a worker.
template <class R, class... A, class Body>
Command task(std::string name, std::array<std::string_view, sizeof...(A)> keys, Body body) {
  static_assert(std::is_invocable_v<Body&, const Context&, A..., Done<R>>,
                "a task body is void(const Context&, A..., Done<R>)");
  Command command{std::move(name), std::vector<std::string_view>(keys.begin(), keys.end()),
                  RunsAs::Task, nullptr};
  command.run = [name = command.name, keys, body](const Context& context,
                                                  const ipc::Payload& payload, Reply reply) {
    auto decoded = detail::decode_args<A...>(name, payload, keys);
    if (!decoded) {
      reply(reject_text(decoded.error()));
      return;
    }
    std::apply(
        [&](A&... args) {
          body(context, std::move(args)...,
               Done<R>([reply = std::move(reply)](error::Result<R> result) mutable {
                 reply(answer(result));
               }));
        },
        *decoded);
  };
  return command;
}

// A command answered on the calling thread: a pure, in-memory check.
template <class R, class... A, class Body>
Command at_once(std::string name, std::array<std::string_view, sizeof...(A)> keys, Body body) {
  static_assert(std::is_invocable_r_v<error::Result<R>, Body&, A...>,
                "an at-once body is error::Result<R>(A...)");
  Command command{std::move(name), std::vector<std::string_view>(keys.begin(), keys.end()),
                  RunsAs::AtOnce, nullptr};
  command.run = [name = command.name, keys, body](const Context&, const ipc::Payload& payload,
                                                  Reply reply) {
    auto decoded = detail::decode_args<A...>(name, payload, keys);
    if (!decoded) {
      reply(reject_text(decoded.error()));
      return;
    }
    reply(answer(std::apply(
        [&](A&... args) -> error::Result<R> { return body(std::move(args)...); }, *decoded)));
  };
  return command;
}

}  // namespace commands
