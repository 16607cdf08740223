// The shell's plugins: what a builder adds to the shell, and what each of its own commands
// belongs to.
#pragma once

namespace shell {

enum class Plugin {
  core,  // the shell itself: always present, never added
  single_instance,
  url_scheme,
  opener,
};

}  // namespace shell
