/*
 * Maps the three artwork MIME types to file extensions and builds the artwork file name from one.
 */
#include "domain/library_layout.h"

namespace domain::library_layout {

std::optional<std::string_view> extension_for_mime(std::string_view mime) {
  if (mime == "image/png") return "png";
  // JPEG artwork is stored as "background.jpg", not ".jpeg".
  if (mime == "image/jpeg") return "jpg";
  if (mime == "image/webp") return "webp";
  return std::nullopt;
}

std::string artwork_file_name(std::string_view extension) {
  return "background." + std::string(extension);
}

}  // namespace domain::library_layout
