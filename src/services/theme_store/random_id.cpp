/*
 * Turns the 16 bytes of a random UUID into 32 lowercase hex digits, two per byte.
 */
#include "services/theme_store/random_id.h"

#include <uuid/uuid.h>

namespace services::theme_store {

std::string random_hex32() {
  uuid_t uuid;
  uuid_generate_random(uuid);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out(32, '0');
  for (int i = 0; i < 16; ++i) {
    // The high nibble is written first, so byte 0xAB becomes "ab".
    out[static_cast<std::size_t>(2 * i)] = kHex[uuid[i] >> 4];
    out[static_cast<std::size_t>(2 * i + 1)] = kHex[uuid[i] & 0xF];
  }
  return out;
}

}  // namespace services::theme_store
