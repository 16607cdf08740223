// What the build compiles into the application: the shell configuration, the page's files
// (Brotli-compressed), the script bridge and the window icon.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace shell::embedded {

struct PageFile {
  std::string_view path;  // "/index.html", "/assets/index-<hash>.js", ...
  std::string_view mime;
  std::span<const unsigned char> brotli;
  std::size_t size;  // decompressed
  // "sha256-<Base64>" of the decompressed bytes for scripts, empty for other files.
  std::string_view script_digest;
};

std::span<const PageFile> page_files();
std::string_view config_json();
std::string_view bridge_script();
// The 32 by 32 window icon as raw RGBA, row by row.
std::span<const unsigned char> window_icon_rgba();

}  // namespace shell::embedded
