// A stand-in viewer with a window on an X11 display. It marks its window
// with its process id, as desktop programs do, writes "<FAKE_LOG>.ready" once
// the window is shown, and appends each key event it receives to FAKE_LOG as
// "down|up <key name> <modifier state>".
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

int main()
{
    const char* log = std::getenv("FAKE_LOG");
    Display* dpy = XOpenDisplay(nullptr);
    if (!log || !dpy) return 2;
    const Window w = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 200, 100, 0, 0, 0);
    const long pid = getpid();
    XChangeProperty(dpy, w, XInternAtom(dpy, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    XStoreName(dpy, w, "TrivokNuvra");
    XSelectInput(dpy, w, KeyPressMask | KeyReleaseMask | StructureNotifyMask);
    XMapWindow(dpy, w);
    for (;;) {
        XEvent e;
        XNextEvent(dpy, &e);
        if (e.type == MapNotify) {
            if (FILE* f = std::fopen((std::string(log) + ".ready").c_str(), "w")) std::fclose(f);
        } else if (e.type == KeyPress || e.type == KeyRelease) {
            const KeySym sym = XLookupKeysym(&e.xkey, 0);
            const char* name = XKeysymToString(sym);
            if (FILE* f = std::fopen(log, "a")) {
                std::fprintf(f, "%s %s %u\n", e.type == KeyPress ? "down" : "up", name ? name : "?",
                             e.xkey.state);
                std::fclose(f);
            }
        }
    }
}
