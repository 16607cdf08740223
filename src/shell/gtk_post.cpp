#include "shell/gtk_post.h"

#include <glib.h>

namespace shell::gtk {

// Like g_main_context_invoke, except that a thread which does not own the default context never
// runs the work itself: g_main_context_invoke would let any thread that can acquire the idle
// default context (before the loop starts, after it ends) run GTK work on the wrong thread.
void post(std::function<void()> work) {
  GMainContext* context = g_main_context_default();
  if (g_main_context_is_owner(context)) {
    work();
    return;
  }
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(work)),
      [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  g_source_attach(source, context);
  g_source_unref(source);
}

}  // namespace shell::gtk
