/*
 * Names the blocking-pool turns; the "theme writer " prefix keeps every writer turn apart from
 * "engine".
 */
#include "commands/turns.h"

namespace commands {

std::string writer_turn(std::string_view id) {
  return "theme writer " + std::string(id);
}

std::string engine_turn() {
  return "engine";
}

}  // namespace commands
