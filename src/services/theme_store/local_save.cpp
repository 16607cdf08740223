/*
 * Saves a locally made theme into the library. The draft and image are checked first, then an id
 * is taken from the draft or generated. Under that id's writer lock, any cut commit is put back
 * and the stored revision is read and advanced. The artwork, a manifest and a local document are
 * then staged and committed as one step. The lock is taken before the cleanup and the revision
 * read, so two saves of one id cannot both build on the same revision.
 */
#include <fcntl.h>

#include <array>
#include <string>

#include "domain/json_failure.h"
#include "domain/library_layout.h"
#include "domain/local_theme_json.h"
#include "domain/manifest_json.h"
#include "error/codes.h"
#include "json/json.h"
#include "security/image_policy.h"
#include "services/theme_store.h"
#include "services/theme_store/commit.h"
#include "services/theme_store/library_dir.h"
#include "services/theme_store/random_id.h"
#include "services/theme_store/theme_dir.h"
#include "services/theme_store/working_folders.h"
#include "services/theme_store/writer_lock.h"

namespace services::theme_store {

namespace layout = domain::library_layout;

namespace {

using domain::local_theme::LocalThemeDocument;
using domain::local_theme::LocalThemeDraft;
using domain::manifest::ThemeManifest;

// Never fetched: the reserved top-level domain guarantees that no such host exists.
constexpr std::string_view kPlaceholderArtworkHost = "local-theme.invalid";

ThemeManifest local_manifest(const LocalThemeDraft& draft, const std::string& id,
                             const security::image_policy::InspectedImage& image,
                             std::uint64_t size, const std::string& file_name) {
  namespace m = domain::manifest;
  ThemeManifest manifest;
  manifest.schemaVersion = 1;
  manifest.id = id;
  manifest.name = draft.name;
  manifest.author = {.name = "本地用户", .url = std::nullopt};
  manifest.license = {
      .name = "Private local theme", .redistributionAllowed = true, .url = std::nullopt};
  // Size, type, dimensions and hash all come from the image that is being staged, so the manifest
  // describes exactly the bytes written beside it.
  manifest.artwork = {
      .url = "https://" + std::string(kPlaceholderArtworkHost) + "/" + id + "/" + file_name,
      .mime = image.mime,
      .bytes = size,
      .width = image.width,
      .height = image.height,
      .sha256 = image.sha256,
  };
  manifest.appearance = domain::local_theme::to_manifest(draft.palette.appearance);
  manifest.visualPreset = m::VisualPreset::ImmersiveGallery;
  manifest.art = {
      .focusX = draft.focusX,
      .focusY = draft.focusY,
      .portraitFocusX = draft.portraitFocusX,
      .portraitFocusY = draft.portraitFocusY,
      .safeArea = domain::local_theme::to_manifest(draft.safeArea),
      .taskMode = m::TaskMode::Ambient,
  };
  manifest.compatibility = {
      .platforms = {m::Platform::Macos, m::Platform::Windows},
      .minDesktopVersion = "0.2.4",
      .engineRevision = "f7bf17e",
  };
  return manifest;
}

// The revision stored in the theme directory of a local theme; none for a new theme.
error::Result<std::optional<std::uint32_t>> stored_revision(const std::filesystem::path& theme_dir,
                                                            const std::string& id) {
  // A missing directory means the id is new, so the result holds no revision and the next revision
  // starts fresh.
  if (!io::path_exists(theme_dir)) return std::optional<std::uint32_t>();
  // The directory is guarded before any path inside it is built or read.
  if (auto guarded = reject_symlink(theme_dir); !guarded) return error::fail(guarded.error());
  const auto file = theme_dir / layout::kLocalDocumentFileName;
  // A directory with no local document holds a downloaded theme, which this path refuses to
  // overwrite.
  if (!io::path_exists(file)) {
    return error::fail(error::code::LOCAL_THEME_EDIT_FORBIDDEN,
                       "Only locally created themes can be edited.");
  }
  if (auto guarded = reject_symlink(file); !guarded) return error::fail(guarded.error());
  // FinalLink::Refuse: a file that has become a link since its guard fails to open (ELOOP) rather
  // than being followed out of the library.
  auto text =
      read_stored_text(AT_FDCWD, file, domain::local_theme::kMaxStoredDocumentBytes,
                       error::code::READ_LOCAL_THEME_FAILED, FinalLink::Refuse, Wording::Library);
  if (!text) return error::fail(std::move(text).error().reported);
  auto document = json::from_text<LocalThemeDocument>(*text);
  if (!document) return error::fail(domain::json_failure(document.error()));
  // Both id and source must match the directory. A document carried into another id's directory,
  // or one not marked local, is refused.
  if (document->id != id || document->source != domain::local_theme::kLocalSource) {
    return error::fail(error::code::LOCAL_THEME_ID_MISMATCH,
                       "Stored local theme does not match its directory.");
  }
  // The parsed document is used only for its revision.
  return std::optional<std::uint32_t>(document->revision);
}

}  // namespace

// Every check that needs no disk access runs before the library is opened, so a rejected draft or
// image leaves the library untouched.
error::Result<SavedLocalTheme> save_local_theme(const std::filesystem::path& app_data_dir,
                                                const LocalThemeDraft& draft,
                                                std::span<const std::uint8_t> image,
                                                WriterWait lock_wait) {
  if (auto valid = draft.validate(); !valid) return error::fail(std::move(valid).error());
  auto inspected = security::image_policy::inspect_image_bytes(image);
  if (!inspected) return error::fail(std::move(inspected).error());
  // A new id is the local prefix plus the first 12 of the 32 random hex digits. Those digits come
  // from the first six UUID bytes, all of which are random.
  const std::string id =
      draft.id ? *draft.id
               : std::string(domain::local_theme::kLocalIdPrefix) + random_hex32().substr(0, 12);
  // Both a caller-supplied id and a generated one pass the id rule, because the id becomes a
  // directory name under the library.
  if (auto valid = domain::manifest::validate_theme_id(id); !valid) {
    return error::fail(std::move(valid).error());
  }

  auto library = open_library_for_writing(app_data_dir);
  if (!library) return error::fail(std::move(library).error());
  // Held from reading the stored revision until the new one stands, so that every save builds
  // on the one before it and no reported revision is overwritten unseen.
  auto lock = ThemeWriterLock::acquire(library->path, id, error::code::CREATE_THEME_STAGING_FAILED,
                                       lock_wait);
  if (!lock) return error::fail(std::move(lock).error());
  // Before the stored revision is read: a commit of this id cut between its renames is put back.
  remove_abandoned_working_folders(*library, id);

  auto previous = stored_revision(library->path / id, id);
  if (!previous) return error::fail(std::move(previous).error());
  // next_revision receives no revision for a new theme, or the stored one when the theme is being
  // edited.
  const std::uint32_t revision = domain::local_theme::next_revision(*previous);

  // One name, derived from the inspected extension and not from the draft, is used in the manifest
  // URL, the document, the staged file and the returned path.
  const std::string file_name = layout::artwork_file_name(inspected->extension);
  const ThemeManifest manifest = local_manifest(draft, id, *inspected, image.size(), file_name);
  // The finished manifest is validated before staging, so an invalid one never reaches disk.
  if (auto valid = manifest.validate(); !valid) return error::fail(std::move(valid).error());
  const LocalThemeDocument document =
      domain::local_theme::document_from_draft(draft, id, revision,
                                               {.fileName = file_name,
                                                .mime = manifest.artwork.mime,
                                                .bytes = manifest.artwork.bytes,
                                                .width = manifest.artwork.width,
                                                .height = manifest.artwork.height,
                                                .sha256 = manifest.artwork.sha256});

  const auto dirs = working_directories(id, WorkingKind::Save);
  const std::string manifest_text = json::to_pretty(manifest);
  const std::string document_text = json::to_pretty(document);
  // Each staged file carries its own error code, so a failed write reports which of the three
  // failed.
  const std::array files = {
      StagedFile{file_name,
                 {reinterpret_cast<const char*>(image.data()), image.size()},
                 error::code::WRITE_THEME_ARTWORK_FAILED},
      StagedFile{layout::kManifestFileName, manifest_text,
                 error::code::WRITE_THEME_MANIFEST_FAILED},
      StagedFile{layout::kLocalDocumentFileName, document_text,
                 error::code::WRITE_LOCAL_THEME_FAILED},
  };
  // The files are written to the save's working folders and committed. Any failure is returned
  // unchanged with no revision reported.
  if (auto committed = stage_and_commit(*library, dirs, files, GuardTheme::No); !committed) {
    return error::fail(std::move(committed).error());
  }
  // The returned paths point at the committed location inside the library, not at the working
  // folders.
  return SavedLocalTheme{
      .id = id,
      .revision = revision,
      .manifestPath = io::path_text(library->path / id / layout::kManifestFileName),
      .artworkPath = io::path_text(library->path / id / file_name),
  };
}

}  // namespace services::theme_store
