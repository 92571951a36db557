/* Looks at an X server the way a window manager would, for the end-to-end tests.
 *
 *   xprobe windows              JSON list of the mapped top-level windows that are not
 *                               override-redirect, with the properties a client sets on them
 *   xprobe watch                one JSON line per window created, mapped or destroyed below the
 *                               root window and per client message sent to the root window
 *                               (the requests a client makes of a window manager); the first
 *                               line is {"event":"ready"}; runs until it is killed
 *   xprobe close WINDOW         sends WM_DELETE_WINDOW, as a window manager does when the user
 *                               closes the window
 *   xprobe drag X1 Y1 X2 Y2     presses button 1 at (X1, Y1), moves to (X2, Y2) in steps and
 *                               releases it there (XTest, root coordinates)
 *   xprobe doubleclick X Y      two clicks of button 1 at (X, Y) within the double-click time
 *
 * Output goes to standard output; errors to standard error with exit status 2. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static Display* display;

static _Noreturn void fail(const char* what) {
    fprintf(stderr, "xprobe: %s\n", what);
    exit(2);
}

static void sleepMs(long ms) {
    struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&t, NULL);
}

static void printJsonString(const unsigned char* text, unsigned long length) {
    putchar('"');
    for (unsigned long i = 0; i < length; ++i) {
        unsigned char c = text[i];
        if (c == '"' || c == '\\') {
            printf("\\%c", c);
        } else if (c < 0x20 || c == 0x7f) {
            printf("\\u%04x", c);
        } else {
            putchar(c);
        }
    }
    putchar('"');
}

static void printAtomName(Atom atom) {
    char* name = atom == None ? NULL : XGetAtomName(display, atom);
    if (name == NULL) {
        printf("null");
        return;
    }
    printJsonString((const unsigned char*)name, strlen(name));
    XFree(name);
}

/* Reads a whole property; returns 1 when it exists with the given format. */
static int readProperty(Window window, const char* name, int wantFormat, unsigned long* count,
                        unsigned char** data) {
    Atom type;
    int format = 0;
    unsigned long after = 0;
    *data = NULL;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1L << 24, False,
                           AnyPropertyType, &type, &format, count, &after, data) != Success) {
        return 0;
    }
    if (*data == NULL || format != wantFormat) {
        if (*data != NULL) XFree(*data);
        *data = NULL;
        return 0;
    }
    return 1;
}

static void printTextProperty(Window window, const char* name) {
    unsigned long count;
    unsigned char* data;
    if (!readProperty(window, name, 8, &count, &data)) {
        printf("null");
        return;
    }
    printJsonString(data, count);
    XFree(data);
}

static void printNormalHints(Window window, const char* name) {
    XSizeHints hints;
    long supplied = 0;
    if (!XGetWMSizeHints(display, window, &hints, &supplied, XInternAtom(display, name, False))) {
        printf("null");
        return;
    }
    printf("{\"flags\":%ld,\"min\":", hints.flags);
    if (hints.flags & PMinSize) {
        printf("[%d,%d]", hints.min_width, hints.min_height);
    } else {
        printf("null");
    }
    printf(",\"max\":");
    if (hints.flags & PMaxSize) {
        printf("[%d,%d]", hints.max_width, hints.max_height);
    } else {
        printf("null");
    }
    printf(",\"position\":%s}", (hints.flags & (USPosition | PPosition)) ? "true" : "false");
}

/* _NET_WM_ICON: width, height, then width * height ARGB pixels, repeated per size. */
static void printIcons(Window window, const char* name) {
    unsigned long count;
    unsigned char* data;
    printf("[");
    if (readProperty(window, name, 32, &count, &data)) {
        const long* values = (const long*)data; /* format 32 comes back as longs */
        unsigned long at = 0;
        int first = 1;
        while (at + 2 <= count) {
            unsigned long width = (unsigned long)values[at];
            unsigned long height = (unsigned long)values[at + 1];
            if (width == 0 || height == 0 || width * height > count - at - 2) break;
            printf("%s{\"width\":%lu,\"height\":%lu,\"argb\":\"", first ? "" : ",", width, height);
            for (unsigned long i = 0; i < width * height; ++i) {
                printf("%08lx", (unsigned long)values[at + 2 + i] & 0xffffffffUL);
            }
            printf("\"}");
            first = 0;
            at += 2 + width * height;
        }
        XFree(data);
    }
    printf("]");
}

static void printAtomList(Window window, const char* name) {
    unsigned long count;
    unsigned char* data;
    printf("[");
    if (readProperty(window, name, 32, &count, &data)) {
        const long* values = (const long*)data;
        for (unsigned long i = 0; i < count; ++i) {
            if (i) putchar(',');
            printAtomName((Atom)values[i]);
        }
        XFree(data);
    }
    printf("]");
}

static void printCardinal(Window window, const char* name) {
    unsigned long count;
    unsigned char* data;
    if (readProperty(window, name, 32, &count, &data) && count >= 1) {
        printf("%lu", (unsigned long)((const long*)data)[0]);
    } else {
        printf("null");
    }
    if (data != NULL) XFree(data);
}

/* The properties that `xprobe windows` gives of each window: its JSON key, the property and how
 * it is printed. */
static const struct {
    const char* key;
    const char* property;
    void (*print)(Window window, const char* name);
} windowFields[] = {
    {"net_wm_name", "_NET_WM_NAME", printTextProperty},
    {"wm_name", "WM_NAME", printTextProperty},
    {"wm_class", "WM_CLASS", printTextProperty},
    {"pid", "_NET_WM_PID", printCardinal},
    {"normal_hints", "WM_NORMAL_HINTS", printNormalHints},
    {"protocols", "WM_PROTOCOLS", printAtomList},
    {"state", "_NET_WM_STATE", printAtomList},
    {"icons", "_NET_WM_ICON", printIcons},
};

static int listWindows(void) {
    Window root = DefaultRootWindow(display), parent, *children = NULL;
    unsigned int count = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count)) fail("XQueryTree failed");
    printf("[");
    int first = 1;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes)) continue;
        if (attributes.map_state != IsViewable || attributes.override_redirect) continue;
        int x = 0, y = 0;
        Window child;
        XTranslateCoordinates(display, children[i], root, 0, 0, &x, &y, &child);
        printf("%s{\"id\":%lu,\"x\":%d,\"y\":%d,\"width\":%d,\"height\":%d", first ? "" : ",",
               children[i], x, y, attributes.width, attributes.height);
        for (size_t field = 0; field < sizeof windowFields / sizeof windowFields[0]; ++field) {
            printf(",\"%s\":", windowFields[field].key);
            windowFields[field].print(children[i], windowFields[field].property);
        }
        printf("}");
        first = 0;
    }
    printf("]\n");
    if (children != NULL) XFree(children);
    return 0;
}

static _Noreturn void watch(void) {
    Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);
    printf("{\"event\":\"ready\"}\n");
    fflush(stdout);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        switch (event.type) {
        case CreateNotify:
            printf("{\"event\":\"create\",\"id\":%lu,\"override_redirect\":%s}\n",
                   event.xcreatewindow.window,
                   event.xcreatewindow.override_redirect ? "true" : "false");
            break;
        case MapNotify:
            printf("{\"event\":\"map\",\"id\":%lu,\"override_redirect\":%s}\n", event.xmap.window,
                   event.xmap.override_redirect ? "true" : "false");
            break;
        case DestroyNotify:
            printf("{\"event\":\"destroy\",\"id\":%lu}\n", event.xdestroywindow.window);
            break;
        case ClientMessage:
            printf("{\"event\":\"message\",\"id\":%lu,\"type\":", event.xclient.window);
            printAtomName(event.xclient.message_type);
            printf("}\n");
            break;
        default: continue;
        }
        fflush(stdout);
    }
}

static Window parseWindow(const char* text) {
    char* end = NULL;
    unsigned long value = strtoul(text, &end, 0);
    if (end == text || *end != '\0' || value == 0) fail("bad window id");
    return (Window)value;
}

static int parseInt(const char* text) {
    char* end = NULL;
    long value = strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < -100000 || value > 100000) fail("bad coordinate");
    return (int)value;
}

static int closeWindow(Window window) {
    XEvent event;
    memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    if (!XSendEvent(display, window, False, NoEventMask, &event)) fail("XSendEvent failed");
    XSync(display, False);
    return 0;
}

static void requireXTest(void) {
    int eventBase, errorBase, major, minor;
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
        fail("the X server has no XTest extension");
    }
}

static void moveTo(int x, int y) {
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XSync(display, False);
}

static void button(Bool press) {
    XTestFakeButtonEvent(display, 1, press, CurrentTime);
    XSync(display, False);
}

static int drag(int x1, int y1, int x2, int y2) {
    requireXTest();
    moveTo(x1, y1);
    sleepMs(50);
    button(True);
    sleepMs(50);
    for (int step = 1; step <= 10; ++step) {
        moveTo(x1 + (x2 - x1) * step / 10, y1 + (y2 - y1) * step / 10);
        sleepMs(20);
    }
    sleepMs(50);
    button(False);
    return 0;
}

static int doubleClick(int x, int y) {
    requireXTest();
    moveTo(x, y);
    sleepMs(50);
    for (int click = 0; click < 2; ++click) {
        button(True);
        sleepMs(20);
        button(False);
        sleepMs(60);
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc < 2) fail("usage: xprobe windows|watch|close WINDOW|drag X1 Y1 X2 Y2|doubleclick X Y");
    display = XOpenDisplay(NULL);
    if (display == NULL) fail("cannot open the display");
    const char* command = argv[1];
    int status;
    if (strcmp(command, "windows") == 0 && argc == 2) {
        status = listWindows();
    } else if (strcmp(command, "watch") == 0 && argc == 2) {
        watch();
    } else if (strcmp(command, "close") == 0 && argc == 3) {
        status = closeWindow(parseWindow(argv[2]));
    } else if (strcmp(command, "drag") == 0 && argc == 6) {
        status = drag(parseInt(argv[2]), parseInt(argv[3]), parseInt(argv[4]), parseInt(argv[5]));
    } else if (strcmp(command, "doubleclick") == 0 && argc == 4) {
        status = doubleClick(parseInt(argv[2]), parseInt(argv[3]));
    } else {
        fail("unknown command or wrong number of arguments");
    }
    XCloseDisplay(display);
    return status;
}
