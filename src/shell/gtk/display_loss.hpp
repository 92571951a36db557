#pragma once
// What the shell does when the connection to its display is lost while it runs.

#include <gdk/gdk.h>

namespace vane {

// On X11: from now on a lost connection to `display` writes
// "vane: lost the connection to the display <name>" on standard error and ends the process with
// status 101, in place of GDK's own handler, which says nothing unless GDK's debug messages are
// on and ends with status 1. GDK's Wayland backend ends the process itself (status 1, with its
// own message) when its connection fails and has no hook for it: there this does nothing.
void reportLostDisplay(GdkDisplay* display);

}  // namespace vane
