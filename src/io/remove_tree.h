// The one remover of trees on the native side, for trees that the application made and something
// else may have planted things in: a symbolic link goes as itself and is never followed, a file
// system mounted inside stays untouched, and no depth exhausts the descriptors or the stack.
#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

namespace io {

// Removes everything inside the open directory `dir`. A directory below is entered only by its
// name from its open parent, as io::open_dir_nofollow() opens it (no link followed, no other mount
// entered, also where the kernel refuses openat2): a mount point is left as it is (it could not be
// removed anyway), and so are the directories above it. Only the listings of the deepest few
// levels stay open: the walk climbs back through "..", and goes on only where that leads to the
// very directory (device and inode) that it left. What cannot be removed is left and the rest is
// still tried; the first failure is returned.
std::error_code remove_contents(int dir);

// Removes `name`, a single name, of the open directory `at` with all it holds, as above: anything
// but a directory, a link above all, as itself; a directory on the mount of `at` with its
// contents. A name already gone is no failure; EINVAL for a name that holds a "/" (a link in its
// earlier parts would be followed), is empty, "." or "..".
std::error_code remove_tree_at(int at, std::string_view name);

// The same for a path, a link above its last name followed.
std::error_code remove_tree(const std::filesystem::path& path);

}  // namespace io
