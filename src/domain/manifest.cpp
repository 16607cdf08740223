/*
 * Validates a downloaded theme manifest and supplies the shared checks that local themes reuse:
 * theme ids, focus ranges, text and dimensions. ThemeManifest::validate runs its checks in a fixed
 * order and returns the first failure under its own code. URLs go to the public-HTTPS policy and
 * the minimum desktop version to the semver parser. The text form of each enum is taken from its
 * JSON word table, so the two forms cannot differ.
 */
#include "domain/manifest.h"

#include <algorithm>
#include <array>

#include "domain/manifest_json.h"
#include "domain/text_rule.h"
#include "error/codes.h"
#include "security/url_policy.h"
#include "semver/semver.h"

namespace domain::manifest {
namespace {

// Manifest texts allow up to 80 characters, more than any local theme text.
constexpr std::size_t kMaxTextChars = 80;
constexpr std::uint32_t kMaxSide = 16384;
// 16384 × 16384 is 268,435,456 pixels, so a square at the largest side still fails this limit.
constexpr std::uint64_t kMaxPixels = 50'000'000;

bool is_lower_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}
bool is_hex(char c) {
  return is_lower_hex(c) || (c >= 'A' && c <= 'F');
}

// The text form is the JSON word, so both come from the one description.
template <class E>
std::string_view word_of(E value) {
  for (const auto& [candidate, word] : json::Enum<E>::words) {
    if (candidate == value) return word;
  }
  // This is reached only for a value missing from the word table, and yields an empty view.
  return {};
}

bool in_unit_range(float v) {
  // A NaN fails both comparisons, so a NaN focus is rejected.
  return v >= 0.0f && v <= 1.0f;
}

error::Result<error::Unit> check_url(std::string_view url) {
  auto checked = security::url_policy::validate_public_https_url(url);
  if (!checked) return error::fail(std::move(checked).error());
  return error::Unit{};
}

}  // namespace

std::string_view to_text(Appearance value) {
  return word_of(value);
}
std::string_view to_text(SafeArea value) {
  return word_of(value);
}

error::Result<error::Unit> validate_text(std::string_view label, std::string_view text) {
  if (text_passes(text, kMaxTextChars)) return error::Unit{};
  return error::fail(error::code::INVALID_TEXT_FIELD,
                     "Invalid text value for " + std::string(label) + ".");
}

error::Result<error::Unit> validate_theme_id(std::string_view id) {
  // "dark-sky-2" passes, while "-a", "a-", "a--b", "Dark" and any id of 65 characters fail.
  bool valid = !id.empty() && id.size() <= 64 && id.front() != '-' && id.back() != '-' &&
               id.find("--") == std::string_view::npos;
  for (const char c : id) {
    // The loop does not stop early; it keeps combining every character into valid.
    valid = valid && ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-');
  }
  if (valid) return error::Unit{};
  return error::fail(error::code::INVALID_THEME_ID,
                     "Theme ID must be 1-64 lowercase ASCII letters, digits, or single hyphens.");
}

error::Result<error::Unit> validate_dimensions(std::uint32_t width, std::uint32_t height) {
  if (width >= 1 && width <= kMaxSide && height >= 1 && height <= kMaxSide &&
      std::uint64_t{width} * height <= kMaxPixels) {
    return error::Unit{};
  }
  return error::fail(error::code::IMAGE_DIMENSIONS_OUT_OF_RANGE,
                     "Artwork dimensions exceed the 16384 pixel side or 50 megapixel limit.");
}

bool focus_in_range(float x, float y) {
  return in_unit_range(x) && in_unit_range(y);
}

bool portrait_focus_valid(const std::optional<float>& x, const std::optional<float>& y) {
  if (!x && !y) return true;
  return x && y && focus_in_range(*x, *y);
}

error::Result<error::Unit> ThemeManifest::validate() const {
  using error::fail;
  // The schema version is checked first, so a manifest of another schema fails on it before any
  // field rule runs.
  if (schemaVersion != 1) {
    return fail(error::code::UNSUPPORTED_SCHEMA_VERSION,
                "Unsupported theme schema version: " + std::to_string(schemaVersion));
  }
  if (auto r = validate_theme_id(id); !r) return r;
  if (auto r = validate_text("name", name); !r) return r;
  if (auto r = validate_text("author.name", author.name); !r) return r;
  if (auto r = validate_text("license.name", license.name); !r) return r;
  if (!license.redistributionAllowed) {
    return fail(error::code::REDISTRIBUTION_NOT_ALLOWED,
                "The theme license does not allow redistribution.");
  }
  if (auto r = check_url(artwork.url); !r) return r;
  // The author and license URLs are optional and are checked only when present.
  if (author.url) {
    if (auto r = check_url(*author.url); !r) return r;
  }
  if (license.url) {
    if (auto r = check_url(*license.url); !r) return r;
  }
  static constexpr std::array<std::string_view, 3> kMimes = {"image/png", "image/jpeg",
                                                             "image/webp"};
  if (std::find(kMimes.begin(), kMimes.end(), artwork.mime) == kMimes.end()) {
    return fail(error::code::UNSUPPORTED_IMAGE_TYPE,
                "Unsupported artwork MIME type: " + artwork.mime);
  }
  // The download later has to match this count exactly, in validate_artwork_bytes.
  if (artwork.bytes < 1 || artwork.bytes > kMaxArtworkBytes) {
    return fail(error::code::IMAGE_SIZE_OUT_OF_RANGE, "Artwork must be between 1 byte and 16 MiB.");
  }
  if (auto r = validate_dimensions(artwork.width, artwork.height); !r) return r;
  // Only lowercase digits are accepted, so an uppercase digest fails here even though the engine
  // revision accepts either case.
  if (artwork.sha256.size() != 64 ||
      !std::all_of(artwork.sha256.begin(), artwork.sha256.end(), is_lower_hex)) {
    return fail(error::code::INVALID_SHA256,
                "Artwork SHA-256 must be 64 lowercase hexadecimal characters.");
  }
  if (!focus_in_range(art.focusX, art.focusY)) {
    return fail(error::code::INVALID_ART_FOCUS,
                "Artwork focus coordinates must be between 0 and 1.");
  }
  if (!portrait_focus_valid(art.portraitFocusX, art.portraitFocusY)) {
    return fail(error::code::INVALID_PORTRAIT_FOCUS,
                "Portrait focus coordinates must both be between 0 and 1.");
  }
  // Only an empty platform list is refused; the entries themselves are not checked here.
  if (compatibility.platforms.empty()) {
    return fail(error::code::MISSING_PLATFORM, "At least one supported platform is required.");
  }
  if (auto version = semver::parse(compatibility.minDesktopVersion); !version) {
    return fail(error::code::INVALID_DESKTOP_VERSION, std::move(version).error());
  }
  const std::string& revision = compatibility.engineRevision;
  // The revision must be 7 to 40 hex digits of either case: "abc1234" passes, while "abc123"
  // fails.
  if (revision.size() < 7 || revision.size() > 40 ||
      !std::all_of(revision.begin(), revision.end(), is_hex)) {
    return fail(error::code::INVALID_ENGINE_REVISION,
                "Engine revision must be a 7 to 40 character hexadecimal Git revision.");
  }
  return error::Unit{};
}

}  // namespace domain::manifest
