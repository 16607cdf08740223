// One writer at a time per theme id, across the threads of this process and across processes.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>

#include "error/result.h"
#include "io/fd.h"
#include "services/theme_store/writer_wait.h"

namespace services::theme_store {

// Holds the advisory lock of one theme id until destroyed. Every install and local save of the id
// takes it before it reads anything of the stored theme and keeps it through the commit, so each
// writer builds on what the one before it left in place. The kernel drops the lock when its
// holder dies, so a killed writer never blocks the next one.
class ThemeWriterLock {
 public:
  ThemeWriterLock(ThemeWriterLock&&) noexcept = default;
  ThemeWriterLock& operator=(ThemeWriterLock&&) = delete;
  ~ThemeWriterLock();

  // Waits until no other writer of `id` holds the lock, for as long as the lock keeps changing
  // hands; gives up with `code` and "Another save of this theme is still in progress." once one
  // holder has kept it for the bound of `wait` (counted from `wait.asked` at the earliest). The
  // lock file "." + id + ".lock" lies in `library` beside the theme and stays there for good:
  // removing it could let a writer that waits on the removed file and one that creates a new
  // file both go ahead. It records when its holder took it, unless it is no regular file with a
  // single link (writer_lock.cpp). Its other failures carry `code` too.
  static error::Result<ThemeWriterLock> acquire(const std::filesystem::path& library,
                                                std::string_view id, std::string_view code,
                                                WriterWait wait);

  // The lock of `id` when no other writer holds it, taken without waiting; none when one does or
  // the lock file cannot be opened. It records its moment as every holder does.
  static std::optional<ThemeWriterLock> try_acquire(const std::filesystem::path& library,
                                                    std::string_view id);

 private:
  explicit ThemeWriterLock(io::Fd fd) : fd_(std::move(fd)) {}
  // Unlocked, then closed (which alone would release the lock too).
  io::Fd fd_;
};

}  // namespace services::theme_store
