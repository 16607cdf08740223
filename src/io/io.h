// The reading and writing toolkit of the native side, shared by the engine bridge and the theme
// library: the one reader of stored files, whole-file writes that reach the disk, directories, the
// symbolic-link test and paths as text. Private directories, none left behind for long, the
// directories of the application's own and the one tree remover have headers of their own
// (io/private_dir.h, io/dir.h, io/remove_tree.h).
// Failures are the system's own error codes; each caller words them (io/io_error.h) with its own
// code.
#pragma once

#include <time.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <vector>

#include "error/expected.h"
#include "io/fd.h"

namespace io {

// Why a stored file was refused without its content being taken.
enum class StoredFileFault {
  TooLarge = 1,  // more bytes than a valid file of its kind can have
  NotRegular,    // a FIFO, a device or a socket (a directory fails with EISDIR)
};
std::error_code make_error_code(StoredFileFault fault);
// True for either fault: the file is there but is no file of its kind at all.
bool is_stored_file_fault(const std::error_code& failure);

enum class FinalLink { Follow, Refuse };

// Reads a stored file whole: only a regular file, and only up to `max_bytes`. The open never
// blocks (a FIFO or a device cannot hold the thread), a file whose measured size, or whose content
// while it is read, exceeds the bound fails with StoredFileFault::TooLarge after at most
// `max_bytes` + 1 bytes, so memory stays within the bound whatever was planted. With
// FinalLink::Refuse a final symbolic link fails to open (ELOOP). `path` is resolved against the
// open directory `dir_fd` (AT_FDCWD: the working directory), so that several files can be read
// from one directory even while its name is moved.
template <class Buffer>
error::Expected<Buffer, std::error_code> read_stored_file_at(int dir_fd,
                                                             const std::filesystem::path& path,
                                                             std::size_t max_bytes, FinalLink link);
extern template error::Expected<std::string, std::error_code> read_stored_file_at<std::string>(
    int, const std::filesystem::path&, std::size_t, FinalLink);
extern template error::Expected<std::vector<std::uint8_t>, std::error_code>
read_stored_file_at<std::vector<std::uint8_t>>(int, const std::filesystem::path&, std::size_t,
                                               FinalLink);

// The same for a plain path, as text.
error::Expected<std::string, std::error_code> read_stored_file(const std::filesystem::path& path,
                                                               std::size_t max_bytes,
                                                               FinalLink link = FinalLink::Follow);

// Writes all of `bytes` to the open file, going on after interruptions; the failure otherwise.
std::error_code write_all(int fd, std::string_view bytes);

// Writes the whole file `name` of the open directory `dir` (created or truncated, 0666 less the
// umask; a link in its place is not followed), flushes it to disk and closes it, each step's
// failure reported.
std::error_code write_file_flushed_at(int dir, const std::filesystem::path& name,
                                      std::string_view bytes);

// Creates `dir` with all missing parents (mode 0777 less the umask); existing is no error.
std::error_code make_directories(const std::filesystem::path& dir);

// Flushes the entries of the open directory `dir` (not opened O_PATH) to disk; failures are
// ignored (some file systems refuse).
void sync_directory(int dir);

// True while `name` (resolved against `at`, a final link followed only with FinalLink::Follow)
// still names the file open as `fd`: one moved away or removed since it was opened does not.
bool still_names(int fd, int at, const std::filesystem::path& name, FinalLink link);

// Follows links; any failure counts as absent.
bool path_exists(const std::filesystem::path& path);

// True when the path is a regular file, following symbolic links; an unreadable path is not.
bool regular_file_exists(const std::filesystem::path& path);

// Whether `path` (resolved against `dir_fd`) is itself a symbolic link, looked at without
// following it; the failure when it cannot be looked at (a missing path is ENOENT).
error::Expected<bool, std::error_code> is_symlink_at(int dir_fd, const std::filesystem::path& path);

// The calling thread's errno as an error code, right after the failed call.
std::error_code last_error();

// True for the errno of a system call that the kernel does not have (ENOSYS) or that a sandbox
// whose profile is older than the call answers with EPERM: the caller then takes an older way.
bool refused_call(int errno_value);

// Modification time in milliseconds since the Unix epoch; 0 when it lies before the epoch.
std::uint64_t modified_millis(const struct ::timespec& mtime);

// A path as UTF-8 text for messages, invalid bytes shown as U+FFFD.
std::string path_text(const std::filesystem::path& path);

}  // namespace io

template <>
struct std::is_error_code_enum<io::StoredFileFault> : std::true_type {};
