// The one way work reaches the GTK thread.
#pragma once

#include <functional>

namespace shell::gtk {

// Runs `work` on the thread that owns the default main context: at once when called there, else
// queued for it, in the order of posting.
void post(std::function<void()> work);

}  // namespace shell::gtk
