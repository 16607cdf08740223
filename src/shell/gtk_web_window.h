// GTK backend: the window "main" with its web view, the page's script bridge and its events.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <memory>
#include <string>

#include "shell/context.h"
#include "shell/gtk_handles.h"
#include "shell/page_call.h"
#include "shell/page_document.h"
#include "shell/page_origin.h"
#include "shell/shell.h"
#include "shell/shell_commands.h"

namespace shell::gtk {

// The shell's URL scheme for the embedded page (its origin: kPageOrigin).
inline constexpr const char* kPageScheme = "kestro";

class WebWindow final : public Window {
 public:
  struct Options {
    const ShellContext* context = nullptr;
    ShellServices* services = nullptr;
    const CommandHandler* handler = nullptr;
    bool controlled_by_automation = false;
  };

  static error::Expected<std::unique_ptr<WebWindow>, std::string> create(GtkApplication* app,
                                                                         WebKitWebContext* web,
                                                                         Options options);
  ~WebWindow() override;

  error::Expected<error::Unit, std::string> show() override;
  error::Expected<error::Unit, std::string> set_focus() override;

  WebKitWebView* web_view() const { return view_; }
  std::uint32_t listen(const std::string& event);
  void unlisten(const std::string& event, std::uint32_t id);
  // False when the page has no listener of `event`, so nothing was delivered.
  bool emit(const std::string& event, const std::string& payload_json);

 private:
  explicit WebWindow(Options options) : options_(options) {}
  static gboolean on_message(WebKitUserContentManager*, JSCValue* value,
                             WebKitScriptMessageReply* reply, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static void on_close(WebKitWebView*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  void handle_message(JSCValue* value, WebKitScriptMessageReply* reply);

  Options options_;
  // Shared with the calls in flight on the runtime's workers.
  std::shared_ptr<const PageCallRoute> route_;
  Ref<WebKitUserContentManager> content_;
  GtkWidget* window_ = nullptr;  // owned by the application until destroyed
  WebKitWebView* view_ = nullptr;
  PageDocument document_;
  Connection message_;
  Connection load_;
  Connection policy_;
  Connection close_;
  Connection destroy_;
};

// Serves the embedded page files under kPageScheme on `web`.
void register_page_scheme(WebKitWebContext* web, const ShellContext* context);

}  // namespace shell::gtk
