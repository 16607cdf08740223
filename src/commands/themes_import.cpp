/*
 * Installs a theme from a URL in two downloads. First the manifest is fetched under
 * kManifestByteLimit, checked as UTF-8, parsed and validated, and matched to the expected id. Only
 * after that is its artwork fetched under kArtworkByteLimit, checked against the manifest, and
 * stored by a blocking job in the theme's writer turn. Each step hands its result to the next
 * through a Done callback, and a failure at any step goes straight to the caller's done with no
 * later step run. The _with variants take the Download as a parameter, and the plain variants pass
 * the network one built from the context.
 */
#include "commands/themes.h"
#include "commands/turns.h"
#include "commands/utf8_check.h"
#include "domain/artwork_bytes.h"
#include "domain/manifest_json.h"
#include "error/codes.h"
#include "services/download.h"
#include "services/theme_store.h"

namespace commands::themes {

using domain::manifest::ThemeManifest;
using Installed = services::theme_store::InstalledTheme;

// The encoding is checked before parsing, so bytes that are not UTF-8 fail with
// INVALID_MANIFEST_ENCODING and the position of their first fault.
error::Result<ThemeManifest> manifest_from_download(std::span<const std::uint8_t> body,
                                                    std::string_view expected_theme_id) {
  if (auto fault = utf8_fault(body)) {
    return error::fail(error::code::INVALID_MANIFEST_ENCODING, std::move(*fault));
  }
  auto manifest = ThemeManifest::parse_and_validate(
      std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
  // A parse or validation failure is returned as it stands, with its own code.
  if (!manifest) return manifest;
  // The comparison is exact. A link expecting "aurora" refuses a manifest whose id is "aurora-2",
  // even though that manifest is valid in itself.
  if (manifest->id != expected_theme_id) {
    return error::fail(error::code::THEME_ID_MISMATCH,
                       "Deep-link theme ID does not match the downloaded manifest.");
  }
  return manifest;
}

// The lambda captures the addresses of the context's runtime and network, so both must outlive
// every call of the returned Download.
Download network_download(const Context& context) {
  return [runtime = &context.runtime, network = &context.network](
             std::string url, std::uint64_t limit, Done<std::vector<std::uint8_t>> done) {
    services::download::fetch_limited(*runtime, *network, std::move(url), limit, std::move(done));
  };
}

void fetch_theme_manifest(const Context& context, std::string source_url,
                          std::string expected_theme_id, Done<ThemeManifest> done) {
  fetch_theme_manifest_with(network_download(context), std::move(source_url),
                            std::move(expected_theme_id), std::move(done));
}

void install_remote_theme(const Context& context, std::string source_url,
                          std::string expected_theme_id, Done<Installed> done) {
  install_remote_theme_with(context, network_download(context), std::move(source_url),
                            std::move(expected_theme_id), std::move(done));
}

void fetch_theme_manifest_with(const Download& download, std::string source_url,
                               std::string expected_theme_id, Done<ThemeManifest> done) {
  // The callback owns the expected id and done because it may run after this function has
  // returned.
  download(std::move(source_url), kManifestByteLimit,
           [expected = std::move(expected_theme_id),
            done = std::move(done)](error::Result<std::vector<std::uint8_t>> body) mutable {
             if (!body) {
               // The download's own error is passed on unchanged.
               done(error::fail(std::move(body).error()));
               return;
             }
             done(manifest_from_download(*body, expected));
           });
}

namespace {

// The artwork has arrived: checked here on the worker, then stored by a blocking job.
void install_downloaded(const Context& context, ThemeManifest manifest,
                        std::vector<std::uint8_t> artwork, Done<Installed> done) {
  // The artwork is checked before the directory is resolved, so artwork that does not match its
  // manifest never reaches the store.
  if (auto checked = domain::manifest::validate_artwork_bytes(artwork, manifest.artwork);
      !checked) {
    done(error::fail(checked.error()));
    return;
  }
  auto dir = app_data_dir(context);
  if (!dir) {
    done(error::fail(dir.error()));
    return;
  }
  // The turn is taken from manifest.id before the manifest is moved into the job's lambda, because
  // the order in which the call's arguments are evaluated is unspecified.
  std::string turn = writer_turn(manifest.id);
  run_blocking<Installed>(
      context, error::code::INSTALL_TASK_FAILED,
      [dir = std::move(*dir), manifest = std::move(manifest), bytes = std::move(artwork),
       wait = writer_wait(context)]() -> error::Result<Installed> {
        return services::theme_store::install_verified_theme(dir, manifest, bytes, wait);
      },
      std::move(done), std::move(turn));
}

// The manifest has passed: its artwork is downloaded next.
void download_artwork(const Context& context, const Download& download, ThemeManifest manifest,
                      Done<Installed> done) {
  // The URL is copied out before the manifest is moved into the callback, because the order of
  // argument evaluation is unspecified.
  std::string url = manifest.artwork.url;
  download(std::move(url), kArtworkByteLimit,
           [context, manifest = std::move(manifest),
            done = std::move(done)](error::Result<std::vector<std::uint8_t>> artwork) mutable {
             if (!artwork) {
               done(error::fail(artwork.error()));
               return;
             }
             install_downloaded(context, std::move(manifest), std::move(*artwork), std::move(done));
           });
}

}  // namespace

void install_remote_theme_with(const Context& context, const Download& download,
                               std::string source_url, std::string expected_theme_id,
                               Done<Installed> done) {
  fetch_theme_manifest_with(
      download, std::move(source_url), std::move(expected_theme_id),
      [context, download, done = std::move(done)](error::Result<ThemeManifest> manifest) mutable {
        if (manifest) {
          download_artwork(context, download, std::move(*manifest), std::move(done));
        } else {
          done(error::fail(manifest.error()));
        }
      });
}

}  // namespace commands::themes
