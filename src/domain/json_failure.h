// A failure of the record reader or writer as the command error it answers with.
#pragma once

#include "error/command_error.h"
#include "json/error.h"

namespace domain {

// "INVALID_MANIFEST_JSON" with the reader's own text, whatever the document: a manifest, a local
// theme, a preset or a document of the engine.
error::CommandError json_failure(const json::Error& failure);

}  // namespace domain
