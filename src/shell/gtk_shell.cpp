// GTK backend of the shell: GtkApplication (single instance on the D-Bus session bus), the web
// context with the page's scheme, the URL-scheme plugin and the URL opener.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "shell/gtk_color_scheme.h"
#include "shell/gtk_handles.h"
#include "shell/gtk_web_window.h"
#include "shell/launch_links.h"
#include "shell/shell.h"
#include "shell/shell_commands.h"

namespace shell {
namespace {

// How long a later launch waits for the running instance to take its arguments. GLib's own
// default is 25 seconds, and unbounded for the arguments themselves.
constexpr int kHandOverTimeoutMs = 5000;

// GApplication's object path for an application identifier.
std::string application_object_path(const std::string& id) {
  // Example: "a.b-c" becomes "/a/b_c". Dots turn into path separators and hyphens into
  // underscores, since D-Bus object paths allow neither.
  std::string path = "/" + id;
  std::ranges::replace(path, '.', '/');
  std::ranges::replace(path, '-', '_');
  return path;
}

bool is_dbus_error(const GError* error, const char* name) {
  // True only for an error that came from the remote side of a D-Bus call and carries exactly that
  // error name.
  if (error == nullptr || !g_dbus_error_is_remote_error(error)) return false;
  gtk::String remote(g_dbus_error_get_remote_error(error));
  return remote.str() == name;
}

// handed_over means this launch should end; no_running_instance means it should become the primary
// instance.
enum class HandOver { handed_over, no_running_instance };

// Hands a later launch's arguments and working directory to the running instance through
// GApplication's own command-line call, so that it arrives exactly as a launch handled by GLib
// would, but with a bounded wait; GLib's option parser never sees the arguments.
error::Expected<HandOver, std::string> hand_over(GDBusConnection* bus, const std::string& id,
                                                 const std::vector<std::string>& args,
                                                 const std::string& product) {
  gtk::Error error;
  // Asks the bus whether the identifier's name is owned, bounded by the same timeout; an
  // application's name on the bus is its identifier.
  auto owned = gtk::Ref<GVariant, g_variant_unref>::adopt(g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", id.c_str()), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE,
      kHandOverTimeoutMs, nullptr, error.out()));
  if (!owned) return error::unexpected("single-instance guard: " + error.message());
  gboolean has_owner = FALSE;
  g_variant_get(owned.get(), "(b)", &has_owner);
  if (!has_owner) return HandOver::no_running_instance;

  GVariantBuilder arguments;
  g_variant_builder_init(&arguments, G_VARIANT_TYPE("aay"));
  // Each argument goes as a byte string, so arguments that are not valid UTF-8 arrive unchanged.
  for (const auto& arg : args) g_variant_builder_add(&arguments, "^ay", arg.c_str());
  GVariantBuilder platform;
  g_variant_builder_init(&platform, G_VARIANT_TYPE_VARDICT);
  gtk::String cwd(g_get_current_dir());
  // The caller's working directory travels in the platform data under cwd, which on_command_line
  // reads on the running side.
  g_variant_builder_add(&platform, "{sv}", "cwd", g_variant_new_bytestring(cwd.get()));
  // NO_AUTO_START keeps the bus from starting a new instance to take the call; the exit status in
  // the reply is not used.
  auto answer = gtk::Ref<GVariant, g_variant_unref>::adopt(g_dbus_connection_call_sync(
      bus, id.c_str(), application_object_path(id).c_str(), "org.gtk.Application", "CommandLine",
      g_variant_new("(oaaya{sv})", "/org/gtk/Application/CommandLine", &arguments, &platform),
      G_VARIANT_TYPE("(i)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, kHandOverTimeoutMs, nullptr,
      error.out()));
  if (answer) return HandOver::handed_over;
  // A timeout means the running instance holds the name but does not answer within
  // kHandOverTimeoutMs.
  if (g_error_matches(*error.out(), G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) {
    return error::unexpected("the running " + product + " does not answer");
  }
  // The running instance ended between the two calls.
  if (is_dbus_error(*error.out(), "org.freedesktop.DBus.Error.ServiceUnknown") ||
      is_dbus_error(*error.out(), "org.freedesktop.DBus.Error.NameHasNoOwner")) {
    return HandOver::no_running_instance;
  }
  return error::unexpected("single-instance guard: " + error.message());
}

// One object serves as the shell, the window lookup and the services that commands use. setup must
// succeed before run. The window opens only from on_command_line or an automation session. Every
// callback receives this as its data, so the shell must outlive the application and web context it
// owns.
class GtkShell final : public Shell, public AppHandle, public ShellServices {
 public:
  GtkShell(ShellContext context, std::vector<std::string> args, CommandHandler handler,
           SecondLaunchCallback on_second_launch)
      : context_(std::move(context)),
        args_(std::move(args)),
        handler_(std::move(handler)),
        on_second_launch_(std::move(on_second_launch)) {}

  ~GtkShell() override {
    // The window's connections go before the objects they are connected to.
    window_.reset();
    session_signal_.disconnect();
    automation_.disconnect();
  }

  // Returns true when this process is the primary instance and should run, false when its launch
  // was handed to a running instance, and an error otherwise.
  error::Expected<bool, std::string> setup(std::vector<Plugin> plugins) {
    plugins_ = std::move(plugins);
    const std::string& id = context_.config.identifier;
    if (!g_application_id_is_valid(id.c_str())) {
      return error::unexpected("invalid application identifier " + id);
    }
    // GTK would end the process on its own when the display cannot be opened.
    if (!gtk_init_check(nullptr, nullptr)) {
      const char* display = g_getenv("DISPLAY");
      return error::unexpected(std::string("cannot open display ") +
                               (display != nullptr ? display : ""));
    }
    // The window's class is the identifier, as the desktop entry's StartupWMClass says; set after
    // GTK's start-up, which sets its own. The program name stays: it names the web view's data.
    gdk_set_program_class(id.c_str());
    const bool guarded = has_plugin(Plugin::single_instance);
    // Without the single-instance plugin the application is non-unique, so each launch runs on its
    // own; with it, GLib owns the identifier's name on the session bus.
    auto flags = static_cast<GApplicationFlags>(G_APPLICATION_HANDLES_COMMAND_LINE |
                                                (guarded ? 0 : G_APPLICATION_NON_UNIQUE));
    app_ = gtk::Ref<GtkApplication>::adopt(gtk_application_new(id.c_str(), flags));
    command_line_ = gtk::connect(app_.get(), "command-line", &GtkShell::on_command_line, this);
    // Quitting through the keyboard, as the desktop's own applications do.
    quit_ = gtk::Ref<GSimpleAction>::adopt(g_simple_action_new("quit", nullptr));
    quit_activate_ = gtk::connect(quit_.get(), "activate", &GtkShell::on_quit, this);
    g_action_map_add_action(G_ACTION_MAP(app_.get()), G_ACTION(quit_.get()));
    // The accelerator list ends with a null entry, as GTK requires.
    const char* quit_keys[] = {"<Primary>q", nullptr};
    gtk_application_set_accels_for_action(app_.get(), "app.quit", quit_keys);

    for (Plugin plugin : plugins_) {
      switch (plugin) {
        case Plugin::single_instance: {
          auto bus = gtk::Ref<GDBusConnection>::adopt(
              g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
          // Without a session bus GLib runs the application as its own primary instance.
          if (bus) {
            // The hand-over is tried before registering, so a later launch ends without ever
            // claiming the name.
            auto handed = hand_over(bus.get(), id, args_, context_.config.product_name);
            if (!handed) return error::unexpected(std::move(handed).error());
            if (*handed == HandOver::handed_over) return false;
          }
          gtk::Error error;
          // Registering claims the name; if another launch claimed it first, the application
          // becomes remote instead of failing.
          if (!g_application_register(G_APPLICATION(app_.get()), nullptr, error.out())) {
            return error::unexpected("single-instance guard: " + error.message());
          }
          if (g_application_get_is_remote(G_APPLICATION(app_.get()))) {
            // Another launch became the running instance in the meantime.
            auto handed = hand_over(bus.get(), id, args_, context_.config.product_name);
            if (!handed) return error::unexpected(std::move(handed).error());
            if (*handed == HandOver::handed_over) return false;
            return error::unexpected("single-instance guard: the running " +
                                     context_.config.product_name + " ended during this launch");
          }
          break;
        }
        case Plugin::url_scheme:
          // LaunchLinks is built from the configured schemes and this launch's arguments; without
          // this plugin links_ stays default-built.
          links_ = LaunchLinks(context_.config.url_schemes, args_);
          break;
        case Plugin::core:
        case Plugin::opener:
          break;
      }
    }
    // Guarded launches registered inside the loop above; an unguarded one registers here, after
    // the plugins.
    if (!guarded) {
      gtk::Error error;
      if (!g_application_register(G_APPLICATION(app_.get()), nullptr, error.out())) {
        return error::unexpected("cannot register the application: " + error.message());
      }
    }
    // Only a primary instance creates the web context and the colour scheme follower; a hand-over
    // returns before this.
    setup_web_context();
    return true;
  }

  error::Expected<error::Unit, std::string> run() override {
    // Blocks until the application quits; a window that failed to open is reported afterwards as
    // the run's error.
    run_application();
    if (setup_failure_) return error::unexpected(*setup_failure_);
    return error::Unit{};
  }

  // AppHandle
  Window* window(std::string_view label) override {
    // Only the configured window's label finds it, and only once the window has opened.
    return window_ && label == context_.config.window.label ? window_.get() : nullptr;
  }

  // ShellServices
  std::optional<std::vector<std::string>> launch_urls() override { return links_.launch_urls(); }
  std::uint32_t listen(const std::string& event) override {
    if (!window_) return 0;
    // links_ learns of each new listener together with a function that emits to the page.
    const std::uint32_t id = window_->listen(event);
    links_.listening(event, [this](std::string_view name, const std::string& payload) {
      return emit_to_page(name, payload);
    });
    return id;
  }
  void unlisten(const std::string& event, std::uint32_t id) override {
    if (window_) window_->unlisten(event, id);
  }
  void emit(const std::string& event, const std::string& payload_json) override {
    emit_to_page(event, payload_json);
  }
  void open_url(const std::string& url, ipc::Responder respond) override {
    // The responder goes to the heap because the C callback carries only a pointer. The callback
    // takes it back into a unique_ptr, answers exactly once and frees it.
    auto* heap = new ipc::Responder(std::move(respond));
    g_app_info_launch_default_for_uri_async(
        url.c_str(), nullptr, nullptr,
        [](GObject*, GAsyncResult* result, gpointer data) {
          std::unique_ptr<ipc::Responder> respond(static_cast<ipc::Responder*>(data));
          gtk::Error error;
          if (g_app_info_launch_default_for_uri_finish(result, error.out())) {
            (*respond)(ipc::Answer{true, "null"});
          } else {
            (*respond)(ipc::Answer{false, json_text(error.message())});
          }
        },
        heap);
  }
  bool has_plugin(Plugin plugin) const override {
    // core counts as present whether or not it was listed.
    return plugin == Plugin::core || std::ranges::find(plugins_, plugin) != plugins_.end();
  }

 private:
  void run_application() {
    // GLib would read some of the arguments as its own options (such as a service mode without a
    // window); the shell keeps the arguments itself and GLib sees only the program.
    char* argv[] = {args_.empty() ? nullptr : args_.front().data(), nullptr};
    g_application_run(G_APPLICATION(app_.get()), argv[0] != nullptr ? 1 : 0, argv);
  }

  bool launched_with_automation() const {
#ifdef KT_AUTOMATION
    // WebKitWebDriver starts the test build with the address of its inspector server.
    return g_getenv("WEBKIT_INSPECTOR_SERVER") != nullptr;
#else
    return false;
#endif
  }

  void setup_web_context() {
    color_scheme_ = std::make_unique<gtk::SystemColorScheme>();
    web_ = gtk::Ref<WebKitWebContext>::adopt(webkit_web_context_new());
    // The scheme keeps a pointer to context_, which is declared before web_ and so is destroyed
    // after it.
    gtk::register_page_scheme(web_.get(), &context_);
#ifdef KT_AUTOMATION
    // Automation is allowed only in builds with KT_AUTOMATION; on_automation_started then names
    // the application for each session.
    webkit_web_context_set_automation_allowed(web_.get(), TRUE);
    automation_ =
        gtk::connect(web_.get(), "automation-started", &GtkShell::on_automation_started, this);
#endif
  }

  // False when no listener of the page took the event, or there is no window.
  bool emit_to_page(std::string_view event, const std::string& payload_json) {
    return window_ && window_->emit(std::string(event), payload_json);
  }

  error::Expected<error::Unit, std::string> ensure_window() {
    // A second launch or automation request reuses the window that is already open.
    if (window_) return error::Unit{};
    // The window receives pointers to context_, this shell and handler_, all members that outlive
    // window_.
    gtk::WebWindow::Options options{&context_, this, &handler_, launched_with_automation()};
    auto window = gtk::WebWindow::create(app_.get(), web_.get(), options);
    if (!window) return error::unexpected(std::move(window).error());
    window_ = std::move(*window);
    return error::Unit{};
  }

  static void on_quit(GSimpleAction*, GVariant*, gpointer data) {
    // Quitting ends g_application_run, which returns control to run.
    g_application_quit(G_APPLICATION(static_cast<GtkShell*>(data)->app_.get()));
  }

  static int on_command_line(GApplication*, GApplicationCommandLine* line, gpointer data) {
    auto* self = static_cast<GtkShell*>(data);
    // The primary instance's own launch arrives as a local command line and opens the window; a
    // failure is kept for run and quits the application.
    if (!g_application_command_line_get_is_remote(line)) {
      if (auto made = self->ensure_window(); !made) {
        self->setup_failure_ = made.error();
        g_application_quit(G_APPLICATION(self->app_.get()));
      }
      return 0;
    }
    // A remote command line is a later launch that was handed over. Its arguments and cwd go to
    // the second-launch callback and then to links_, both on this thread.
    int argc = 0;
    gchar** argv = g_application_command_line_get_arguments(line, &argc);
    std::vector<std::string> args(argv, argv + argc);
    g_strfreev(argv);
    const char* cwd = g_application_command_line_get_cwd(line);
    if (self->on_second_launch_) self->on_second_launch_(*self, args, cwd != nullptr ? cwd : "");
    self->links_.later_launch(args, [self](std::string_view name, const std::string& payload) {
      return self->emit_to_page(name, payload);
    });
    // The returned value is the exit status the later launch receives.
    return 0;
  }

#ifdef KT_AUTOMATION
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                    gpointer data) {
    auto* self = static_cast<GtkShell*>(data);
    auto info = gtk::Ref<WebKitApplicationInfo, webkit_application_info_unref>::adopt(
        webkit_application_info_new());
    webkit_application_info_set_name(info.get(), self->context_.config.product_name.c_str());
    webkit_automation_session_set_application_info(session, info.get());
    // A new session replaces the previous one. Its create-web-view handler is disconnected first,
    // and the session is referenced because the signal only lends it.
    self->session_signal_.disconnect();
    self->session_ =
        gtk::Ref<WebKitAutomationSession>::adopt(WEBKIT_AUTOMATION_SESSION(g_object_ref(session)));
    self->session_signal_ =
        gtk::connect(session, "create-web-view", &GtkShell::on_create_web_view, self);
  }

  static WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
    auto* self = static_cast<GtkShell*>(data);
    // The automation session gets the one window's web view, which is opened first if needed; null
    // tells it no view could be made.
    if (!self->ensure_window()) return nullptr;
    return self->window_->web_view();
  }
#endif

  ShellContext context_;
  std::vector<std::string> args_;
  CommandHandler handler_;
  SecondLaunchCallback on_second_launch_;
  // Fixed before the window opens.
  std::vector<Plugin> plugins_;
  // Without the URL-scheme plugin no argument is a link.
  LaunchLinks links_;
  // Set by on_command_line when the window cannot open; run reports it.
  std::optional<std::string> setup_failure_;
  gtk::Ref<GtkApplication> app_;
  gtk::Ref<WebKitWebContext> web_;
  gtk::Ref<WebKitAutomationSession> session_;
  gtk::Ref<GSimpleAction> quit_;
  gtk::Connection command_line_;
  gtk::Connection quit_activate_;
  gtk::Connection automation_;
  gtk::Connection session_signal_;
  std::unique_ptr<gtk::SystemColorScheme> color_scheme_;
  // Declared last so it is destroyed first, though the destructor already resets it.
  std::unique_ptr<gtk::WebWindow> window_;
};

}  // namespace

// Everything the builder collects until build hands it to a GtkShell.
struct Builder::Impl {
  std::vector<Plugin> plugins;
  SecondLaunchCallback on_second_launch;
  CommandHandler handler;
};

Builder::Builder() : impl_(std::make_unique<Impl>()) {}
Builder::~Builder() = default;

Builder& Builder::plugin_single_instance(SecondLaunchCallback callback) {
  impl_->plugins.push_back(Plugin::single_instance);
  // Only one second-launch callback is kept; a later call replaces it and lists the plugin again.
  impl_->on_second_launch = std::move(callback);
  return *this;
}

Builder& Builder::plugin_url_scheme() {
  impl_->plugins.push_back(Plugin::url_scheme);
  return *this;
}

Builder& Builder::plugin_opener() {
  impl_->plugins.push_back(Plugin::opener);
  return *this;
}

Builder& Builder::invoke_handler(CommandHandler handler) {
  impl_->handler = std::move(handler);
  return *this;
}

error::Expected<std::unique_ptr<Shell>, std::string> Builder::build(ShellContext context, int argc,
                                                                    char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  // Copied so that the defaults filled in below leave the builder's handler as it was.
  auto handler = impl_->handler;
  if (!handler.handle) {
    // Without a handler, every IPC call is answered with a command-not-found error.
    handler.handle = [](ipc::IpcRequest request) {
      request.respond(ipc::Answer{false, json_text(ipc::command_not_found(request.name))});
    };
  }
  // Without a spawn function, work runs at once on the calling thread.
  if (!handler.spawn) handler.spawn = [](std::move_only_function<void()> work) { work(); };
  auto shell = std::make_unique<GtkShell>(std::move(context), std::move(args), std::move(handler),
                                          impl_->on_second_launch);
  auto primary = shell->setup(impl_->plugins);
  if (!primary) return error::unexpected(std::move(primary).error());
  // A null shell with no error means the launch was handed to the running instance and the process
  // should end.
  if (!*primary) return std::unique_ptr<Shell>();
  return std::unique_ptr<Shell>(std::move(shell));
}

}  // namespace shell
