// The application's command table: one row per IPC command whose body exists.
#pragma once

#include "lib.h"

namespace lib {

CommandTable command_table();

}  // namespace lib
