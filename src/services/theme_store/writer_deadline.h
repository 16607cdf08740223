// How long a writer of a theme (an install or a local save) waits for another writer of its id.
#pragma once

#include <chrono>

namespace services::theme_store {

// A healthy writer holds its id's lock only while it writes and flushes one theme (at most
// 16 MiB of artwork and two small files) and moves it into place: well under a second, a few on
// a slow disk. A lock still held after this long belongs to a writer that has stopped (a process
// suspended or hung while it holds the lock); waiting on would stall the save without a limit,
// so the writer gives up and says so while the user still waits for the answer.
inline constexpr std::chrono::seconds kWriterLockWait{5};

// The moment a writer gives up waiting for its id's lock; it tries at least once, however late.
using WriterDeadline = std::chrono::steady_clock::time_point;

// The deadline of a writer that begins to wait now. A caller that queues writers reckons it from
// the moment the writer was asked for, so that the wait in the queue counts too.
inline WriterDeadline writer_deadline() {
  return std::chrono::steady_clock::now() + kWriterLockWait;
}

}  // namespace services::theme_store
