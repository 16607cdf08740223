#include "app/run.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "app/command_host.h"
#include "app/paths.h"
#include "build_config.h"
#include "shell/context.h"
#include "shell/shell.h"

namespace app {
namespace {

constexpr std::size_t kContextStack = 8 * 1024 * 1024;
constexpr int kAbnormalEnd = 101;

int stop(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  return kAbnormalEnd;
}

std::string running_failure(const std::string& cause) {
  return std::string("error while running ") + build_config::kProductName + ": " + cause;
}

// The system's reaction to a later launch: bring the window forward; the launch's arguments and
// working directory are not used.
void on_second_launch(shell::AppHandle& app, std::vector<std::string>, std::string) {
  shell::Window* window = app.window("main");
  if (window == nullptr) return;
  (void)window->show();
  (void)window->set_focus();
}

// The resource directory, found from the running executable's own path.
error::Expected<std::filesystem::path, std::string> executable_resource_dir() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return error::unexpected(ec.message());
  return resource_dir_for_executable(exe);
}

struct ContextJob {
  std::optional<error::Expected<shell::ShellContext, std::string>> result;
};

void* build_context_job(void* data) {
  static_cast<ContextJob*>(data)->result = shell::build_context();
  return nullptr;
}

}  // namespace

int run(int argc, char** argv) {
  shell::Builder builder;
  builder.plugin_single_instance(on_second_launch).plugin_url_scheme().plugin_opener();

  // The context is built on a thread of its own with a generous stack, and waited for. It comes
  // before the command runtime's threads, so that a process short of room for threads fails
  // here with the message that names this thread.
  ContextJob job;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kContextStack);
  pthread_t thread{};
  const int created = pthread_create(&thread, &attributes, build_context_job, &job);
  pthread_attr_destroy(&attributes);
  if (created != 0) {
    return stop("unable to create thread with 8MiB stack: " +
                std::system_category().message(created));
  }
  pthread_join(thread, nullptr);
  if (!job.result || !*job.result) {
    return stop("failed to create the shell context: " +
                (job.result ? job.result->error() : std::string("no result")));
  }

  // The command runtime and the network thread start with the shell; their failure is the
  // shell's.
  auto resources = executable_resource_dir();
  if (!resources) return stop(running_failure(resources.error()));
  auto host =
      CommandHost::start(std::make_shared<const FixedShellHandle>(*resources, std::getenv("HOME")));
  if (!host) return stop(running_failure(host.error()));
  std::shared_ptr<CommandHost> commands = std::move(*host);
  builder.invoke_handler(shell::CommandHandler{
      [commands](ipc::IpcRequest request) { commands->handle(std::move(request)); },
      [commands](std::move_only_function<void()> work) { commands->spawn(std::move(work)); }});

  auto shell = builder.build(std::move(**job.result), argc, argv);
  if (!shell) return stop(running_failure(shell.error()));
  if (!*shell) return 0;  // handed to the running instance
  auto ran = (*shell)->run();
  if (!ran) return stop("Failed to setup app: " + ran.error());
  // The event loop has ended: the process ends now, cutting off any command still running
  // rather than waiting for it.
  std::fflush(nullptr);
  std::_Exit(0);
}

}  // namespace app
