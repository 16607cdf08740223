// Random identifiers from version-4 UUIDs.
#pragma once

#include <string>

namespace services::theme_store {

// 32 lowercase hexadecimal digits of a fresh version-4 UUID.
std::string random_hex32();

}  // namespace services::theme_store
