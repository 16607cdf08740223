/*
 * Exercises commands::Dispatcher by building a table of task and at-once commands in the fixture,
 * dispatching IpcRequests whose responders record into Answers, and checking each answer's JSON,
 * resolution, count, order and thread. Task commands answer from runtime workers, while at-once
 * commands answer on the calling thread before dispatch returns. Gate holds the "slow" command's
 * blocking job until a test opens it. Answers lets a test wait for a total number of answers,
 * bounded at ten seconds. A name the table lacks makes dispatch return false, and no answer is
 * given.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/command.h"
#include "commands/dispatcher.h"
#include "ipc/ipc.h"
#include "ipc/shell_handle.h"
#include "json/json.h"
#include "runtime/runtime.h"
#include "services/download/network.h"
#include "support/no_paths.h"

namespace {

using namespace std::chrono_literals;

// Result record for echo, refuse, slow, throw_in_job and check; it is serialised through the
// json::Record specialisation below.
struct Echo {
  std::string theme_id;
  bool confirmed = false;
};

struct ByteCount {
  std::uint64_t count = 0;
};

}  // namespace

template <>
struct json::Record<Echo> {
  // No message of these tests names the record.
  [[maybe_unused]] static constexpr std::string_view name = "Echo";
  // The tuple order sets the output key order: echo expects themeId before confirmed, even when
  // the request lists restartConfirmed first.
  static constexpr auto members = std::make_tuple(json::field("themeId", &Echo::theme_id),
                                                  json::field("confirmed", &Echo::confirmed));
};

template <>
struct json::Record<ByteCount> {
  [[maybe_unused]] static constexpr std::string_view name = "ByteCount";
  static constexpr auto members = std::make_tuple(json::field("count", &ByteCount::count));
};

namespace {

// A gate that a test opens; waits are bounded so a fault fails instead of hanging.
class Gate {
 public:
  // The flag stays set, so later waits return at once; opening twice is harmless, which matters
  // because the fixture destructor opens the gate again after tests that already did.
  void open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    changed_.notify_all();
  }
  bool wait() {
    std::unique_lock lock(mutex_);
    // Returns false after ten seconds if never opened; the slow job ignores this result and
    // answers anyway, so a stuck test still finishes.
    return changed_.wait_for(lock, 10s, [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

// Records every answer of every call, in arrival order, and how often each call was answered.
class Answers {
 public:
  ipc::Responder responder(int call) {
    // The responder captures this, so Answers must outlive every call still in flight. Each
    // invocation bumps times, appends to order and overwrites the stored answer, so a doubled
    // answer shows up as times 2.
    return [this, call](ipc::Answer answer) {
      {
        std::lock_guard lock(mutex_);
        ++times_[call];
        order_.push_back(call);
        answers_[call] = std::move(answer);
      }
      changed_.notify_all();
    };
  }
  bool wait_for(std::size_t count) {
    std::unique_lock lock(mutex_);
    // Counts every answer, including repeats, not distinct calls.
    return changed_.wait_for(lock, 10s, [&] { return order_.size() >= count; });
  }
  ipc::Answer get(int call) {
    std::lock_guard lock(mutex_);
    // at throws std::out_of_range when the call was never answered.
    return answers_.at(call);
  }
  int times(int call) {
    std::lock_guard lock(mutex_);
    return times_.contains(call) ? times_.at(call) : 0;
  }
  std::vector<int> order() {
    std::lock_guard lock(mutex_);
    return order_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<int, int> times_;
  std::map<int, ipc::Answer> answers_;
  std::vector<int> order_;
};

class DispatcherTest : public ::testing::Test {
 protected:
  // task<R, Args...> takes the payload keys in the order of the body's arguments and is answered
  // through done; at_once returns its Result directly. The keys here are what the refusal messages
  // in ArgumentRefusals name.
  DispatcherTest() {
    commands::CommandTable table;
    table.push_back(
        commands::task<Echo, std::string, bool>("echo", {"themeId", "restartConfirmed"},
                                                [this](const commands::Context&, std::string id,
                                                       bool confirmed, commands::Done<Echo> done) {
                                                  record_thread("echo");
                                                  done(Echo{std::move(id), confirmed});
                                                }));
    table.push_back(commands::task<ByteCount, std::vector<std::uint8_t>>(
        "count_bytes", {"imageBytes"},
        [](const commands::Context&, std::vector<std::uint8_t> bytes,
           commands::Done<ByteCount> done) { done(ByteCount{bytes.size()}); }));
    table.push_back(
        commands::task<Echo>("refuse", {}, [](const commands::Context&, commands::Done<Echo> done) {
          // Rejects with a coded error, which reaches the shell as {"code":...,"message":...}.
          done(error::fail("THEME_ID_MISMATCH", std::string("Deep-link theme ID does not match.")));
        }));
    table.push_back(commands::task<Echo>(
        "throw_in_job", {}, [](const commands::Context& context, commands::Done<Echo> done) {
          // The job throws, so the rejection carries the ENGINE_TASK_FAILED code given here.
          commands::run_blocking<Echo>(
              context, "ENGINE_TASK_FAILED",
              []() -> error::Result<Echo> { throw std::runtime_error("script \"x\" vanished"); },
              std::move(done));
        }));
    table.push_back(commands::task<Echo>("throw_in_body", {},
                                         [](const commands::Context&, commands::Done<Echo>) {
                                           // Throws before calling done; the dispatcher still
                                           // rejects, with a plain message naming the command.
                                           throw std::runtime_error("body fault");
                                         }));
    table.push_back(commands::task<Echo>(
        "slow", {}, [this](const commands::Context& context, commands::Done<Echo> done) {
          commands::run_blocking<Echo>(
              context, "ENGINE_TASK_FAILED",
              [this]() -> error::Result<Echo> {
                // After ten seconds without the gate, this still returns the Echo.
                gate_.wait();
                return Echo{"slow", true};
              },
              std::move(done));
        }));
    table.push_back(commands::at_once<Echo, std::string>(
        "check", {"json"}, [this](std::string text) -> error::Result<Echo> {
          record_thread("check");
          if (text.empty()) return error::fail("INVALID_MANIFEST_JSON", std::string("empty"));
          return Echo{std::move(text), false};
        }));
    // Unit results serialise as the JSON literal null.
    table.push_back(commands::at_once<error::Unit, std::vector<std::uint8_t>>(
        "check_bytes", {"bytes"},
        [](std::vector<std::uint8_t>) -> error::Result<error::Unit> { return error::Unit{}; }));
    dispatcher_ = std::make_unique<commands::Dispatcher>(context_, std::move(table));
  }

  // The gate opens first, so a still-held slow job completes instead of stalling teardown for up
  // to ten seconds.
  ~DispatcherTest() override {
    gate_.open();
    dispatcher_.reset();
  }

  // Returns dispatch's result: true when the name matched a command and the call was taken.
  bool call(int id, std::string name, ipc::Payload payload) {
    return dispatcher_->dispatch(
        ipc::IpcRequest{std::move(name), std::move(payload), answers_.responder(id)});
  }

  // Sends one call and waits for its one answer.
  ipc::Answer answer_of(std::string name, ipc::Payload payload) {
    const int id = ++last_id_;
    // A baseline count, so waiting for one more answer works after earlier calls were answered. It
    // assumes no other call is still outstanding.
    const auto answered_before = answers_.order().size();
    EXPECT_TRUE(call(id, std::move(name), std::move(payload)));
    EXPECT_TRUE(answers_.wait_for(answered_before + 1));
    // Catches a command answering twice, or another call's answer being mistaken for this one.
    EXPECT_EQ(answers_.times(id), 1);
    return answers_.get(id);
  }

  void record_thread(const std::string& command) {
    std::lock_guard lock(threads_mutex_);
    threads_[command] = std::this_thread::get_id();
  }
  std::thread::id thread_of(const std::string& command) {
    std::lock_guard lock(threads_mutex_);
    return threads_.at(command);
  }

  // What the tasks touch is declared first, so that it outlives the runtime draining them.
  Gate gate_;
  Answers answers_;
  int last_id_ = 0;
  std::mutex threads_mutex_;
  std::map<std::string, std::thread::id> threads_;
  services::download::Network network_;
  // Four workers, so echo can run while a slow job blocks one of them.
  runtime::Runtime runtime_{runtime::Runtime::Options{.workers = 4}};
  // Built from runtime_ and network_, which are declared above so they exist first.
  commands::Context context_{runtime_, std::make_shared<test_support::NoPaths>(), network_};
  std::unique_ptr<commands::Dispatcher> dispatcher_;
};

// Encodes text as a JSON string literal, the form a plain-message rejection takes.
std::string json_string(const std::string& text) {
  std::string out;
  json::write_string(out, text);
  return out;
}

TEST_F(DispatcherTest, TaskCommandResolvesWithCompactRecord) {
  const auto a =
      answer_of("echo", std::string(R"({"restartConfirmed": true, "themeId": "aurora"})"));
  EXPECT_TRUE(a.resolved);
  EXPECT_EQ(a.json, R"({"themeId":"aurora","confirmed":true})");
  // The echo body recorded its thread; a task command must not run on the test thread.
  EXPECT_NE(thread_of("echo"), std::this_thread::get_id()) << "task commands decode on a worker";
}

TEST_F(DispatcherTest, UnusedMembersAreIgnored) {
  const auto a =
      answer_of("echo", std::string(R"({"themeId":"","extra":[1,2],"restartConfirmed":false})"));
  EXPECT_TRUE(a.resolved);
  EXPECT_EQ(a.json, R"({"themeId":"","confirmed":false})");
}

TEST_F(DispatcherTest, ArgumentRefusals) {
  // The reader's own description of a refused value, as the reader gives it.
  const auto reader_refusal = [](auto sample, const char* value) {
    using T = decltype(sample);
    // Asks the JSON reader directly, so the expected text follows the reader's own wording rather
    // than a copy of it.
    auto parsed = json::from_value<T>(nlohmann::json::parse(value));
    EXPECT_FALSE(parsed.has_value()) << value;
    return parsed ? std::string() : parsed.error().message;
  };
  struct Case {
    std::string name;
    ipc::Payload payload;
    std::string text;
  };
  // "{}", "[]" and "null" all report the first key, themeId, as missing. restartConfirmed is
  // reported only once themeId is present. "true" and 1 are not booleans. 256 and -1 fall outside
  // std::uint8_t.
  const std::vector<Case> cases = {
      {"echo", std::vector<std::uint8_t>{1, 2},
       "invalid args `themeId` for command `echo`: command echo expected a value for key themeId "
       "but the IPC call used a bytes payload"},
      {"echo", std::string("{}"),
       "invalid args `themeId` for command `echo`: command echo missing required key themeId"},
      {"echo", std::string(R"({"restartConfirmed":true})"),
       "invalid args `themeId` for command `echo`: command echo missing required key themeId"},
      {"echo", std::string("[]"),
       "invalid args `themeId` for command `echo`: command echo missing required key themeId"},
      {"echo", std::string("null"),
       "invalid args `themeId` for command `echo`: command echo missing required key themeId"},
      {"echo", std::string(R"({"themeId":"a"})"),
       "invalid args `restartConfirmed` for command `echo`: command echo missing required key "
       "restartConfirmed"},
      {"echo", std::string(R"({"themeId":"a","restartConfirmed":"true"})"),
       "invalid args `restartConfirmed` for command `echo`: " + reader_refusal(true, R"("true")")},
      {"echo", std::string(R"({"themeId":"a","restartConfirmed":1})"),
       "invalid args `restartConfirmed` for command `echo`: " + reader_refusal(true, "1")},
      {"echo", std::string(R"({"themeId":null,"restartConfirmed":true})"),
       "invalid args `themeId` for command `echo`: " + reader_refusal(std::string(), "null")},
      {"count_bytes", std::string(R"({"imageBytes":[0,255,256]})"),
       "invalid args `imageBytes` for command `count_bytes`: " +
           reader_refusal(std::vector<std::uint8_t>(), "[0,255,256]")},
      {"count_bytes", std::string(R"({"imageBytes":[-1]})"),
       "invalid args `imageBytes` for command `count_bytes`: " +
           reader_refusal(std::vector<std::uint8_t>(), "[-1]")},
      {"check", std::vector<std::uint8_t>{},
       "invalid args `json` for command `check`: command check expected a value for key json but "
       "the IPC call used a bytes payload"},
      {"check", std::string(R"({"json":5})"),
       "invalid args `json` for command `check`: " + reader_refusal(std::string(), "5")},
  };
  for (const auto& c : cases) {
    const auto a = answer_of(c.name, c.payload);
    EXPECT_FALSE(a.resolved) << c.text;
    EXPECT_EQ(a.json, json_string(c.text));
  }
}

TEST_F(DispatcherTest, CommandsWithoutArgumentsTakeAnyPayload) {
  // refuse declares no keys, so even a bytes payload reaches its body.
  for (const ipc::Payload& payload :
       {ipc::Payload(std::string("{}")), ipc::Payload(std::string("[1]")),
        ipc::Payload(std::vector<std::uint8_t>{7})}) {
    const auto a = answer_of("refuse", payload);
    EXPECT_FALSE(a.resolved);
    EXPECT_EQ(a.json,
              R"({"code":"THEME_ID_MISMATCH","message":"Deep-link theme ID does not match."})");
  }
}

TEST_F(DispatcherTest, ByteListsAndNullResults) {
  auto a = answer_of("count_bytes", std::string(R"({"imageBytes":[0,1,255]})"));
  EXPECT_TRUE(a.resolved);
  EXPECT_EQ(a.json, R"({"count":3})");
  // An empty list decodes to zero bytes rather than being refused.
  a = answer_of("count_bytes", std::string(R"({"imageBytes":[]})"));
  EXPECT_EQ(a.json, R"({"count":0})");
  a = answer_of("check_bytes", std::string(R"({"bytes":[1]})"));
  EXPECT_TRUE(a.resolved);
  EXPECT_EQ(a.json, "null");
}

TEST_F(DispatcherTest, NamesMatchExactly) {
  // Matching is exact and case-sensitive, with no trimming and no prefix match; the empty name is
  // declined as well.
  for (const char* name : {"Echo", "echo ", " echo", "ech", "echo2", "ECHO", ""}) {
    EXPECT_FALSE(call(100, name, std::string(R"({"themeId":"a","restartConfirmed":true})")))
        << '"' << name << '"';
  }
  // Declined calls are left to the shell: the dispatcher never answers them.
  EXPECT_EQ(answers_.times(100), 0);
  const auto a = answer_of("echo", std::string(R"({"themeId":"a","restartConfirmed":true})"));
  EXPECT_TRUE(a.resolved);
  // The declined calls under id 100 added nothing to the recorded order.
  EXPECT_EQ(answers_.order().size(), 1u);
}

TEST_F(DispatcherTest, AtOnceCommandsAnswerOnTheCallingThread) {
  EXPECT_TRUE(call(1, "check", std::string(R"({"json":"x"})")));
  // Answered before dispatch returned, with no waiting.
  EXPECT_EQ(answers_.times(1), 1);
  EXPECT_EQ(answers_.get(1).json, R"({"themeId":"x","confirmed":false})");
  // The check body ran on the test thread itself.
  EXPECT_EQ(thread_of("check"), std::this_thread::get_id());

  EXPECT_TRUE(call(2, "check", std::string(R"({"json":""})")));
  EXPECT_EQ(answers_.times(2), 1);
  EXPECT_EQ(answers_.get(2).json, R"({"code":"INVALID_MANIFEST_JSON","message":"empty"})");
}

TEST_F(DispatcherTest, BlockingJobThatThrowsGivesTheTaskFailureCode) {
  const auto a = answer_of("throw_in_job", std::string("{}"));
  EXPECT_FALSE(a.resolved);
  const auto rejection = nlohmann::json::parse(a.json);
  EXPECT_EQ(rejection.at("code"), "ENGINE_TASK_FAILED");
  const std::string message = rejection.at("message");
  EXPECT_TRUE(message.starts_with("task ")) << message;
  // The message wraps the thrown text, with its inner quotes escaped, as "task ... panicked with
  // message ...".
  EXPECT_TRUE(message.ends_with(R"( panicked with message "script \"x\" vanished")")) << message;
  // Exactly two members: code and message.
  EXPECT_EQ(rejection.size(), 2u);
}

TEST_F(DispatcherTest, BodyThatThrowsIsStillAnswered) {
  const auto a = answer_of("throw_in_body", std::string("{}"));
  EXPECT_FALSE(a.resolved);
  EXPECT_EQ(a.json, json_string("command throw_in_body ended without an answer"));
  // The workers go on serving.
  EXPECT_TRUE(
      answer_of("echo", std::string(R"({"themeId":"a","restartConfirmed":true})")).resolved);
}

TEST_F(DispatcherTest, FasterCallIsAnsweredFirst) {
  EXPECT_TRUE(call(1, "slow", std::string("{}")));
  EXPECT_TRUE(call(2, "echo", std::string(R"({"themeId":"fast","restartConfirmed":false})")));
  // The gate is still shut, so this first answer can only be echo's.
  ASSERT_TRUE(answers_.wait_for(1));
  gate_.open();
  ASSERT_TRUE(answers_.wait_for(2));
  EXPECT_EQ(answers_.order(), (std::vector<int>{2, 1}));
  EXPECT_EQ(answers_.get(1).json, R"({"themeId":"slow","confirmed":true})");
  EXPECT_EQ(answers_.times(1), 1);
  EXPECT_EQ(answers_.times(2), 1);
}

TEST_F(DispatcherTest, ManyCallsInFlightAreEachAnsweredOnce) {
  constexpr int kCalls = 200;
  for (int i = 1; i <= kCalls; ++i) {
    // Every tenth call is slow: 20 are held by the gate and 180 are echoes, all in flight at once.
    const bool slow = i % 10 == 0;
    EXPECT_TRUE(
        call(i, slow ? "slow" : "echo", std::string(R"({"themeId":"t","restartConfirmed":true})")));
  }
  gate_.open();
  ASSERT_TRUE(answers_.wait_for(kCalls));
  for (int i = 1; i <= kCalls; ++i) EXPECT_EQ(answers_.times(i), 1) << i;
}

TEST_F(DispatcherTest, CallsInFlightOutliveTheDispatcher) {
  EXPECT_TRUE(call(1, "slow", std::string("{}")));
  // The dispatcher is destroyed while the slow job is held; its answer must still arrive, and
  // resolved.
  dispatcher_.reset();
  gate_.open();
  ASSERT_TRUE(answers_.wait_for(1));
  EXPECT_TRUE(answers_.get(1).resolved);
}

}  // namespace
