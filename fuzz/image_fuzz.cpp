// Fuzzes the image check and each header reader on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <span>

#include "security/image_header.h"
#include "security/image_policy.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  (void)security::image_policy::inspect_image_bytes(bytes);
  // The readers on their own, so that every input reaches all three whatever its signature.
  (void)security::image_header::read_png(bytes);
  (void)security::image_header::read_jpeg(bytes);
  (void)security::image_header::read_webp(bytes);
  return 0;
}
