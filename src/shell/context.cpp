/*
 * Builds the read-only shell context from the embedded data and serves the page's files out of it.
 * build_context parses the configuration, checks that the window's page and a script digest exist,
 * and derives the page's policy. find_page_file and page_resource look files up by exact path, and
 * decompress expands one file's Brotli bytes to its recorded size.
 */
#include "shell/context.h"

#include <brotli/decode.h>

#include "build_config.h"
#include "shell/page_origin.h"

namespace shell {

error::Expected<ShellContext, std::string> build_context() {
  auto config = parse_config(embedded::config_json());
  if (!config) return error::unexpected(std::move(config).error());
  config->identifier = build_config::kAppIdentifier;
  ShellContext context{std::move(*config),
                       embedded::page_files(),
                       {},
                       std::string(embedded::bridge_script()),
                       embedded::window_icon_rgba()};
  // The window URL is relative, so "index.html" is looked up as "/index.html"; a page without it
  // fails before any window opens.
  const auto* index = find_page_file(context.files, "/" + context.config.window.url);
  if (index == nullptr) {
    return error::unexpected("the page has no " + context.config.window.url);
  }
  std::string_view digest;
  // When several files carry a digest, the last in file order is the one that goes into the
  // policy.
  for (const auto& file : context.files) {
    if (!file.script_digest.empty()) digest = file.script_digest;
  }
  if (digest.empty()) return error::unexpected(std::string("the page has no script"));
  context.index_csp = csp_text(context.config, digest);
  return context;
}

const embedded::PageFile* find_page_file(std::span<const embedded::PageFile> files,
                                         std::string_view path) {
  for (const auto& file : files) {
    if (file.path == path) return &file;
  }
  return nullptr;
}

error::Expected<std::string, std::string> decompress(const embedded::PageFile& file) {
  // The buffer has exactly the recorded size. Output that would not fit makes the call fail, and
  // output that ends short leaves size below file.size, so either case is an error.
  std::string out(file.size, '\0');
  std::size_t size = out.size();
  const auto result = BrotliDecoderDecompress(file.brotli.size(), file.brotli.data(), &size,
                                              reinterpret_cast<std::uint8_t*>(out.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || size != file.size) {
    return error::unexpected("cannot decompress " + std::string(file.path));
  }
  return out;
}

error::Expected<PageResource, std::string> page_resource(const ShellContext& context,
                                                         std::string_view uri,
                                                         std::string_view path) {
  const std::string page = "/" + context.config.window.url;
  // "/" and "" both resolve to the window's page; with url "index.html", "/assets/a.js" stays as
  // it is and is served without the policy.
  const std::string resolved = path == "/" || path.empty() ? page : std::string(path);
  const embedded::PageFile* file =
      is_own_page(uri) ? find_page_file(context.files, resolved) : nullptr;
  if (file == nullptr) return error::unexpected("no page file " + resolved);
  return PageResource{file, resolved == page};
}

}  // namespace shell
