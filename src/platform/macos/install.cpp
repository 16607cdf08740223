/*
 * Installs the engine by running the shipped install script with --no-launchers and --no-launch,
 * after a status check. While the host runs, it returns a confirmation asking the user to close
 * it, and installs nothing. No flag overrides this, so every call gives the same answer until
 * status sees the host closed.
 */
#include "platform/macos/operations.h"
#include "platform/macos/status.h"
#include "platform/paths.h"
#include "platform/process.h"

namespace platform::macos {
namespace {

constexpr std::string_view kCloseHostFirst = "请先保存工作并关闭 Kestro，然后再次点击安装。";
constexpr std::string_view kInstalled = "Nimbrel Skin 引擎安装完成。";

}  // namespace

error::Result<EngineOperation> install(const ipc::ShellHandle& shell) {
  auto current = status(shell);
  if (!current) return error::fail(std::move(current).error());
  // Installing replaces files the running host has open; only the user can close it.
  if (current->kestro_running) {
    return EngineOperation::confirm("install", std::string(kCloseHostFirst));
  }
  auto script = bundled_operation_script(shell, kInstallScript);
  if (!script) return error::fail(std::move(script).error());
  auto run = process::run_fixed({script->string(), "--no-launchers", "--no-launch"},
                                kOperationLimitSeconds);
  if (!run) return error::fail(std::move(run).error());
  return EngineOperation::done("install", std::string(kInstalled));
}

}  // namespace platform::macos
