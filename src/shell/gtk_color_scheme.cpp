/*
 * Keeps GTK's dark-theme preference in step with the desktop's colour scheme, read from the
 * settings portal. The constructor starts an asynchronous proxy request. on_proxy stores the
 * proxy, subscribes to its signals and asks for the current value, and on_read and on_signal both
 * hand the value to apply. One cancellable is shared by every pending call, so destruction cancels
 * them all.
 */
#include "shell/gtk_color_scheme.h"

#include <gtk/gtk.h>

#include <cstring>

namespace shell::gtk {
namespace {

constexpr const char* kNamespace = "org.freedesktop.appearance";
constexpr const char* kKey = "color-scheme";

// The portal's value may arrive wrapped in one or two variants: 1 prefers dark, 2 prefers light,
// 0 states no preference.
void apply(GVariant* value) {
  // The extra reference balances the one the adopting Ref drops, leaving the caller's reference
  // untouched.
  auto held = Ref<GVariant, g_variant_unref>::adopt(g_variant_ref(value));
  while (g_variant_is_of_type(held.get(), G_VARIANT_TYPE_VARIANT)) {
    held = Ref<GVariant, g_variant_unref>::adopt(g_variant_get_variant(held.get()));
  }
  // Any other type, after unwrapping, is ignored and leaves the setting as it was; any number but
  // 1 turns the dark preference off.
  if (!g_variant_is_of_type(held.get(), G_VARIANT_TYPE_UINT32)) return;
  GtkSettings* settings = gtk_settings_get_default();
  if (settings == nullptr) return;
  g_object_set(settings, "gtk-application-prefer-dark-theme",
               g_variant_get_uint32(held.get()) == 1 ? TRUE : FALSE, nullptr);
}

}  // namespace

SystemColorScheme::SystemColorScheme()
    : cancellable_(Ref<GCancellable>::adopt(g_cancellable_new())) {
  g_dbus_proxy_new_for_bus(G_BUS_TYPE_SESSION, G_DBUS_PROXY_FLAGS_DO_NOT_AUTO_START_AT_CONSTRUCTION,
                           nullptr, "org.freedesktop.portal.Desktop",
                           "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings",
                           cancellable_.get(), &SystemColorScheme::on_proxy, this);
}

SystemColorScheme::~SystemColorScheme() {
  // Pending calls still hold `this`; cancelling makes them finish without touching it.
  g_cancellable_cancel(cancellable_.get());
  changed_.disconnect();
}

void SystemColorScheme::on_proxy(GObject*, GAsyncResult* result, gpointer data) {
  Error error;
  GDBusProxy* proxy = g_dbus_proxy_new_for_bus_finish(result, error.out());
  if (proxy == nullptr) return;  // cancelled, or no session bus
  auto* self = static_cast<SystemColorScheme*>(data);
  self->proxy_ = Ref<GDBusProxy>::adopt(proxy);
  // The signal is connected before the Read call, so changes are followed from then on.
  self->changed_ = connect(proxy, "g-signal", &SystemColorScheme::on_signal, self);
  g_dbus_proxy_call(proxy, "Read", g_variant_new("(ss)", kNamespace, kKey), G_DBUS_CALL_FLAGS_NONE,
                    -1, self->cancellable_.get(), &SystemColorScheme::on_read, self);
}

void SystemColorScheme::on_read(GObject* proxy, GAsyncResult* result, gpointer) {
  Error error;
  GVariant* reply = g_dbus_proxy_call_finish(G_DBUS_PROXY(proxy), result, error.out());
  if (reply == nullptr) return;
  auto held = Ref<GVariant, g_variant_unref>::adopt(reply);
  // The Read reply is a tuple whose first child holds the value.
  auto value = Ref<GVariant, g_variant_unref>::adopt(g_variant_get_child_value(held.get(), 0));
  apply(value.get());
}

void SystemColorScheme::on_signal(GDBusProxy*, gchar*, gchar* signal, GVariant* parameters,
                                  gpointer) {
  if (std::strcmp(signal, "SettingChanged") != 0 ||
      !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) {
    return;
  }
  const gchar* name_space = nullptr;
  const gchar* key = nullptr;
  GVariant* value = nullptr;
  // The two strings borrow from parameters; the value comes back as a new reference, which is
  // adopted below.
  g_variant_get(parameters, "(&s&sv)", &name_space, &key, &value);
  auto held = Ref<GVariant, g_variant_unref>::adopt(value);
  if (std::strcmp(name_space, kNamespace) == 0 && std::strcmp(key, kKey) == 0) apply(value);
}

}  // namespace shell::gtk
