// The shell context: the configuration as built in, the policy sent with the page, the embedded
// page files.
#include "shell/context.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <array>

#include "build_config.h"

namespace {

// Hashes the bytes with SHA-256 through OpenSSL's one-shot EVP_Digest, then Base64-encodes the
// digest, the form a CSP hash source takes after 'sha256-'. The 32-byte digest encodes to 44
// characters, one '=' pad among them. EVP_EncodeBlock also writes a closing NUL, so the 64-byte
// buffer has room for 45 bytes. The returned string takes exactly n bytes and leaves that NUL out.
std::string sha256_base64(const std::string& bytes) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr);
  std::array<unsigned char, 64> out{};
  const int n = EVP_EncodeBlock(out.data(), digest.data(), static_cast<int>(length));
  return std::string(reinterpret_cast<const char*>(out.data()), static_cast<std::size_t>(n));
}

// The product name and version are checked twice: against literals, and against the build's own
// constants, so a change to either side alone fails.
TEST(ShellContext, HoldsTheConfiguredWindowAndGrant) {
  const auto context = shell::build_context().value();
  const auto& c = context.config;
  EXPECT_EQ(c.product_name, "Kestro Theme");
  EXPECT_EQ(c.version, "0.2.4");
  // The build's own copies of these values must not drift from the shell configuration.
  EXPECT_EQ(c.product_name, build_config::kProductName);
  EXPECT_EQ(c.version, build_config::kVersion);
  EXPECT_EQ(c.identifier, build_config::kAppIdentifier);
  EXPECT_EQ(c.window.label, "main");
  EXPECT_EQ(c.window.title, "Kestro Theme");
  // The sizes are compared as pairs so that a failure prints width and height together.
  EXPECT_EQ(std::make_pair(c.window.width, c.window.height), std::make_pair(1280, 820));
  EXPECT_EQ(std::make_pair(c.window.min_width, c.window.min_height), std::make_pair(1040, 700));
  EXPECT_EQ(c.url_schemes, std::vector<std::string>{"veruriruraz"});
  ASSERT_EQ(c.grants.size(), 1U);
  EXPECT_EQ(c.grants[0].permissions,
            (std::vector<std::string>{"core:default", "url-scheme:allow-launch-urls",
                                      "opener:allow-open-url"}));
  // 32 × 32 pixels at four bytes each (RGBA) give 4096 bytes. Another icon size or pixel format
  // changes the count.
  EXPECT_EQ(context.icon_rgba.size(), 32U * 32U * 4U);
}

// The index's policy must be the configured policy followed by one script-src whose hash is taken
// over the script's decompressed text, not the stored bytes.
TEST(ShellContext, ThePolicyOfThePageAddsTheScriptDigest) {
  const auto context = shell::build_context().value();
  const std::string configured = shell::csp_text(context.config);
  EXPECT_EQ(configured,
            "default-src 'self'; "
            "connect-src ipc: http://ipc.localhost https://images.kestrotheme.site "
            "https://picsum.photos https://fastly.picsum.photos; "
            "img-src 'self' asset: http://asset.localhost data: blob: "
            "https://images.kestrotheme.site https://picsum.photos https://fastly.picsum.photos; "
            "style-src 'self' 'unsafe-inline'");
  std::string script;
  // If several files end in .js, the last one wins. The test therefore relies on the page having
  // one script.
  for (const auto& file : context.files) {
    if (file.path.ends_with(".js")) script = shell::decompress(file).value();
  }
  // An empty script means no .js file was found, and then the expected policy below would check
  // nothing.
  ASSERT_FALSE(script.empty());
  EXPECT_EQ(context.index_csp,
            configured + "; script-src 'self' 'sha256-" + sha256_base64(script) + "'");
}

// Every embedded file must be the index or sit under /assets/index-. Decompressing each one must
// give exactly its recorded size. A path that is not embedded yields nullptr rather than an error.
TEST(ShellContext, EmbedsTheThreePageFiles) {
  const auto context = shell::build_context().value();
  ASSERT_EQ(context.files.size(), 3U);
  const auto* index = shell::find_page_file(context.files, "/index.html");
  ASSERT_NE(index, nullptr);
  const std::string html = shell::decompress(*index).value();
  EXPECT_NE(html.find("<html lang=\"zh-CN\">"), std::string::npos);
  EXPECT_NE(html.find("<div id=\"root\"></div>"), std::string::npos);
  for (const auto& file : context.files) {
    EXPECT_TRUE(file.path == "/index.html" || file.path.starts_with("/assets/index-")) << file.path;
    EXPECT_EQ(shell::decompress(file).value().size(), file.size);
  }
  EXPECT_EQ(shell::find_page_file(context.files, "/assets/other.js"), nullptr);
}

// page_resource takes both the URI and its path. Both "/" and an empty path resolve to
// /index.html, and only the index comes with the policy; an asset is served bare.
TEST(ShellContext, ThePageSchemeServesOnlyTheOwnPagesFilesAndThePolicyWithTheIndex) {
  const auto context = shell::build_context().value();
  std::string asset;
  for (const auto& file : context.files) {
    if (file.path.starts_with("/assets/")) asset = file.path;
  }
  struct Case {
    std::string uri, path, file;
    bool with_policy;
  };
  const Case served[] = {
      {"kestro://localhost/", "/", "/index.html", true},
      {"kestro://localhost/", "", "/index.html", true},
      {"kestro://localhost/index.html", "/index.html", "/index.html", true},
      {"kestro://localhost" + asset, asset, asset, false},
  };
  for (const auto& c : served) {
    const auto resource = shell::page_resource(context, c.uri, c.path);
    ASSERT_TRUE(resource.has_value()) << c.uri;
    EXPECT_EQ(resource->file->path, c.file) << c.uri;
    EXPECT_EQ(resource->with_policy, c.with_policy) << c.uri;
  }
  // Another host, or an explicit port, is refused the same way as a missing file: the message
  // names the file the path resolves to.
  const std::pair<std::string, std::string> refused[] = {
      {"kestro://elsewhere/index.html", "no page file /index.html"},
      {"kestro://localhost:8080/", "no page file /index.html"},
      {"kestro://localhost/missing.js", "no page file /missing.js"},
  };
  for (const auto& [uri, message] : refused) {
    const auto path = uri.substr(uri.find('/', std::string("kestro://").size()));
    const auto resource = shell::page_resource(context, uri, path);
    ASSERT_FALSE(resource.has_value()) << uri;
    EXPECT_EQ(resource.error(), message);
  }
}

// Both an unbalanced brace and an object holding only productName must fail to parse.
TEST(ShellConfig, MalformedConfigurationIsAnError) {
  EXPECT_FALSE(shell::parse_config("{").has_value());
  EXPECT_FALSE(shell::parse_config(R"({"productName":"Kestro Theme"})").has_value());
}

}  // namespace
