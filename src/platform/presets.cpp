#include "platform/presets.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "domain/manifest.h"
#include "domain/text_rule.h"
#include "json/json.h"
#include "platform/io.h"
#include "platform/paths.h"

namespace platform {
namespace {

constexpr std::string_view kIdMismatch = "Bundled theme ID does not match its directory.";
constexpr std::string_view kInvalidName = "Bundled theme name is invalid.";
constexpr std::string_view kInvalidImage = "Bundled theme image must be a filename.";
constexpr std::string_view kImageMissing = "Bundled theme image is missing.";

template <class R>
bool declares(std::string_view key) {
  return std::apply([&](const auto&... field) { return ((field.key == key) || ...); },
                    json::Record<R>::members);
}

// Finds the first declared member given twice in the root object or in its "colors" object:
// the generic document keeps only one of them, so this looks at the text's own events.
class DuplicateFinder : public nlohmann::json_sax<nlohmann::json> {
 public:
  std::optional<std::string> duplicate;

  bool null() override { return value(); }
  bool boolean(bool) override { return value(); }
  bool number_integer(number_integer_t) override { return value(); }
  bool number_unsigned(number_unsigned_t) override { return value(); }
  bool number_float(number_float_t, const string_t&) override { return value(); }
  bool string(string_t&) override { return value(); }
  bool binary(binary_t&) override { return value(); }
  bool start_object(std::size_t) override {
    const bool checked =
        (frames_.empty()) || (frames_.size() == 1 && frames_.back().checked && key_ == "colors");
    frames_.push_back(
        {checked ? (frames_.empty() ? Level::Root : Level::Colors) : Level::Other, checked, {}});
    return true;
  }
  bool key(string_t& name) override {
    key_ = name;
    Frame& frame = frames_.back();
    if (!frame.checked) return true;
    const bool declared = frame.level == Level::Root ? declares<BundledThemeManifest>(name)
                                                     : declares<BundledThemeColors>(name);
    if (declared && !frame.seen.insert(name).second) {
      duplicate = name;
      return false;
    }
    return true;
  }
  bool end_object() override {
    frames_.pop_back();
    return true;
  }
  bool start_array(std::size_t) override {
    frames_.push_back({Level::Other, false, {}});
    return true;
  }
  bool end_array() override {
    frames_.pop_back();
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  enum class Level { Root, Colors, Other };
  struct Frame {
    Level level;
    bool checked;
    std::set<std::string, std::less<>> seen;
  };
  bool value() { return true; }
  std::vector<Frame> frames_;
  std::string key_;
};

template <class R>
void drop_undeclared(nlohmann::json& value) {
  if (!value.is_object()) return;
  for (auto it = value.begin(); it != value.end();) {
    if (declares<R>(it.key())) {
      ++it;
    } else {
      it = value.erase(it);
    }
  }
}

bool bare_file_name(std::string_view image) {
  if (image.empty() || image == "." || image == "..") return false;
  return std::filesystem::path(image).filename() == std::filesystem::path(image);
}

}  // namespace

json::Parsed<BundledThemeManifest> parse_bundled_theme_manifest(std::string_view text) {
  auto document = json::parse_document(text);
  if (!document) return error::unexpected(std::move(document).error());
  DuplicateFinder finder;
  nlohmann::json::sax_parse(text, &finder);
  if (finder.duplicate) {
    return error::unexpected(json::Error{"duplicate field `" + *finder.duplicate + "`"});
  }
  nlohmann::json& root = *document;
  drop_undeclared<BundledThemeManifest>(root);
  if (root.is_object()) {
    if (auto colors = root.find("colors"); colors != root.end()) {
      drop_undeclared<BundledThemeColors>(*colors);
    }
  }
  return json::from_value<BundledThemeManifest>(root);
}

error::Result<BundledTheme> read_bundled_theme(const lib::ShellHandle& shell,
                                               std::string_view preset_id) {
  if (auto valid = domain::manifest::validate_theme_id(preset_id); !valid) {
    return error::fail(std::move(valid).error());
  }
  auto root = bundled_engine_root(shell);
  if (!root) return error::fail(std::move(root).error());
  const std::filesystem::path directory = *root / "macos" / "presets" / preset_id;
  if (auto guard = reject_symlink(directory); !guard) return error::fail(std::move(guard).error());
  const std::filesystem::path description = directory / "theme.json";
  if (auto guard = reject_symlink(description); !guard) {
    return error::fail(std::move(guard).error());
  }
  auto bytes = read_bytes(description);
  if (!bytes) return error::fail(io_error("READ_BUNDLED_THEME_FAILED")(bytes.error()));
  auto manifest = parse_bundled_theme_manifest(*bytes);
  if (!manifest) return error::fail(error::CommandError::from_json(manifest.error()));
  if (manifest->schema_version != 1 || manifest->id != preset_id) {
    return error::fail("BUNDLED_THEME_ID_MISMATCH", kIdMismatch);
  }
  if (!domain::text_passes(manifest->name, 80))
    return error::fail("INVALID_BUNDLED_THEME_NAME", kInvalidName);
  if (!bare_file_name(manifest->image)) {
    return error::fail("INVALID_BUNDLED_THEME_IMAGE", kInvalidImage);
  }
  const std::filesystem::path image = directory / manifest->image;
  if (auto guard = reject_symlink(image); !guard) return error::fail(std::move(guard).error());
  std::error_code failure;
  const auto status = std::filesystem::symlink_status(image, failure);
  if (failure) return error::fail(io_error("READ_BUNDLED_THEME_IMAGE_FAILED")(failure));
  if (status.type() != std::filesystem::file_type::regular) {
    return error::fail("BUNDLED_THEME_IMAGE_MISSING", kImageMissing);
  }
  return BundledTheme{std::string(preset_id), std::move(manifest->name), directory, image};
}

}  // namespace platform
