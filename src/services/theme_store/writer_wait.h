// How a writer of a theme (an install or a local save) waits for another writer of its id.
#pragma once

#include <chrono>

namespace services::theme_store {

// A healthy writer holds its id's lock only while it writes and flushes one theme (at most
// 16 MiB of artwork and two small files) and moves it into place: well under a second, a few on
// a slow disk. A lock kept this long by one holder belongs to a writer that has stopped (a
// process suspended or hung while it holds the lock); waiting on would stall the save without a
// limit, so the writer gives up and says so while the user still waits for the answer.
inline constexpr std::chrono::seconds kWriterLockWait{5};

struct WriterWait {
  // When the writer was asked for. A caller that queues writers passes the moment of the call:
  // a holder that keeps the lock from then on, across the writer's time in the queue, counts as
  // stopped just as it does for a writer that waits at the lock.
  std::chrono::steady_clock::time_point asked = std::chrono::steady_clock::now();
  // How long one holder may keep the lock before the writer gives up on it. However long the
  // lock keeps changing hands, the writer waits on for its turn.
  std::chrono::steady_clock::duration bound = kWriterLockWait;
};

}  // namespace services::theme_store
