/*
 * Builds the window that shows the embedded page in a WebKit view, serves the page files through a
 * custom URI scheme, and connects page script messages to the shell's call handling. create sets
 * up a user content manager with the bridge script and a message handler that can reply, builds
 * the view and the window, connects the load, policy, close and destroy signals, and then loads
 * the page under kPageOrigin. Messages arrive on the GTK thread in on_message and are run on a
 * worker through the handler's spawn. The answer returns to the GTK thread through post.
 * on_load_changed keeps document_ in step with the committed address, and on_destroy clears the
 * widget pointers so that later calls report the window as closed.
 */
#include "shell/gtk_web_window.h"

#include <libsoup/soup.h>

#include "shell/gtk_post.h"

namespace shell::gtk {
namespace {

// Owns a text that the script engine handed over, wherever it goes.
struct FreeText {
  // Used as a unique_ptr deleter, so text from jsc_value_to_string is released whenever the worker
  // lambda that holds it is destroyed.
  void operator()(gchar* text) const { g_free(text); }
};

// The reply and the script context belong to the GTK thread: both are used and released there.
// The answer's text is made where the answer was given.
ipc::Responder responder_for(WebKitScriptMessageReply* reply, JSCValue* value) {
  using Reply = Ref<WebKitScriptMessageReply, webkit_script_message_reply_unref>;
  // Each object gets an extra reference, so the reply and the context stay alive after the signal
  // handler returns. reply_once makes the delivery below run once, even when every responder copy
  // is dropped without an answer.
  return reply_once([reply = Reply::adopt(webkit_script_message_reply_ref(reply)),
                     js = Ref<JSCContext>::adopt(JSC_CONTEXT(
                         g_object_ref(jsc_value_get_context(value))))](std::string text) mutable {
    // The responder may be called on a worker thread, so the string value is built and the reply
    // returned inside the posted task. The moved Refs are released when that task ends.
    post([reply = std::move(reply), js = std::move(js), text = std::move(text)] {
      // The text is what reply_text produced: '1' or '0' followed by the JSON value.
      auto value = Ref<JSCValue>::adopt(jsc_value_new_string(js.get(), text.c_str()));
      webkit_script_message_reply_return_value(reply.get(), value.get());
    });
  });
}

// URI scheme callback, where data is the ShellContext given at registration. page_resource maps
// the URI and path to an embedded file and says whether it gets the policy header. Each failure
// finishes the request with a GError instead of a response.
void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto* context = static_cast<const ShellContext*>(data);
  const auto resource = page_resource(*context, webkit_uri_scheme_request_get_uri(request),
                                      webkit_uri_scheme_request_get_path(request));
  Error error;
  if (!resource) {
    // Passing the message through "%s" keeps percent signs in it from being read as format
    // directives.
    g_set_error(error.out(), G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "%s", resource.error().c_str());
    webkit_uri_scheme_request_finish_error(request, *error.out());
    return;
  }
  const embedded::PageFile* file = resource->file;
  auto bytes = decompress(*file);
  if (!bytes) {
    g_set_error(error.out(), G_IO_ERROR, G_IO_ERROR_FAILED, "%s", bytes.error().c_str());
    webkit_uri_scheme_request_finish_error(request, *error.out());
    return;
  }
  // The size is read before the move below empties *bytes.
  const gsize size = bytes->size();
  // Moving the string to the heap lets GBytes point at its buffer without a copy. The free func
  // deletes it when the last GBytes reference goes, which can be after serve returns, because the
  // stream holds the bytes.
  auto* heap = new std::string(std::move(*bytes));
  Ref<GBytes, g_bytes_unref> body = Ref<GBytes, g_bytes_unref>::adopt(g_bytes_new_with_free_func(
      heap->data(), heap->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, heap));
  auto stream = Ref<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(body.get()));
  auto response = Ref<WebKitURISchemeResponse>::adopt(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
  webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
  // For example, a mime of "text/html" gives "text/html; charset=utf-8". The charset is appended
  // to every served file's type.
  const std::string type = std::string(file->mime) + "; charset=utf-8";
  webkit_uri_scheme_response_set_content_type(response.get(), type.c_str());
  // Only resources marked with_policy carry context->index_csp as their Content-Security-Policy.
  if (resource->with_policy) {
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Security-Policy", context->index_csp.c_str());
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  }
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

// context becomes the callback's user data with no destroy notify, so it must outlive the scheme's
// use by this web context. The const_cast only fits the gpointer parameter, since serve reads it
// as const.
void register_page_scheme(WebKitWebContext* web, const ShellContext* context) {
  webkit_web_context_register_uri_scheme(web, kPageScheme, serve,
                                         const_cast<ShellContext*>(context), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web);
  webkit_security_manager_register_uri_scheme_as_secure(security, kPageScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kPageScheme);
}

// The steps run in order: route, content manager, view and window, window settings, signals, and
// then the page load. An early error return destroys self through the unique_ptr.
error::Expected<std::unique_ptr<WebWindow>, std::string> WebWindow::create(GtkApplication* app,
                                                                           WebKitWebContext* web,
                                                                           Options options) {
  const ShellContext& context = *options.context;
  const WindowConfig& config = context.config.window;
  // The constructor is private, so make_unique cannot reach it.
  std::unique_ptr<WebWindow> self(new WebWindow(options));
  // Only the application's own page gets this far with a call (handle_message), so the grant
  // for the locally served page applies.
  self->route_ = std::make_shared<const PageCallRoute>(PageCallRoute{
      &context.config, options.services, Caller{config.label, true}, options.handler->handle,
      [](std::move_only_function<void()> work) { post(std::move(work)); }});

  self->content_ = Ref<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  const std::string allow = std::string(kPageOrigin) + "/*";
  const char* allow_list[] = {allow.c_str(), nullptr};
  auto bridge = Ref<WebKitUserScript, webkit_user_script_unref>::adopt(
      webkit_user_script_new(context.bridge_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr));
  webkit_user_content_manager_add_script(self->content_.get(), bridge.get());
  // The name "kestro" must match the detail of the signal connected below, or messages never reach
  // on_message.
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(self->content_.get(),
                                                                              "kestro", nullptr)) {
    return error::unexpected(std::string("cannot register the IPC message handler"));
  }
  self->message_ = connect(self->content_.get(), "script-message-with-reply-received::kestro",
                           &WebWindow::on_message, self.get());

  auto settings = Ref<WebKitSettings>::adopt(webkit_settings_new());
  webkit_settings_set_enable_javascript(settings.get(), TRUE);
#ifndef NDEBUG
  webkit_settings_set_enable_developer_extras(settings.get(), TRUE);
#endif
  // The web context, the content manager and the automation flag are passed to g_object_new
  // because WebKitWebView takes them only at construction.
  GtkWidget* view = GTK_WIDGET(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web, "user-content-manager",
                   self->content_.get(), "settings", settings.get(), "is-controlled-by-automation",
                   options.controlled_by_automation ? TRUE : FALSE, nullptr));
  GtkWidget* window = gtk_application_window_new(app);
  if (view == nullptr || window == nullptr) {
    return error::unexpected(std::string("cannot create the window ") + config.label);
  }
  self->view_ = WEBKIT_WEB_VIEW(view);
  self->window_ = window;

  GtkWindow* w = GTK_WINDOW(window);
  gtk_window_set_title(w, config.title.c_str());
  gtk_window_set_default_size(w, config.width, config.height);
  // Zero-initialised, and only the minimum size is applied because GDK_HINT_MIN_SIZE is the only
  // flag passed.
  GdkGeometry hints{};
  hints.min_width = config.min_width;
  hints.min_height = config.min_height;
  gtk_window_set_geometry_hints(w, nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(w, config.resizable ? TRUE : FALSE);
  gtk_window_set_decorated(w, config.decorations ? TRUE : FALSE);
  if (config.center) gtk_window_set_position(w, GTK_WIN_POS_CENTER);
  // g_bytes_new_static does not copy, so context.icon_rgba must stay alive and unchanged while the
  // icon is in use.
  auto icon_bytes = Ref<GBytes, g_bytes_unref>::adopt(
      g_bytes_new_static(context.icon_rgba.data(), context.icon_rgba.size()));
  // The bytes are read as 32x32 RGBA with 8 bits per sample and a rowstride of 32*4 = 128, so
  // icon_rgba must hold at least 32*32*4 = 4096 bytes.
  auto icon = Ref<GdkPixbuf>::adopt(
      gdk_pixbuf_new_from_bytes(icon_bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, 32, 32, 32 * 4));
  gtk_window_set_icon(w, icon.get());
  gtk_container_add(GTK_CONTAINER(window), view);

  // Each handler gets the raw self.get() pointer as its data. The destructor and on_destroy
  // disconnect these four signals.
  self->load_ = connect(view, "load-changed", &WebWindow::on_load_changed, self.get());
  self->policy_ = connect(view, "decide-policy", &WebWindow::on_decide_policy, self.get());
  self->destroy_ = connect(window, "destroy", &WebWindow::on_destroy, self.get());
  self->close_ = connect(view, "close", &WebWindow::on_close, self.get());
  // For example, a config.url of "index.html" loads kPageOrigin + "/index.html", which is_own_page
  // accepts.
  const std::string page = std::string(kPageOrigin) + "/" + config.url;
  webkit_web_view_load_uri(self->view_, page.c_str());
  if (config.visible) gtk_widget_show_all(window);
  if (config.focus) gtk_window_present(w);
  return self;
}

// When window_ is already null, on_destroy has disconnected these signals.
WebWindow::~WebWindow() {
  if (window_ != nullptr) {
    load_.disconnect();
    policy_.disconnect();
    close_.disconnect();
    destroy_.disconnect();
  }
}

error::Expected<error::Unit, std::string> WebWindow::show() {
  // window_ is null only after on_destroy.
  if (window_ == nullptr) return error::unexpected(std::string("the window was closed"));
  gtk_widget_show(window_);
  return error::Unit{};
}

error::Expected<error::Unit, std::string> WebWindow::set_focus() {
  if (window_ == nullptr) return error::unexpected(std::string("the window was closed"));
  gtk_window_present(GTK_WINDOW(window_));
  return error::Unit{};
}

// Ids come from document_, so an id is not reused within the window's life, even across documents.
std::uint32_t WebWindow::listen(const std::string& event) {
  return document_.listen(event);
}

void WebWindow::unlisten(const std::string& event, std::uint32_t id) {
  document_.unlisten(event, id);
}

// The script's result is not awaited, because no callback is given. The function returns false
// once the view is destroyed or when the current document has no listener for the event.
bool WebWindow::emit(const std::string& event, const std::string& payload_json) {
  if (view_ == nullptr) return false;
  const auto script = document_.event_script(event, payload_json);
  if (!script) return false;
  webkit_web_view_evaluate_javascript(view_, script->c_str(), static_cast<gssize>(script->size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
  return true;
}

// The handler returns TRUE even for messages that handle_message drops, so WebKit treats every
// message as handled here.
gboolean WebWindow::on_message(WebKitUserContentManager*, JSCValue* value,
                               WebKitScriptMessageReply* reply, gpointer self) {
  static_cast<WebWindow*>(self)->handle_message(value, reply);
  return TRUE;
}

void WebWindow::handle_message(JSCValue* value, WebKitScriptMessageReply* reply) {
  // A document outside the page origin gets no answer at all, and its reply is never returned.
  if (!document_.reads_calls()) return;
  // The responder is built here, on the GTK thread, where the reply and the context may be
  // referenced.
  ipc::Responder respond = responder_for(reply, value);
  // This thread only takes the text out of the script value: reading the call, running it and
  // writing its answer happen on a worker, whatever the call's size. A value that is no text is
  // read as the empty text, which is no call either.
  std::unique_ptr<gchar, FreeText> text(jsc_value_is_string(value) ? jsc_value_to_string(value)
                                                                   : nullptr);
  // The worker holds route_ through a shared_ptr, so a call still running keeps the route alive
  // after the window goes.
  options_.handler->spawn(
      [route = route_, text = std::move(text), respond = std::move(respond)]() mutable {
        // Empty text fails parse_page_call and is answered with kInvalidMessage.
        handle_page_call(text != nullptr ? text.get() : "", *route, std::move(respond));
      });
}

// Returning FALSE leaves the decision to WebKit, while returning TRUE means use or ignore was
// already called here.
gboolean WebWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;  // responses: the web view's own decision
  }
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const NavigationKind kind = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION
                                  ? NavigationKind::new_window
                                  : NavigationKind::in_window;
  if (allows_navigation(kind, uri != nullptr ? uri : "")) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

void WebWindow::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  // At commit the view's URI is the new document's, so listeners of the previous document are
  // dropped and own_page_ is decided from the address actually shown.
  if (event != WEBKIT_LOAD_COMMITTED) return;
  const char* uri = webkit_web_view_get_uri(view);
  static_cast<WebWindow*>(data)->document_.committed(uri != nullptr ? uri : "");
}

void WebWindow::on_close(WebKitWebView*, gpointer data) {
  // The page (or an automation session) asked to close: the window goes with its web view.
  auto* self = static_cast<WebWindow*>(data);
  // Destroying the window emits "destroy", so on_destroy runs and clears window_ and view_.
  if (self->window_ != nullptr) gtk_widget_destroy(self->window_);
}

void WebWindow::on_destroy(GtkWidget*, gpointer data) {
  // After this, show, set_focus and emit report the window as closed, and the destructor skips
  // disconnecting.
  auto* self = static_cast<WebWindow*>(data);
  self->load_.disconnect();
  self->policy_.disconnect();
  self->close_.disconnect();
  self->destroy_.disconnect();
  self->window_ = nullptr;
  self->view_ = nullptr;
}

}  // namespace shell::gtk
