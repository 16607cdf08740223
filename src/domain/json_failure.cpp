#include "domain/json_failure.h"

namespace domain {

error::CommandError json_failure(const json::Error& failure) {
  return error::CommandError("INVALID_MANIFEST_JSON", failure.message);
}

}  // namespace domain
