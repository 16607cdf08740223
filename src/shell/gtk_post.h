// The one way work reaches the GTK thread.
#pragma once

#include <functional>

namespace shell::gtk {

// Runs `work` on the default main context: at once when called there, else queued for it.
void post(std::function<void()> work);

}  // namespace shell::gtk
