// The engine's active-theme document: patching it with a local theme's colours, texts and
// avatar-crop point, and replacing it on disk in one rename.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "error/result.h"
#include "lib.h"

namespace domain::local_theme {
struct LocalThemeDocument;
}

namespace platform::macos {

// What the system sets in the document; everything else in it is carried through.
struct ActiveThemePatch {
  struct Colors {
    std::string background, panel, panel_alt, accent, accent_alt, text, muted, line;
  };
  struct PortraitFocus {
    float x = 0;
    float y = 0;
  };
  Colors colors;
  std::string brand_subtitle;
  std::string tagline;
  std::string quote;
  std::optional<PortraitFocus> portrait_focus;
};

// The patch that applying a locally made theme makes.
ActiveThemePatch active_theme_patch(const domain::local_theme::LocalThemeDocument& theme);

// Patches a parsed document in place. Only an object (or null, taken as an empty object) can be
// patched, and likewise its "art" when the avatar-crop point is set: otherwise
// INVALID_ACTIVE_THEME and the document is left as it was.
error::Result<error::Unit> patch_active_theme(nlohmann::json& document,
                                              const ActiveThemePatch& patch);

// The document as written: indented by two spaces, keys in byte order at every level.
error::Result<std::string> active_theme_text(const nlohmann::json& document);

// Reads the document under `home`, patches it and replaces it through a temporary file of its
// own in the same directory (mode 0600).
error::Result<error::Unit> write_active_theme_at(const std::filesystem::path& home,
                                                 const ActiveThemePatch& patch);

error::Result<error::Unit> write_active_theme(const lib::ShellHandle& shell,
                                              const domain::local_theme::LocalThemeDocument& theme);

}  // namespace platform::macos
