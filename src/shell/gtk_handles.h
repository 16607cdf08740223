// Owners of GLib resources for the GTK backend: object references, errors, strings, signal ids.
#pragma once

#include <glib-object.h>

#include <string>
#include <utility>

namespace shell::gtk {

// The default release function of Ref, for types that are GObjects.
template <class T>
void unref_object(T* p) {
  g_object_unref(p);
}

// One strong reference to a GObject (or a type with its own unref function).
template <class T, void (*Unref)(T*) = &unref_object<T>>
class Ref {
 public:
  Ref() = default;
  // Takes over a reference the caller owns.
  static Ref adopt(T* p) {
    // No reference is added: p_ takes over the caller's, and a null pointer gives an empty Ref.
    Ref r;
    r.p_ = p;
    return r;
  }
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  Ref& operator=(Ref&& o) noexcept {
    // Without the check a self-move would release the reference and then store the now-null
    // pointer.
    if (this != &o) {
      reset();
      p_ = std::exchange(o.p_, nullptr);
    }
    return *this;
  }
  ~Ref() { reset(); }
  void reset() {
    // p_ is nulled before Unref runs, so a release that leads back into this Ref sees it empty.
    if (p_ != nullptr) Unref(std::exchange(p_, nullptr));
  }
  T* get() const { return p_; }
  // Gives the reference back to the caller, who then must release it.
  T* release() { return std::exchange(p_, nullptr); }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

class Error {
 public:
  Error() = default;
  Error(const Error&) = delete;
  Error& operator=(const Error&) = delete;
  ~Error() {
    if (e_ != nullptr) g_error_free(e_);
  }
  // Passed to GLib calls that report failure. GLib sets the error only while it is still null, so
  // one Error holds the first failure it receives.
  GError** out() { return &e_; }
  explicit operator bool() const { return e_ != nullptr; }
  std::string message() const { return e_ != nullptr ? e_->message : "unknown error"; }

 private:
  GError* e_ = nullptr;
};

class String {
 public:
  // Takes ownership of a string that is released with g_free; null is allowed, and str() then
  // gives an empty string.
  explicit String(gchar* s) : s_(s) {}
  String(const String&) = delete;
  String& operator=(const String&) = delete;
  ~String() { g_free(s_); }
  const char* get() const { return s_; }
  std::string str() const { return s_ != nullptr ? s_ : ""; }

 private:
  gchar* s_;
};

// A signal handler that is disconnected with its owner.
class Connection {
 public:
  Connection() = default;
  Connection(gpointer instance, gulong id) : instance_(instance), id_(id) {}
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  Connection(Connection&& o) noexcept
      : instance_(std::exchange(o.instance_, nullptr)), id_(std::exchange(o.id_, 0)) {}
  Connection& operator=(Connection&& o) noexcept {
    if (this != &o) {
      disconnect();
      instance_ = std::exchange(o.instance_, nullptr);
      id_ = std::exchange(o.id_, 0);
    }
    return *this;
  }
  ~Connection() { disconnect(); }
  void disconnect() {
    // The is-connected check skips a handler that was already removed, and the reset leaves the
    // Connection empty either way.
    if (instance_ != nullptr && id_ != 0 && g_signal_handler_is_connected(instance_, id_)) {
      g_signal_handler_disconnect(instance_, id_);
    }
    instance_ = nullptr;
    id_ = 0;
  }

 private:
  gpointer instance_ = nullptr;
  gulong id_ = 0;
};

template <class F>
Connection connect(gpointer instance, const char* signal, F callback, gpointer data) {
  // The cast lets callbacks of any signature through; each must match the signature that the named
  // signal uses.
  return Connection(
      instance, g_signal_connect(instance, signal, reinterpret_cast<GCallback>(callback), data));
}

}  // namespace shell::gtk
