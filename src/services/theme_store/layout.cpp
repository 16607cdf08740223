/*
 * Maps the three accepted artwork MIME types to file extensions and builds the artwork's file
 * name.
 */
#include "services/theme_store/layout.h"

namespace services::theme_store {

std::optional<std::string_view> extension_for_mime(std::string_view mime) {
  if (mime == "image/png") return "png";
  // JPEG is stored as "jpg", so its file is "background.jpg".
  if (mime == "image/jpeg") return "jpg";
  if (mime == "image/webp") return "webp";
  return std::nullopt;
}

std::string artwork_file_name(std::string_view extension) {
  return "background." + std::string(extension);
}

}  // namespace services::theme_store
