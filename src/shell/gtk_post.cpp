#include "shell/gtk_post.h"

#include "shell/gtk_handles.h"

namespace shell::gtk {

// Like g_main_context_invoke, except that a thread which does not own the default context never
// runs the work itself: g_main_context_invoke would let any thread that can acquire the idle
// default context (before the loop starts, after it ends) run GTK work on the wrong thread.
void post(std::move_only_function<void()> work) {
  using Work = std::move_only_function<void()>;
  GMainContext* context = g_main_context_default();
  if (g_main_context_is_owner(context)) {
    work();
    return;
  }
  auto source = Ref<GSource, g_source_unref>::adopt(g_idle_source_new());
  g_source_set_priority(source.get(), G_PRIORITY_DEFAULT);
  g_source_set_callback(
      source.get(),
      [](gpointer data) -> gboolean {
        (*static_cast<Work*>(data))();
        return G_SOURCE_REMOVE;
      },
      new Work(std::move(work)), [](gpointer data) { delete static_cast<Work*>(data); });
  g_source_attach(source.get(), context);
}

}  // namespace shell::gtk
