/*
 * Rewrites the engine's active-theme JSON document from a local theme. active_theme_patch maps the
 * theme's palette, texts and focus point into an ActiveThemePatch. patch_active_theme sets those
 * members in the parsed document and keeps every other member. active_theme_text serialises the
 * result. write_active_theme_at runs these in order: it reads the document with a size bound, then
 * parses, patches and serialises it, then writes the text to a fresh temporary file beside the
 * original and renames it over the original. A failure before the rename leaves the original
 * untouched, and TempFile removes the partial file.
 */
#include "platform/macos/active_theme.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <string_view>
#include <system_error>
#include <vector>

#include "domain/local_theme.h"
#include "error/codes.h"
#include "io/io.h"
#include "io/io_error.h"
#include "json/json.h"
#include "platform/paths.h"

namespace platform::macos {
namespace {

// Given with ACTIVE_THEME_UNAVAILABLE both when lstat sees a non-regular entry and when the
// bounded read meets one, so both cases report one message.
constexpr std::string_view kNotRegular = "The staged theme document is not a regular file.";
constexpr std::string_view kRootNotObject = "The staged theme document is not a JSON object.";
constexpr std::string_view kArtNotObject =
    "The member \"art\" of the staged theme document is not a JSON object.";

// The engine writes colours, a few short texts, an image path and a few numbers here, well under
// 16 KiB; 1 MiB is no document of the engine's, and reading no more keeps a planted one harmless.
constexpr std::size_t kMaxActiveThemeBytes = 1024 * 1024;

// A non-finite coordinate is stored as JSON null, since JSON has no NaN or infinity. A finite one
// is widened to double, so 0.5f is stored as 0.5.
nlohmann::json coordinate(float value) {
  if (!std::isfinite(value)) return nullptr;
  return static_cast<double>(value);
}

// Removes the temporary file unless it was renamed into place.
class TempFile {
 public:
  explicit TempFile(std::string path) : path_(std::move(path)) {}
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  // Closes the descriptor before unlinking, and unlinks only when commit was not called. Each
  // early return in write_active_theme_at after the file exists therefore removes it.
  ~TempFile() {
    fd.reset();
    if (!committed_) ::unlink(path_.c_str());
  }
  // Returned mutable because mkostemp replaces the trailing XXXXXX in place, so the destructor and
  // rename later use the real name.
  std::string& path() { return path_; }
  void commit() { committed_ = true; }

  io::Fd fd;

 private:
  std::string path_;
  bool committed_ = false;
};

}  // namespace

error::Result<error::Unit> patch_active_theme(nlohmann::json& document,
                                              const ActiveThemePatch& patch) {
  // Both checks run before anything is assigned, so a refused root or "art" leaves the document
  // exactly as it was. A null root passes and becomes an empty object.
  if (!document.is_object() && !document.is_null()) {
    return error::fail(error::code::INVALID_ACTIVE_THEME, kRootNotObject);
  }
  // "art" is checked only when a focus point will be written. Without one, a non-object "art" is
  // carried through untouched.
  if (patch.portrait_focus && document.is_object()) {
    const auto art = document.find("art");
    if (art != document.end() && !art->is_object() && !art->is_null()) {
      return error::fail(error::code::INVALID_ACTIVE_THEME, kArtNotObject);
    }
  }
  if (document.is_null()) document = nlohmann::json::object();

  const ActiveThemePatch::Colors& c = patch.colors;
  // "colors" is replaced as a whole object, so colour keys outside these eight are dropped, while
  // other top-level members stay.
  document["colors"] = nlohmann::json{{"background", c.background}, {"panel", c.panel},
                                      {"panelAlt", c.panel_alt},    {"accent", c.accent},
                                      {"accentAlt", c.accent_alt},  {"text", c.text},
                                      {"muted", c.muted},           {"line", c.line}};
  document["brandSubtitle"] = patch.brand_subtitle;
  document["tagline"] = patch.tagline;
  document["quote"] = patch.quote;
  if (patch.portrait_focus) {
    // operator[] creates a missing "art" as null, which the next line turns into an object. An
    // existing object keeps its other members.
    nlohmann::json& art = document["art"];
    if (art.is_null()) art = nlohmann::json::object();
    art["portraitFocusX"] = coordinate(patch.portrait_focus->x);
    art["portraitFocusY"] = coordinate(patch.portrait_focus->y);
  }
  return error::Unit{};
}

// With its default handler, dump throws on strings that are not valid UTF-8. That case becomes
// WRITE_ACTIVE_THEME_FAILED instead of an escaping exception.
error::Result<std::string> active_theme_text(const nlohmann::json& document) {
  try {
    return document.dump(2);
  } catch (const nlohmann::json::exception& failure) {
    return error::fail(error::code::WRITE_ACTIVE_THEME_FAILED, std::string_view(failure.what()));
  }
}

error::Result<error::Unit> write_active_theme_at(const std::filesystem::path& home,
                                                 const ActiveThemePatch& patch) {
  const std::filesystem::path path = active_theme_document(home);
  const auto read_failed = io::io_error(error::code::READ_ACTIVE_THEME_FAILED);
  const auto write_failed = io::io_error(error::code::WRITE_ACTIVE_THEME_FAILED);

  struct stat info {};
  // lstat does not follow a final link, so a link at the document's path counts as not regular and
  // is refused here.
  if (::lstat(path.c_str(), &info) != 0) return error::fail(read_failed(io::last_error()));
  if (!S_ISREG(info.st_mode))
    return error::fail(error::code::ACTIVE_THEME_UNAVAILABLE, kNotRegular);
  // Opened without following a link, and only as the regular file just seen: a name swapped for
  // a link or a FIFO since is refused, not followed or waited on.
  auto bytes = io::read_stored_file(path, kMaxActiveThemeBytes, io::FinalLink::Refuse);
  if (!bytes) {
    // An entry that became non-regular between lstat and open gets the same answer as one lstat
    // saw. TooLarge, ELOOP and other errors count as read failures.
    if (bytes.error() == io::StoredFileFault::NotRegular) {
      return error::fail(error::code::ACTIVE_THEME_UNAVAILABLE, kNotRegular);
    }
    return error::fail(read_failed(bytes.error()));
  }
  auto document = json::parse_document(*bytes);
  if (!document) return error::fail(read_failed(document.error().message));

  // Patching happens in memory, so a refused document returns before any temporary file is
  // created.
  if (auto patched = patch_active_theme(*document, patch); !patched) return patched;
  auto text = active_theme_text(*document);
  if (!text) return error::fail(std::move(text).error());

  // The name keeps the engine's known prefix and the process id, and mkstemp makes it unique to
  // this write, so two applies at once never write into each other's file.
  TempFile temp(path.string() + ".kestro-theme." + std::to_string(::getpid()) + ".XXXXXX");
  // O_CLOEXEC keeps the descriptor from being inherited by child processes started while it is
  // open.
  temp.fd = io::Fd(::mkostemp(temp.path().data(), O_CLOEXEC));
  if (!temp.fd.open()) {
    temp.commit();  // nothing was created
    return error::fail(write_failed(io::last_error()));
  }
  if (const auto failure = io::write_all(temp.fd.get(), *text)) {
    return error::fail(write_failed(failure));
  }
  if (::fchmod(temp.fd.get(), 0600) != 0) return error::fail(write_failed(io::last_error()));
  // fsync puts the bytes on disk before the rename makes them the document. The close is checked
  // too, since a write error can surface there.
  if (::fsync(temp.fd.get()) != 0) return error::fail(write_failed(io::last_error()));
  if (!temp.fd.close()) return error::fail(write_failed(io::last_error()));
  // A rename within one directory replaces the document in one step, so a reader sees the old file
  // or the new one, never a partial one.
  if (::rename(temp.path().c_str(), path.c_str()) != 0) {
    return error::fail(write_failed(io::last_error()));
  }
  // Marked only after the rename succeeded, so a failed rename still unlinks the temporary file.
  temp.commit();
  return error::Unit{};
}

// The document has more colour slots than the palette fills: panel and panelAlt both take
// surfaceMuted, and accent and accentAlt both take accent.
ActiveThemePatch active_theme_patch(const domain::local_theme::LocalThemeDocument& theme) {
  const auto& palette = theme.palette;
  ActiveThemePatch patch;
  patch.colors = {palette.surface, palette.surfaceMuted, palette.surfaceMuted, palette.accent,
                  palette.accent,  palette.text,         palette.textMuted,    palette.border};
  patch.brand_subtitle = theme.copy.eyebrow;
  patch.tagline = theme.copy.description;
  patch.quote = theme.copy.headline;
  // A focus point is set only when both coordinates exist. One alone writes none, and "art" stays
  // as it was.
  if (theme.art.portraitFocusX && theme.art.portraitFocusY) {
    patch.portrait_focus =
        ActiveThemePatch::PortraitFocus{*theme.art.portraitFocusX, *theme.art.portraitFocusY};
  }
  return patch;
}

error::Result<error::Unit> write_active_theme(
    const ipc::ShellHandle& shell, const domain::local_theme::LocalThemeDocument& theme) {
  auto home = home_directory(shell);
  if (!home) return error::fail(std::move(home).error());
  return write_active_theme_at(*home, active_theme_patch(theme));
}

}  // namespace platform::macos
