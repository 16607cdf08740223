// The desktop web-view shell, independent of the toolkit that carries it: plugins, the handler of
// the system's commands, and the event loop.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "error/expected.h"
#include "ipc/ipc.h"
#include "shell/context.h"

namespace shell {

class Window {
 public:
  virtual ~Window() = default;
  virtual error::Expected<error::Unit, std::string> show() = 0;
  virtual error::Expected<error::Unit, std::string> set_focus() = 0;
};

// The running shell as the single-instance callback sees it.
class AppHandle {
 public:
  virtual ~AppHandle() = default;
  virtual Window* window(std::string_view label) = 0;
};

// Called in the running instance once for each later launch, with its arguments and working
// directory.
using SecondLaunchCallback =
    std::function<void(AppHandle&, std::vector<std::string> args, std::string cwd)>;

// The system's commands as the shell reaches them; both members may be called from any thread.
struct CommandHandler {
  // The handler of every IPC call that is not the shell's own; answers each exactly once, a name
  // it does not know included.
  std::function<void(ipc::IpcRequest)> handle;
  // Runs work off the GTK thread: the shell reads and answers its page's calls there.
  std::function<void(std::move_only_function<void()>)> spawn;
};

class Shell {
 public:
  virtual ~Shell() = default;
  // Runs the event loop until the last window closes or the user quits; fails when the window
  // "main" cannot be created.
  virtual error::Expected<error::Unit, std::string> run() = 0;
};

class Builder {
 public:
  Builder();
  ~Builder();
  Builder(const Builder&) = delete;
  Builder& operator=(const Builder&) = delete;

  Builder& plugin_single_instance(SecondLaunchCallback callback);
  Builder& plugin_url_scheme();
  Builder& plugin_opener();
  Builder& invoke_handler(CommandHandler handler);

  // Sets up the shell and its plugins in their order of registration. Null (and no failure) when
  // the single-instance guard handed this launch to a running instance.
  error::Expected<std::unique_ptr<Shell>, std::string> build(ShellContext context, int argc,
                                                             char** argv);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace shell
