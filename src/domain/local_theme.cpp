/*
 * Holds the rules for locally made themes and the conversions between the studio's draft and the
 * stored document. LocalThemeDraft::validate checks a draft in a fixed order and reports only the
 * first failing rule. document_from_draft and draft_from_document copy fields between the two
 * forms; the artwork and the theme label exist only on the document side. next_revision gives the
 * revision that a save writes.
 */
#include "domain/local_theme.h"

#include <array>
#include <limits>
#include <tuple>
#include <utility>

#include "domain/text_rule.h"
#include "error/codes.h"

namespace domain::local_theme {
namespace {

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

error::Result<error::Unit> validate_text(std::string_view label, std::string_view text,
                                         std::size_t max_chars) {
  if (text_passes(text, max_chars)) return error::Unit{};
  return error::fail(error::code::INVALID_LOCAL_THEME_TEXT,
                     "Invalid local theme text field: " + std::string(label) + ".");
}

bool is_valid_color(std::string_view color) {
  // The string must be exactly seven characters long. "#1a2B3c" passes, while "#fff" and "1a2b3c4"
  // fail.
  if (color.size() != 7 || color.front() != '#') return false;
  for (const char c : color.substr(1)) {
    if (!is_hex(c)) return false;
  }
  return true;
}

std::uint32_t next_revision(std::optional<std::uint32_t> stored) {
  if (!stored) return 1;
  // The revision saturates rather than wrapping: 4294967295 stays 4294967295 instead of becoming
  // 0.
  if (*stored == std::numeric_limits<std::uint32_t>::max()) return *stored;
  return *stored + 1;
}

error::Result<error::Unit> LocalThemeDraft::validate() const {
  // An absent id skips both id checks. A present id must be a valid manifest id with the local
  // prefix: "local-sunset" passes, while "sunset" fails with LOCAL_THEME_ID_REQUIRED.
  if (id) {
    if (auto r = manifest::validate_theme_id(*id); !r) return r;
    if (!id->starts_with(kLocalIdPrefix)) {
      return error::fail(error::code::LOCAL_THEME_ID_REQUIRED,
                         "Only locally created themes can be edited.");
    }
  }
  // The limits add up to 196 characters. The document also repeats the name as its theme label,
  // which makes 236.
  const std::array<std::tuple<std::string_view, const std::string&, std::size_t>, 4> texts = {{
      {"name", name, 40},
      {"eyebrow", eyebrow, 60},
      {"headline", headline, 36},
      {"description", description, 60},
  }};
  for (const auto& [label, text, max_chars] : texts) {
    if (auto r = validate_text(label, text, max_chars); !r) return r;
  }
  // Both bounds are inclusive, so 0 and 1 are accepted.
  if (!manifest::focus_in_range(focusX, focusY)) {
    return error::fail(error::code::INVALID_ART_FOCUS,
                       "Artwork focus coordinates must be between 0 and 1.");
  }
  // The portrait focus is either absent on both axes or present on both in range; a single
  // coordinate fails.
  if (!manifest::portrait_focus_valid(portraitFocusX, portraitFocusY)) {
    return error::fail(error::code::INVALID_PORTRAIT_FOCUS,
                       "Portrait focus coordinates must both be between 0 and 1.");
  }
  // The appearance is not checked here; only the six color strings are.
  const std::array<std::pair<std::string_view, const std::string&>, 6> colors = {{
      {"accent", palette.accent},
      {"surface", palette.surface},
      {"surfaceMuted", palette.surfaceMuted},
      {"text", palette.text},
      {"textMuted", palette.textMuted},
      {"border", palette.border},
  }};
  for (const auto& [label, color] : colors) {
    if (!is_valid_color(color)) {
      return error::fail(error::code::INVALID_THEME_COLOR,
                         "Invalid six-digit color: " + std::string(label) + ".");
    }
  }
  return error::Unit{};
}

LocalThemeDocument document_from_draft(const LocalThemeDraft& draft, std::string id,
                                       std::uint32_t revision, LocalArtwork artwork) {
  LocalThemeDocument document;
  // The schema version is always 1 and the source is always "local", whatever the draft holds.
  document.schemaVersion = 1;
  document.id = std::move(id);
  document.revision = revision;
  document.name = draft.name;
  document.source = std::string(kLocalSource);
  document.artwork = std::move(artwork);
  document.art = {draft.focusX, draft.focusY, draft.portraitFocusX, draft.portraitFocusY,
                  draft.safeArea};
  // The theme label is filled from the draft's name, so the name is stored twice.
  document.copy = {draft.eyebrow, draft.headline, draft.description, draft.name};
  document.palette = draft.palette;
  return document;
}

LocalThemeDraft draft_from_document(const LocalThemeDocument& document) {
  // The revision is copied from the document; the artwork and the theme label are dropped.
  LocalThemeDraft draft;
  draft.id = document.id;
  draft.revision = document.revision;
  draft.name = document.name;
  draft.eyebrow = document.copy.eyebrow;
  draft.headline = document.copy.headline;
  draft.description = document.copy.description;
  draft.focusX = document.art.focusX;
  draft.focusY = document.art.focusY;
  draft.portraitFocusX = document.art.portraitFocusX;
  draft.portraitFocusY = document.art.portraitFocusY;
  draft.safeArea = document.art.safeArea;
  draft.palette = document.palette;
  return draft;
}

manifest::SafeArea to_manifest(LocalSafeArea value) {
  switch (value) {
    case LocalSafeArea::Left:
      return manifest::SafeArea::Left;
    case LocalSafeArea::Center:
      return manifest::SafeArea::Center;
    case LocalSafeArea::Right:
      return manifest::SafeArea::Right;
  }
  // This is reached only for a value outside the three enumerators, which falls back to Left.
  return manifest::SafeArea::Left;
}

manifest::Appearance to_manifest(LocalAppearance value) {
  // Every value other than Light maps to Dark.
  return value == LocalAppearance::Light ? manifest::Appearance::Light : manifest::Appearance::Dark;
}

}  // namespace domain::local_theme
