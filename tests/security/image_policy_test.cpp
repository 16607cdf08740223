#include "security/image_policy.h"

#include <gtest/gtest.h>

#include <string>

#include "security/image_fixtures.h"
#include "security/sha256.h"

namespace {

using namespace image_fixtures;
using security::image_policy::inspect_image_bytes;

Bytes text_bytes(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

struct Failure {
  std::string code;
  std::string message;
};

Failure failure_of(const Bytes& bytes) {
  auto result = inspect_image_bytes(bytes);
  if (result) return {"(none)", ""};
  return {result.error().code, result.error().message};
}

TEST(Sha256, MatchesFips180Example) {
  EXPECT_EQ(security::sha256_hex(text_bytes("abc")),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(security::sha256_hex({}),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(InspectImage, ReadsTypeAndHeaderDimensions) {
  struct Case {
    const char* what;
    Bytes bytes;
    const char* mime;
    const char* extension;
    std::uint32_t width, height;
  };
  const Case cases[] = {
      {"png", png(640, 480), "image/png", "png", 640, 480},
      {"png grey 16-bit", png(3, 2, 0, 16), "image/png", "png", 3, 2},
      {"png palette 1-bit", png(7, 9, 3, 1), "image/png", "png", 7, 9},
      {"jpeg baseline", jpeg(1920, 1080), "image/jpeg", "jpg", 1920, 1080},
      {"jpeg progressive", jpeg(300, 200, 0xC2), "image/jpeg", "jpg", 300, 200},
      {"webp lossy", webp_lossy(1024, 768), "image/webp", "webp", 1024, 768},
      {"webp lossless", webp_lossless(16384, 1), "image/webp", "webp", 16384, 1},
      {"webp extended", webp_extended(800, 600), "image/webp", "webp", 800, 600},
      {"webp animated", riff(chunk("VP8X", vp8x_payload(50, 40, 0x02))), "image/webp", "webp", 50,
       40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto image = inspect_image_bytes(c.bytes);
    ASSERT_TRUE(image) << image.error().code << ": " << image.error().message;
    EXPECT_EQ(image->mime, c.mime);
    EXPECT_EQ(image->extension, c.extension);
    EXPECT_EQ(image->width, c.width);
    EXPECT_EQ(image->height, c.height);
    EXPECT_EQ(image->sha256, security::sha256_hex(c.bytes));
  }
}

TEST(InspectImage, SkipsJpegFillBytesAndMarkersWithoutLength) {
  Bytes bytes = {0xFF, 0xD8, 0xFF, 0xFF, 0xD0};  // fill byte, then a marker without length
  const Bytes rest = jpeg(12, 34);
  bytes.insert(bytes.end(), rest.begin() + 2, rest.end());
  auto image = inspect_image_bytes(bytes);
  ASSERT_TRUE(image) << image.error().message;
  EXPECT_EQ(image->width, 12u);
  EXPECT_EQ(image->height, 34u);
}

TEST(InspectImage, SignatureTable) {
  const char* unsupported = "Artwork must be PNG, JPEG, or WebP.";
  const char* unknown = "The image format could not be determined";
  struct Case {
    const char* what;
    Bytes bytes;
    const char* code;
    const char* message;
  };
  const Case cases[] = {
      {"gif89a", text_bytes("GIF89a\x01\x00\x01\x00"), "UNSUPPORTED_IMAGE_TYPE", unsupported},
      {"gif87a", text_bytes("GIF87a"), "UNSUPPORTED_IMAGE_TYPE", unsupported},
      {"tiff big-endian", {0x4D, 0x4D, 0x00, 0x2A, 0, 0}, "UNSUPPORTED_IMAGE_TYPE", unsupported},
      {"tiff little-endian", {0x49, 0x49, 0x2A, 0x00}, "UNSUPPORTED_IMAGE_TYPE", unsupported},
      {"dds", text_bytes("DDS |"), "UNSUPPORTED_IMAGE_TYPE", unsupported},
      {"bmp", text_bytes("BM6\x00"), "UNSUPPORTED_IMAGE_TYPE", unsupported},
      {"ico", {0x00, 0x00, 0x01, 0x00, 0x01}, "UNSUPPORTED_IMAGE_TYPE", unsupported},
      {"radiance", text_bytes("#?RADIANCE\n"), "UNSUPPORTED_IMAGE_TYPE", unsupported},
      {"avif",
       {0, 0, 0, 0x1C, 'f', 't', 'y', 'p', 'a', 'v', 'i', 'f'},
       "UNSUPPORTED_IMAGE_TYPE",
       unsupported},
      {"openexr", {0x76, 0x2F, 0x31, 0x01}, "UNSUPPORTED_IMAGE_TYPE", unsupported},
      {"qoi", text_bytes("qoif"), "UNSUPPORTED_IMAGE_TYPE", unsupported},
      {"pnm p1", text_bytes("P1"), "UNSUPPORTED_IMAGE_TYPE", unsupported},
      {"pnm p7", text_bytes("P7 "), "UNSUPPORTED_IMAGE_TYPE", unsupported},
      {"farbfeld", text_bytes("farbfeld"), "UNSUPPORTED_IMAGE_TYPE", unsupported},
      {"text", text_bytes("hello, world"), "INVALID_IMAGE_DATA", unknown},
      {"pnm p8 is no row", text_bytes("P8"), "INVALID_IMAGE_DATA", unknown},
      {"riff wave", text_bytes("RIFF\x04\x00\x00\x00WAVE"), "INVALID_IMAGE_DATA", unknown},
      {"png signature cut short", {0x89, 'P', 'N', 'G'}, "INVALID_IMAGE_DATA", unknown},
      {"avif brand cut short",
       {0, 0, 0, 0x1C, 'f', 't', 'y', 'p', 'a', 'v'},
       "INVALID_IMAGE_DATA",
       unknown},
      {"one byte", {0xFF}, "INVALID_IMAGE_DATA", unknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Failure f = failure_of(c.bytes);
    EXPECT_EQ(f.code, c.code);
    EXPECT_EQ(f.message, c.message);
  }
}

TEST(InspectImage, SizeLimitIsInclusive) {
  EXPECT_EQ(failure_of({}).code, "IMAGE_SIZE_OUT_OF_RANGE");
  EXPECT_EQ(failure_of({}).message, "Artwork must be between 1 byte and 16 MiB.");

  Bytes largest = png(100, 100);
  largest.resize(16 * 1024 * 1024, 0xAB);  // pixel data beyond the header is never read
  EXPECT_TRUE(inspect_image_bytes(largest));
  largest.push_back(0);
  EXPECT_EQ(failure_of(largest).code, "IMAGE_SIZE_OUT_OF_RANGE");
}

TEST(InspectImage, DimensionRule) {
  const char* message = "Artwork dimensions exceed the 16384 pixel side or 50 megapixel limit.";
  struct Case {
    std::uint32_t width, height;
    bool passes;
  };
  const Case cases[] = {
      {10000, 5000, true}, {10000, 5001, false}, {16384, 1, true}, {16385, 1, false},
      {1, 16385, false},   {0, 10, false},       {10, 0, false},   {0xFFFFFFFF, 0xFFFFFFFF, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const Failure f = failure_of(png(c.width, c.height));
    if (c.passes) {
      EXPECT_EQ(f.code, "(none)");
    } else {
      EXPECT_EQ(f.code, "IMAGE_DIMENSIONS_OUT_OF_RANGE");
      EXPECT_EQ(f.message, message);
    }
  }
}

TEST(InspectImage, HashCoversEveryByteIncludingTrailingOnes) {
  Bytes bytes = png(2, 2);
  const auto plain = inspect_image_bytes(bytes);
  bytes.push_back(0x42);
  const auto extended = inspect_image_bytes(bytes);
  ASSERT_TRUE(plain);
  ASSERT_TRUE(extended);
  EXPECT_NE(plain->sha256, extended->sha256);
  EXPECT_EQ(extended->sha256, security::sha256_hex(bytes));
}

Bytes with(Bytes bytes, std::size_t at, std::initializer_list<int> replacement) {
  for (int b : replacement) bytes.at(at++) = static_cast<std::uint8_t>(b);
  return bytes;
}
Bytes cut(Bytes bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

TEST(InspectImage, CutOffPixelDataStillPasses) {
  EXPECT_TRUE(inspect_image_bytes(cut(png(5, 5), 29)));

  // The RIFF size promises far more than arrived; the headers that matter are whole.
  Bytes webp = webp_lossy(64, 64);
  webp[4] = 0x00, webp[5] = 0x10, webp[6] = 0x00, webp[7] = 0x00;
  auto image = inspect_image_bytes(webp);
  ASSERT_TRUE(image) << image.error().message;
  EXPECT_EQ(image->width, 64u);
}

TEST(InspectImage, BrokenHeadersAreInvalidImageData) {
  const Bytes good_png = png(10, 10);
  const Bytes good_jpeg = jpeg(10, 10);
  Bytes sos_first = {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x08, 1, 1, 0, 0, 0x3F, 0};
  Bytes eoi_first = {0xFF, 0xD8, 0xFF, 0xD9};
  Bytes garbage_between = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x02, 0x12, 0xFF, 0xC0};
  Bytes huge_app = {0xFF, 0xD8, 0xFF, 0xE1, 0xFF, 0xFF, 'E', 'x', 'i', 'f'};
  Bytes zero_length = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x00, 0xFF, 0xC0};
  Bytes only_fill = {0xFF, 0xD8, 0xFF, 0xFF, 0xFF};

  const Bytes vp8 = vp8_payload(10, 10);
  Bytes inter_frame = vp8;
  inter_frame[0] |= 1;
  Bytes hidden_frame = vp8;
  hidden_frame[0] &= static_cast<std::uint8_t>(~0x10);
  Bytes big_partition = vp8;
  big_partition[2] = 0xFF;
  Bytes no_start_code = with(vp8, 3, {0, 0, 0});
  Bytes bad_lossless = with(vp8l_payload(4, 4), 0, {0x2E});
  Bytes lossless_v1 = with(vp8l_payload(4, 4), 4, {0x20});

  Bytes mismatch = chunk("VP8X", vp8x_payload(800, 600));
  const Bytes other = chunk("VP8 ", vp8_payload(801, 600));
  mismatch.insert(mismatch.end(), other.begin(), other.end());
  Bytes lying_inner = chunk("VP8X", vp8x_payload(8, 6));
  const Bytes liar = with(chunk("ICCP", {1, 2}), 4, {0xF0, 0xFF, 0, 0});
  lying_inner.insert(lying_inner.end(), liar.begin(), liar.end());
  Bytes lying_first = riff(chunk("VP8 ", vp8));
  lying_first[16] = 0xFF;  // the VP8 chunk claims more than its container holds

  const std::pair<Bytes, std::string> cases[] = {
      {cut(good_png, 28), "PNG header is truncated"},
      {with(good_png, 12, {'I', 'D', 'A', 'T'}), "PNG does not start with an IHDR chunk"},
      {with(good_png, 8, {0, 0, 0, 12}), "PNG IHDR chunk does not have length 13"},
      {with(good_png, 24, {3}),
       "PNG IHDR has an invalid colour type and bit depth"},  // 3-bit depth
      {with(good_png, 25, {5}),
       "PNG IHDR has an invalid colour type and bit depth"},  // colour type 5
      {with(good_png, 24, {4, 2}),
       "PNG IHDR has an invalid colour type and bit depth"},  // truecolour needs 8 or 16 bits
      {with(good_png, 26, {1}),
       "PNG IHDR has an unknown compression, filter or interlace method"},  // compression method 1
      {with(good_png, 28, {2}),
       "PNG IHDR has an unknown compression, filter or interlace method"},  // interlace method 2
      {cut(good_jpeg, 3), "JPEG ends before its frame header"},
      {cut(good_jpeg, 5), "JPEG segment length is truncated"},  // inside a segment length
      {cut(good_jpeg, 24),
       "JPEG segment length exceeds the data"},  // APP0 whole, frame header cut off
      {with(good_jpeg, 20, {0x00}), "JPEG marker expected at offset 20"},  // no marker after APP0
      {with(good_jpeg, 22, {0x00, 0x10}), "JPEG frame header length does not match its components"},
      {with(good_jpeg, 29, {0}),
       "JPEG frame header length does not match its components"},  // zero components
      {sos_first, "JPEG scan starts before its frame header"},
      {eoi_first, "JPEG ends before its frame header"},
      {garbage_between, "JPEG marker expected at offset 6"},
      {huge_app, "JPEG segment length exceeds the data"},
      {zero_length, "JPEG segment length is too small"},
      {only_fill, "JPEG ends before its frame header"},
      {riff({}), "WebP RIFF size is too small"},
      {cut(riff(chunk("VP8 ", vp8)), 18), "WebP header is truncated before its image data"},
      {lying_first, "WebP chunk size exceeds its RIFF container"},
      {riff(chunk("VP8 ", cut(vp8, 9))), "WebP VP8 chunk is too small for a frame header"},
      {riff(chunk("VP8 ", inter_frame)), "WebP VP8 data does not start with a key frame"},
      {riff(chunk("VP8 ", hidden_frame)), "WebP VP8 frame is not meant to be shown"},
      {riff(chunk("VP8 ", big_partition)), "WebP VP8 partition size exceeds its chunk"},
      {riff(chunk("VP8 ", no_start_code)), "WebP VP8 start code is missing"},
      {riff(chunk("VP8L", cut(vp8l_payload(4, 4), 4))),
       "WebP VP8L chunk is too small for its header"},
      {riff(chunk("VP8L", bad_lossless)), "WebP VP8L signature is missing"},
      {riff(chunk("VP8L", lossless_v1)), "WebP VP8L header has an unknown version"},
      {riff(chunk("VP8X", cut(vp8x_payload(8, 6), 9))), "WebP VP8X chunk does not have size 10"},
      {riff(chunk("VP8X", vp8x_payload(8, 6))),
       "WebP header is truncated before its image data"},  // no image chunk after it
      {riff(chunk("VP8X", vp8x_payload(0x1000000, 0x1000000))),
       "WebP canvas is larger than the format allows"},
      {riff(mismatch), "WebP image size does not match its canvas"},
      {riff(lying_inner), "WebP chunk size exceeds its RIFF container"},
      {riff(chunk("ALPH", {1, 2})), "WebP has no VP8, VP8L or VP8X chunk first"},
  };
  for (const auto& [bytes, message] : cases) {
    SCOPED_TRACE(message);
    const Failure f = failure_of(bytes);
    EXPECT_EQ(f.code, "INVALID_IMAGE_DATA");
    EXPECT_EQ(f.message, message);
  }
}

}  // namespace
