#include "shell/gtk/display_loss.hpp"

#include <string>

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include "runtime/failure.hpp"
#include "shell/gtk/downloads.hpp"

namespace vane {
namespace {

// Xlib calls this once it finds the connection broken (the server went away, the socket
// failed); were it to return, Xlib would end the process with status 1 itself. The process ends
// without its destructors, so what they would remove is removed here.
int lostConnection(Display* display) {
    removeDownloadStaging();
    std::string line = "vane: lost the connection to the display ";
    line += DisplayString(display);
    line += '\n';
    quorvane::runtime::exitWithLine(line);
}

}  // namespace

void reportLostDisplay(GdkDisplay* display) {
    // Set after GDK has opened the display: GDK installs its own handler when it opens one.
    if (GDK_IS_X11_DISPLAY(display)) XSetIOErrorHandler(&lostConnection);
}

}  // namespace vane
