// Locally made themes: the studio's draft, the stored "theme.json" document, and their rules.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "domain/manifest.h"
#include "error/result.h"

namespace domain::local_theme {

enum class LocalAppearance { Light, Dark };
enum class LocalSafeArea { Left, Center, Right };

struct LocalThemePalette {
  LocalAppearance appearance = LocalAppearance::Dark;
  std::string accent;
  std::string surface;
  std::string surfaceMuted;
  std::string text;
  std::string textMuted;
  std::string border;
  friend bool operator==(const LocalThemePalette&, const LocalThemePalette&) = default;
};

struct LocalThemeDraft {
  std::optional<std::string> id;  // absent until the theme is first saved
  std::uint32_t revision = 1;
  std::string name;
  std::string eyebrow;
  std::string headline;
  std::string description;
  float focusX = 0;
  float focusY = 0;
  std::optional<float> portraitFocusX;
  std::optional<float> portraitFocusY;
  LocalSafeArea safeArea = LocalSafeArea::Left;
  LocalThemePalette palette;

  // The first failing rule, in the fixed order of the checks.
  error::Result<error::Unit> validate() const;

  friend bool operator==(const LocalThemeDraft&, const LocalThemeDraft&) = default;
};

struct LocalArtwork {
  std::string fileName;
  std::string mime;
  std::uint64_t bytes = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::string sha256;
  friend bool operator==(const LocalArtwork&, const LocalArtwork&) = default;
};

struct LocalArt {
  float focusX = 0;
  float focusY = 0;
  std::optional<float> portraitFocusX;
  std::optional<float> portraitFocusY;
  LocalSafeArea safeArea = LocalSafeArea::Left;
  friend bool operator==(const LocalArt&, const LocalArt&) = default;
};

struct LocalCopy {
  std::string eyebrow;
  std::string headline;
  std::string description;
  std::string themeLabel;
  friend bool operator==(const LocalCopy&, const LocalCopy&) = default;
};

inline constexpr std::string_view kLocalSource = "local";
inline constexpr std::string_view kLocalIdPrefix = "local-";

struct LocalThemeDocument {
  std::uint32_t schemaVersion = 1;
  std::string id;
  std::uint32_t revision = 1;
  std::string name;
  std::string source{kLocalSource};
  LocalArtwork artwork;
  LocalArt art;
  LocalCopy copy;
  LocalThemePalette palette;
  friend bool operator==(const LocalThemeDocument&, const LocalThemeDocument&) = default;
};

// The longest "theme.json" the library reads. What a save writes stays under 4 KiB: its texts hold
// at most 236 characters of at most 4 bytes each, and the rest are short fixed members; the 16-fold
// room leaves a document re-indented by hand readable.
inline constexpr std::uint64_t kMaxStoredDocumentBytes = 64 * 1024;

// 1 to `max_chars` characters, no White_Space at either end, no control character.
error::Result<error::Unit> validate_text(std::string_view label, std::string_view text,
                                         std::size_t max_chars);

// "#" and six hexadecimal digits of either case.
bool is_valid_color(std::string_view color);

// A first save is revision 1; every later save adds 1 and stays at the largest value.
std::uint32_t next_revision(std::optional<std::uint32_t> stored);

// The document a save writes: the draft's texts, focus and palette under `id` and `revision`.
LocalThemeDocument document_from_draft(const LocalThemeDraft& draft, std::string id,
                                       std::uint32_t revision, LocalArtwork artwork);

// The draft a stored document is edited as; carries neither the artwork nor the theme label.
LocalThemeDraft draft_from_document(const LocalThemeDocument& document);

manifest::SafeArea to_manifest(LocalSafeArea value);
manifest::Appearance to_manifest(LocalAppearance value);

}  // namespace domain::local_theme
