/*
 * Turns every JSON reader or writer error into INVALID_MANIFEST_JSON, keeping only its message.
 */
#include "domain/json_failure.h"

#include "error/codes.h"

namespace domain {

error::CommandError json_failure(const json::Error& failure) {
  return error::CommandError(error::code::INVALID_MANIFEST_JSON, failure.message);
}

}  // namespace domain
