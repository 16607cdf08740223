// File-system steps of the theme library, each failing with the step's code and the system text.
#pragma once

#include <time.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "error/result.h"
#include "platform/io.h"

namespace services::theme_store {

namespace fs = std::filesystem;

// A file-system failure as a CommandError with `code` and the error's own text (an operating
// system error with its number).
error::CommandError io_error(std::string_view code, const std::error_code& failure);
error::CommandError io_error(std::string_view code, int errno_value);

// A path as text; byte sequences that are not UTF-8 become U+FFFD.
std::string path_text(const fs::path& path);

// Refuses a symbolic link (READ_THEME_PATH_FAILED when the path cannot be examined at all).
error::Result<error::Unit> reject_symlink(const fs::path& path);
// The guard with `path` resolved against `dir_fd`; `shown` is the path its message names.
error::Result<error::Unit> reject_symlink_at(int dir_fd, const fs::path& path,
                                             const fs::path& shown);

// Follows links; any failure counts as absent.
bool path_exists(const fs::path& path);

// Creates `dir` with all missing parents (mode 0777 less the umask); existing is no error.
error::Result<error::Unit> make_directories(const fs::path& dir, std::string_view code);

// Creates `dir` alone; it must not exist yet.
error::Result<error::Unit> make_directory(const fs::path& dir, std::string_view code);

// Writes the whole file (created or truncated, 0666 less the umask) and flushes it to disk.
error::Result<error::Unit> write_file(const fs::path& file, std::span<const std::uint8_t> bytes,
                                      std::string_view code);
error::Result<error::Unit> write_file(const fs::path& file, std::string_view text,
                                      std::string_view code);

using platform::FinalLink;

// Reads a stored file whole through the one reader of stored files (platform/io.h): only a
// regular file of at most `max_bytes`, never blocking; any failure as `code` with its text, and
// `refused` (when given) set when the file was there but no file of its kind (too large, not
// regular). `file` is resolved against the open directory `dir_fd` (or AT_FDCWD). With
// FinalLink::Refuse a path that has become a symbolic link since its guard fails to open (ELOOP)
// instead of being followed out of the library.
error::Result<std::string> read_text_file_at(int dir_fd, const fs::path& file,
                                             std::size_t max_bytes, std::string_view code,
                                             FinalLink link = FinalLink::Refuse,
                                             bool* refused = nullptr);

// Flushes a directory's entries to disk; failures are ignored (some file systems refuse).
void sync_directory(const fs::path& dir);

// Removes a tree, ignoring the outcome.
void remove_tree_quietly(const fs::path& path);

// Modification time in milliseconds since the Unix epoch; 0 when it cannot be had or lies
// before the epoch.
std::uint64_t modified_millis(const fs::path& path, std::error_code& failure);
std::uint64_t modified_millis(const struct ::timespec& mtime);

}  // namespace services::theme_store
