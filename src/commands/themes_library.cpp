/*
 * Runs the theme library's commands as blocking jobs. Each resolves the app data directory first,
 * then hands run_blocking a closure that calls the matching theme_store function with that
 * directory, under a task-failure code of its own. The listing and the reads take no turn.
 * save_local_theme takes the writer turn of the draft's id when the draft has one, and passes a
 * writer_wait stamped at hand-off.
 */
#include "commands/themes.h"
#include "commands/turns.h"
#include "error/codes.h"
#include "services/theme_store.h"

namespace commands::themes {

namespace ts = services::theme_store;

error::Result<std::filesystem::path> app_data_dir(const Context& context) {
  auto dir = context.shell->app_data_dir();
  // The shell's error text is kept, under APP_DATA_PATH_FAILED.
  if (!dir) return error::fail(error::code::APP_DATA_PATH_FAILED, std::move(dir).error());
  return std::move(*dir);
}

namespace {

// Resolves the application data directory on the worker, then runs `operation(dir)` as the
// command's blocking job, in `turn` when it has one.
template <class T, class Operation>
void run_in_library(const Context& context, std::string_view task_failure_code, Operation operation,
                    Done<T> done, std::optional<std::string> turn = std::nullopt) {
  auto dir = app_data_dir(context);
  // When the directory cannot be resolved, done hears the error and no job is scheduled.
  if (!dir) {
    done(error::fail(std::move(dir).error()));
    return;
  }
  run_blocking<T>(
      context, task_failure_code,
      [dir = std::move(*dir), operation = std::move(operation)]() mutable -> error::Result<T> {
        return operation(dir);
      },
      std::move(done), std::move(turn));
}

}  // namespace

// Pairs the moment the write was asked for with the context's writer_lock_wait. Callers take it
// when a command is handed over, before its job waits for a turn.
ts::WriterWait writer_wait(const Context& context) {
  return {.asked = std::chrono::steady_clock::now(), .bound = context.writer_lock_wait};
}

void list_installed_themes(const Context& context,
                           Done<std::vector<ts::InstalledThemeSummary>> done) {
  // The listing only reads, so it runs with no turn.
  run_in_library<std::vector<ts::InstalledThemeSummary>>(
      context, error::code::THEME_LIST_TASK_FAILED,
      [](const std::filesystem::path& dir) { return ts::list_installed_themes(dir); },
      std::move(done));
}

void read_installed_theme_artwork(const Context& context, std::string theme_id,
                                  Done<ts::InstalledThemeArtwork> done) {
  run_in_library<ts::InstalledThemeArtwork>(
      context, error::code::THEME_ARTWORK_TASK_FAILED,
      [id = std::move(theme_id)](const std::filesystem::path& dir) {
        return ts::read_installed_theme_artwork(dir, id);
      },
      std::move(done));
}

void read_installed_theme_for_edit(const Context& context, std::string theme_id,
                                   Done<ts::EditableInstalledTheme> done) {
  run_in_library<ts::EditableInstalledTheme>(
      context, error::code::THEME_EDIT_TASK_FAILED,
      [id = std::move(theme_id)](const std::filesystem::path& dir) {
        return ts::read_installed_theme_for_edit(dir, id);
      },
      std::move(done));
}

void save_local_theme(const Context& context, domain::local_theme::LocalThemeDraft draft,
                      std::vector<std::uint8_t> image_bytes, Done<ts::SavedLocalTheme> done) {
  // A draft without an id becomes a new theme, which no other writer can be writing.
  auto turn = draft.id ? std::optional(writer_turn(*draft.id)) : std::nullopt;
  // An existing id shares the writer turn with installs of the same id, so a save and an install
  // of one theme never run at once in this process.
  run_in_library<ts::SavedLocalTheme>(
      context, error::code::SAVE_THEME_TASK_FAILED,
      [draft = std::move(draft), bytes = std::move(image_bytes),
       wait = writer_wait(context)](const std::filesystem::path& dir) {
        return ts::save_local_theme(dir, draft, bytes, wait);
      },
      std::move(done), std::move(turn));
}

}  // namespace commands::themes
