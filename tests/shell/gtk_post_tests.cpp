// The one posting function: work from any thread runs on the thread of the default main context.
#include "shell/gtk_post.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

// A worker thread posts 100 closures while this thread runs the default loop. The last closure
// quits the loop, so the run returns only after all of them have run or it hangs.
TEST(Post, WorkFromOtherThreadsRunsOnTheMainContextInOrderPerThread) {
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  const auto main_thread = std::this_thread::get_id();
  std::vector<int> seen;
  bool all_on_main = true;
  constexpr int kCount = 100;
  std::thread worker([&] {
    for (int i = 0; i < kCount; ++i) {
      // i is captured by value because the loop variable changes. The shared vector and flag are
      // written only from the closures, which the test expects on the main thread.
      shell::gtk::post([&, i] {
        all_on_main = all_on_main && std::this_thread::get_id() == main_thread;
        seen.push_back(i);
        if (i == kCount - 1) g_main_loop_quit(loop);
      });
    }
  });
  g_main_loop_run(loop);
  worker.join();
  g_main_loop_unref(loop);
  EXPECT_TRUE(all_on_main);
  ASSERT_EQ(seen.size(), static_cast<std::size_t>(kCount));
  for (int i = 0; i < kCount; ++i) EXPECT_EQ(seen[static_cast<std::size_t>(i)], i);
}

TEST(Post, AThreadThatDoesNotOwnTheContextNeverRunsTheWorkItself) {
  // Nobody runs the default context here: the work must wait for its owner.
  bool ran = false;
  std::thread([&] { shell::gtk::post([&] { ran = true; }); }).join();
  EXPECT_FALSE(ran);
  // A non-blocking iteration returns FALSE once nothing was dispatched, so this loop drains the
  // pending work and then stops.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_TRUE(ran);
}

// Acquiring the default context makes this thread its owner. post must then run the work inline,
// before release.
TEST(Post, OnTheOwningThreadWorkRunsAtOnce) {
  GMainContext* context = g_main_context_default();
  ASSERT_TRUE(g_main_context_acquire(context));
  bool ran = false;
  shell::gtk::post([&] { ran = true; });
  g_main_context_release(context);
  EXPECT_TRUE(ran);
}

}  // namespace

namespace {

// The Owner is moved into the closure, so its destructor marks when the closure itself is
// destroyed. The destructor checks that the closure already ran and records the thread it ran on.
TEST(Post, WhatTheWorkOwnsIsReleasedOnTheMainContextAfterItRan) {
  const auto main_thread = std::this_thread::get_id();
  struct Owner {
    std::thread::id* released_on;
    bool* ran;
    ~Owner() {
      EXPECT_TRUE(*ran);
      *released_on = std::this_thread::get_id();
    }
  };
  std::thread::id released_on;
  bool ran = false;
  std::thread([&] {
    shell::gtk::post(
        [owner = std::make_unique<Owner>(&released_on, &ran), &ran] { ran = owner != nullptr; });
  }).join();
  // A default id means the destructor has not run: the posting thread neither ran nor freed the
  // work.
  EXPECT_EQ(released_on, std::thread::id());
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_EQ(released_on, main_thread);
}

}  // namespace
