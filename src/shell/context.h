// The shell context: the configuration, the embedded page files and the window icon, built once at
// start-up and read-only afterwards.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "error/expected.h"
#include "shell/config.h"
#include "shell/embedded.h"

namespace shell {

struct ShellContext {
  Config config;
  std::span<const embedded::PageFile> files;
  std::string index_csp;  // the policy sent with "/index.html"
  std::string bridge_script;
  std::span<const unsigned char> icon_rgba;  // 32 by 32
};

error::Expected<ShellContext, std::string> build_context();

const embedded::PageFile* find_page_file(std::span<const embedded::PageFile> files,
                                         std::string_view path);

error::Expected<std::string, std::string> decompress(const embedded::PageFile& file);

}  // namespace shell
