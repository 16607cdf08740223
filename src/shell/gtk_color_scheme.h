// GTK backend: follows the desktop's light or dark preference (the freedesktop settings portal),
// which the toolkit and the web view's prefers-color-scheme then reflect.
#pragma once

#include <gio/gio.h>

#include "shell/gtk_handles.h"

namespace shell::gtk {

class SystemColorScheme {
 public:
  // Starts asking the portal; changes apply as they come. Without a portal nothing changes.
  SystemColorScheme();
  ~SystemColorScheme();
  SystemColorScheme(const SystemColorScheme&) = delete;
  SystemColorScheme& operator=(const SystemColorScheme&) = delete;

 private:
  static void on_proxy(GObject*, GAsyncResult* result, gpointer self);
  static void on_read(GObject* proxy, GAsyncResult* result, gpointer self);
  static void on_signal(GDBusProxy*, gchar*, gchar* signal, GVariant* parameters, gpointer self);

  Ref<GCancellable> cancellable_;
  Ref<GDBusProxy> proxy_;
  Connection changed_;
};

}  // namespace shell::gtk
