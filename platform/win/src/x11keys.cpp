// Key strokes to one process's window on an X11 display. Each event is sent
// to that window alone (XSendEvent), never injected into whatever window has
// the focus.
#include "win/viewer.h"

#ifdef WIN_HAVE_X11

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cstdlib>

namespace win {

namespace {

// Maps a virtual key to its X keysym, or to NoSymbol, which makes the sender skip the event.
// Letters give the lower-case keysym, because Shift travels as an event of its own: 'S' is 18 past
// 'A', so it becomes XK_a + 18, which is XK_s.
KeySym keySymOf(std::uint16_t vk)
{
    if (vk >= 'A' && vk <= 'Z') return XK_a + (vk - 'A');
    if (vk >= '0' && vk <= '9') return XK_0 + (vk - '0');
    // The function keys are consecutive in both numberings, so the offset carries over: 0x74 gives
    // XK_F1 + 4, which is XK_F5.
    if (vk >= 0x70 && vk <= 0x7B) // F1..F12
        return XK_F1 + (vk - 0x70);
    switch (vk) {
    case VK_BACK: return XK_BackSpace;
    case VK_TAB: return XK_Tab;
    case VK_RETURN: return XK_Return;
    case VK_SHIFT: return XK_Shift_L;
    case VK_CONTROL: return XK_Control_L;
    case VK_MENU: return XK_Alt_L;
    case VK_ESCAPE: return XK_Escape;
    case VK_DELETE: return XK_Delete;
    case 0x20: return XK_space;
    case 0x25: return XK_Left;
    case 0x26: return XK_Up;
    case 0x27: return XK_Right;
    case 0x28: return XK_Down;
    default: return NoSymbol;
    }
}

unsigned modifierMask(std::uint16_t vk)
{
    switch (vk) {
    case VK_SHIFT: return ShiftMask;
    case VK_CONTROL: return ControlMask;
    case VK_MENU: return Mod1Mask;
    default: return 0;
    }
}

// Reads the process id that a window states in the `pidAtom` property. `pid` is written only when
// the result is true; a window without the property, or with one of another type or size, gives
// false.
bool windowPid(Display* dpy, Window w, Atom pidAtom, long& pid)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) != Success ||
        !data)
        return false;
    // Xlib hands format 32 items over as an array of long, even where long has 64 bits, hence the
    // cast to long* below. The checks must come first, since another format would have a different
    // layout.
    const bool ok = type == XA_CARDINAL && format == 32 && count == 1;
    if (ok) pid = *reinterpret_cast<long*>(data);
    XFree(data);
    return ok;
}

// The first window in the tree below `w` that belongs to `pid`.
Window findWindow(Display* dpy, Window w, Atom pidAtom, long pid, int depth)
{
    long owner = 0;
    if (windowPid(dpy, w, pidAtom, owner) && owner == pid) return w;
    // The depth test comes after the window's own check: with the root at depth 0, windows at
    // depth 5 are still compared, but their children are not visited.
    if (depth > 4) return None;
    Window root = None, parent = None;
    Window* children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(dpy, w, &root, &parent, &children, &n)) return None;
    Window found = None;
    for (unsigned i = 0; i < n && found == None; ++i)
        found = findWindow(dpy, children[i], pidAtom, pid, depth + 1);
    // The child list belongs to the caller and is null for a window without children. It is freed
    // only after the loop, as the recursion reads from it.
    if (children) XFree(children);
    return found;
}

} // namespace

std::uint64_t findProcessWindow(std::int64_t pid)
{
    if (pid <= 0 || !std::getenv("DISPLAY")) return 0;
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return 0;
    // True asks for the atom only if it already exists on the server. If it doesn't, no window can
    // carry the property, and the result is None without walking the tree.
    const Atom pidAtom = XInternAtom(dpy, "_NET_WM_PID", True);
    const Window found =
        pidAtom == None ? None : findWindow(dpy, DefaultRootWindow(dpy), pidAtom, static_cast<long>(pid), 0);
    // The id is a number held by the server, so it outlives this connection, but the window itself
    // may be gone by the time a caller uses it.
    XCloseDisplay(dpy);
    return static_cast<std::uint64_t>(found);
}

bool sendKeysToProcessWindow(std::int64_t pid, const std::vector<KeyEvent>& events)
{
    if (pid <= 0 || !std::getenv("DISPLAY")) return false;
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return false;
    const Atom pidAtom = XInternAtom(dpy, "_NET_WM_PID", True);
    const Window target =
        pidAtom == None ? None : findWindow(dpy, DefaultRootWindow(dpy), pidAtom, static_cast<long>(pid), 0);
    if (target == None) {
        XCloseDisplay(dpy);
        return false;
    }
    // The modifiers held down before the event about to be sent, which is what X expects in the
    // state field. It is therefore updated after each send: for Ctrl+S the Ctrl press carries 0,
    // both S events and the Ctrl release carry ControlMask, and state ends at 0 again.
    unsigned state = 0;
    for (const KeyEvent& e : events) {
        const KeySym sym = keySymOf(e.vk);
        const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(dpy, sym);
        // A key without a keysym, or one the current keyboard map lacks, is left out and doesn't
        // touch `state`; the remaining events are still sent.
        if (code == 0) continue;
        XKeyEvent k{};
        k.type = e.down ? KeyPress : KeyRelease;
        k.display = dpy;
        k.window = target;
        k.root = DefaultRootWindow(dpy);
        k.subwindow = None;
        k.time = CurrentTime;
        k.same_screen = True;
        k.keycode = code;
        k.state = state;
        XSendEvent(dpy, target, True, e.down ? KeyPressMask : KeyReleaseMask, reinterpret_cast<XEvent*>(&k));
        if (e.down)
            state |= modifierMask(e.vk);
        else
            state &= ~modifierMask(e.vk);
    }
    XFlush(dpy);
    XCloseDisplay(dpy);
    return true;
}

} // namespace win

#else

namespace win {

// Built without X11: no window can be addressed, so no keys are sent.
bool sendKeysToProcessWindow(std::int64_t, const std::vector<KeyEvent>&) { return false; }
std::uint64_t findProcessWindow(std::int64_t) { return 0; }

} // namespace win

#endif
