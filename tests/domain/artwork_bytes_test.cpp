// Whether artwork bytes are the artwork their manifest describes.
#include "domain/artwork_bytes.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "security/image_fixtures.h"
#include "security/sha256.h"

namespace {

using namespace image_fixtures;
using domain::manifest::validate_artwork_bytes;

// Turns text into bytes so the cases can feed input that no image format recognises.
Bytes text_bytes(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

// Builds a manifest entry whose length and SHA-256 are taken from `bytes` itself, so it matches
// them exactly and each case only has to break the one member it tests; the URL is an arbitrary
// value, which the "url is ignored" case shows is never checked.
domain::manifest::ThemeArtwork artwork_for(const Bytes& bytes, std::uint32_t w, std::uint32_t h) {
  return {"https://themes.example/a.png", "image/png", bytes.size(), w, h,
          security::sha256_hex(bytes)};
}

// The cases show which check wins when several would fail. Length comes first: ten bytes of text
// against the PNG's length report a length mismatch, not bad data. Then come format detection, the
// MIME type compared byte for byte, then dimensions, then the hash.
TEST(ValidateArtwork, ChecksInOrder) {
  const Bytes image = png(40, 30);
  const auto exact = artwork_for(image, 40, 30);
  const char* length = "Artwork byte length does not match its manifest.";

  struct Case {
    const char* what;
    Bytes bytes;
    domain::manifest::ThemeArtwork artwork;
    const char* code;
    std::string message;
  };
  // Copies the passing manifest and applies one edit, so every case differs from `exact` in a
  // single member.
  auto changed = [&](auto edit) {
    auto a = exact;
    edit(a);
    return a;
  };
  // The same digest in uppercase; its expected mismatch shows the hash is compared as text, so
  // only the lowercase hex form is accepted.
  std::string upper_hash = exact.sha256;
  for (char& c : upper_hash) c = static_cast<char>(std::toupper(c));

  const Case cases[] = {
      {"exact", image, exact, "(none)", ""},
      {"empty", {}, changed([](auto& a) { a.bytes = 0; }), "IMAGE_BYTE_LENGTH_MISMATCH", length},
      {"longer than manifest", image, changed([](auto& a) { a.bytes -= 1; }),
       "IMAGE_BYTE_LENGTH_MISMATCH", length},
      {"not an image and wrong length", text_bytes("plain text"), exact,
       "IMAGE_BYTE_LENGTH_MISMATCH", length},
      {"not an image", text_bytes("plain text"), changed([](auto& a) { a.bytes = 10; }),
       "INVALID_IMAGE_DATA", "The image format could not be determined"},
      {"png declared as jpeg", image, changed([](auto& a) { a.mime = "image/jpeg"; }),
       "IMAGE_MIME_MISMATCH", "Expected image/jpeg, detected image/png."},
      {"mime compared byte for byte", image, changed([](auto& a) { a.mime = "IMAGE/PNG"; }),
       "IMAGE_MIME_MISMATCH", "Expected IMAGE/PNG, detected image/png."},
      {"width", image, changed([](auto& a) { a.width = 41; }), "IMAGE_DIMENSIONS_MISMATCH",
       "Artwork dimensions do not match its manifest."},
      {"height", image, changed([](auto& a) { a.height = 29; }), "IMAGE_DIMENSIONS_MISMATCH",
       "Artwork dimensions do not match its manifest."},
      {"hash", image, changed([](auto& a) { a.sha256[0] = a.sha256[0] == '0' ? '1' : '0'; }),
       "IMAGE_HASH_MISMATCH", "Artwork SHA-256 does not match its manifest."},
      {"uppercase hash", image, changed([&](auto& a) { a.sha256 = upper_hash; }),
       "IMAGE_HASH_MISMATCH", "Artwork SHA-256 does not match its manifest."},
      {"url is ignored", image, changed([](auto& a) { a.url = "ftp://x"; }), "(none)", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto result = validate_artwork_bytes(c.bytes, c.artwork);
    // "(none)" marks the cases expected to pass.
    if (std::string(c.code) == "(none)") {
      EXPECT_TRUE(result) << result.error().message;
      continue;
    }
    // ASSERT stops the case here, so error() is never read from a successful result.
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, c.code);
    EXPECT_EQ(result.error().message, c.message);
  }
}

// The buffer is 16 MiB plus one byte (16777217), and the manifest states exactly that length, yet
// a length mismatch is still expected, so a size cap is applied whatever the manifest says.
TEST(ValidateArtwork, OversizedBufferIsALengthMismatch) {
  Bytes big = png(10, 10);
  big.resize(16 * 1024 * 1024 + 1);
  auto artwork = artwork_for(big, 10, 10);
  auto result = validate_artwork_bytes(big, artwork);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code, "IMAGE_BYTE_LENGTH_MISMATCH");
}

}  // namespace
