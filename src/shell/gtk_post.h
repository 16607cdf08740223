// The one way work reaches the GTK thread.
#pragma once

#include <functional>

namespace shell::gtk {

// Runs `work` on the thread that owns the default main context: at once when called there, else
// queued for it, in the order of posting. The work may own what it needs (see gtk_handles.h): it
// is released with the work, on that thread, once the work has run.
void post(std::move_only_function<void()> work);

}  // namespace shell::gtk
