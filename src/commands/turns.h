// The turns that commands take on the blocking pool (runtime::Runtime::spawn_blocking_in_turn):
// the jobs of one turn run one at a time, in the order they were handed over, and a job waiting
// for its turn holds no thread. Each kind of turn has a name of its own form, so that two kinds
// never meet in one turn, whatever id a theme has.
#pragma once

#include <string>
#include <string_view>

namespace commands {

// The turn that the writers of theme `id` (its installs and local saves) take in this process.
// They would only wait for one another on the theme's lock: in turn, the writers waiting for a
// lock that another process holds take one thread of the blocking pool between them, and the
// pool stays free for every other command (how long each waits: commands::themes::writer_wait).
std::string writer_turn(std::string_view id);

// The turn that the engine commands that change the engine or the host (install, apply,
// restore) take in this process. Their scripts share the host's state file and the active-theme
// document, and the engine orders nothing, so two of them at once could leave the host showing
// one theme while the document describes another. In turn, a second one waits for the first, its
// status included, and sees what the first left. The turn orders the commands of one process
// only: nothing orders them against another process's (kestro-theme-ipc beside the
// application, say). The status command only reads, and takes no turn.
std::string engine_turn();

}  // namespace commands
