// The engine's status: is the installed copy current, and what does the status script report.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "error/result.h"
#include "lib.h"
#include "platform/engine_status.h"

namespace platform::macos {

// The trimmed text of "VERSION" under an engine root; nothing when it cannot be read, is not
// UTF-8 or is blank.
std::optional<std::string> engine_version(const std::filesystem::path& engine_root);

// Both "assets/nimbrel-skin.css" files could be read and hold the same bytes.
bool visual_layer_matches(const std::filesystem::path& shipped_root,
                          const std::filesystem::path& installed_root);

// Fills the record from the status script's trimmed output; INVALID_MANIFEST_JSON when the
// output is not exactly one JSON value.
error::Result<EngineStatus> status_from_output(bool installed, std::string_view out,
                                               std::string detail);

// Compares the installed copy with the shipped one, then runs the chosen status script.
error::Result<EngineStatus> status(const lib::ShellHandle& shell);

}  // namespace platform::macos
