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

// What the page's scheme serves for a request of `uri` with `path` ("/" and "" name the window's
// page): the file, and whether the page's content security policy goes with it, which it does
// for the window's page only. Only addresses of the application's own page are served; anything
// else is the text of a missing file.
struct PageResource {
  const embedded::PageFile* file = nullptr;
  bool with_policy = false;
};
error::Expected<PageResource, std::string> page_resource(const ShellContext& context,
                                                         std::string_view uri,
                                                         std::string_view path);

}  // namespace shell
