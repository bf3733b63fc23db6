/*
 * Starts a program as a child process with a home folder of its own. It finds the program's
 * top-level windows on the X display through their _NET_WM_PID property and acts on them as a
 * person would: a WM_DELETE_WINDOW client message to close, xdotool through std::system for keys,
 * pointer moves and clicks, and XGetImage to read screen pixels. Each helper opens its own display
 * connection and closes it before returning, so no X state is kept between calls. Most helpers
 * poll with WaitFor to ride out the delay before a window maps or settles. Program owns the child:
 * Wait reaps it, and the destructor kills and reaps any child that was not reaped.
 */
#include "ProgramRun.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>

// The parent's environment, copied into the child's environment by Program.
extern char** environ;

namespace programrun {

// pred is tried once more after the deadline, so a condition met during the last sleep still
// counts, and a timeout of 0 still calls pred once. With 120 ms it runs at about 0, 50, 100 ms and
// then a final time.
bool WaitFor(const std::function<bool()>& pred, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return pred();
}

// A successful connect is taken as proof of a listener. The socket is closed at once without
// sending anything, and only the loopback address is tried.
bool Accepts(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return ok;
}

// HOME and XDG_CONFIG_HOME are removed from the copied environment and added again pointing at
// home. The env and a vectors must outlive posix_spawn because envp and argv point into their
// strings. posix_spawn does not search PATH, so exe must be a path. If spawning fails, m_pid is -1
// and the destructor does nothing.
Program::Program(const char* exe, const std::string& home, const std::vector<std::string>& args) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string kv = *e;
        if (kv.rfind("HOME=", 0) != 0 && kv.rfind("XDG_CONFIG_HOME=", 0) != 0) env.push_back(kv);
    }
    env.push_back("HOME=" + home);
    env.push_back("XDG_CONFIG_HOME=" + home);
    std::vector<char*> envp, argv;
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> a{exe};
    a.insert(a.end(), args.begin(), args.end());
    for (auto& s : a) argv.push_back(s.data());
    argv.push_back(nullptr);
    if (posix_spawn(&m_pid, exe, nullptr, nullptr, argv.data(), envp.data()) != 0) m_pid = -1;
}

// Runs when a test ends early: SIGKILL and then waitpid, so no program or zombie is left behind.
Program::~Program() {
    if (m_pid > 0 && !m_done) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
}

// m_done is set only once waitpid has reaped the child, so a child that outlives the timeout is
// still killed by the destructor. WEXITSTATUS is 0..255, so -1 means only a timeout or a signal. A
// second call after success finds no child and returns -1.
int Program::Wait(int timeoutMs) {
    int status = 0;
    if (!WaitFor([&] { return waitpid(m_pid, &status, WNOHANG) == m_pid; }, timeoutMs)) return -1;
    m_done = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// XQueryTree lists the root's children from bottom to top, so this is the lowest matching window.
Window FindWindowOf(Display* d, pid_t pid) {
    const std::vector<Window> windows = WindowsOf(d, pid);
    return windows.empty() ? 0 : windows.front();
}

// If no window appears within 15 s, all fields stay 0. The position is the window's origin
// translated to root coordinates.
Geometry WindowOf(pid_t pid) {
    Geometry g;
    Display* d = XOpenDisplay(nullptr);
    if (!d) return g;
    WaitFor([&] { return (g.window = FindWindowOf(d, pid)) != 0; }, 15000);
    if (g.window) {
        XWindowAttributes attr;
        XGetWindowAttributes(d, g.window, &attr);
        Window child;
        XTranslateCoordinates(d, g.window, DefaultRootWindow(d), 0, 0, &g.x, &g.y, &child);
        g.w = attr.width;
        g.h = attr.height;
    }
    XCloseDisplay(d);
    return g;
}

// Reads again every 200 ms, at most 50 times, until two readings in a row agree. Without agreement
// it returns the last reading. It stops early if the window vanishes, because g.window becomes 0.
Geometry SettledWindowOf(pid_t pid) {
    Geometry g = WindowOf(pid);
    for (int i = 0; g.window && i < 50; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const Geometry next = WindowOf(pid);
        if (next.w == g.w && next.h == g.h && next.x == g.x && next.y == g.y) break;
        g = next;
    }
    return g;
}

// NoEventMask delivers the event to the client that created w. True means only that the event was
// sent, not that the program reacted.
bool SendClose(Window w) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &ev);
    XFlush(d);
    XCloseDisplay(d);
    return true;
}

// Its own display connection is closed before SendClose opens another.
bool RequestClose(pid_t pid) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    Window w = 0;
    WaitFor([&] { return (w = FindWindowOf(d, pid)) != 0; }, 10000);
    XCloseDisplay(d);
    return w != 0 && SendClose(w);
}

// windowfocus --sync waits until the window has the focus before Escape is sent. The result is
// xdotool's exit status.
bool PressEscape(pid_t pid) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    Window w = 0;
    WaitFor([&] { return (w = FindWindowOf(d, pid)) != 0; }, 10000);
    XCloseDisplay(d);
    if (!w) return false;
    const std::string cmd = "xdotool windowfocus --sync " + std::to_string(w) + " key Escape";
    return std::system(cmd.c_str()) == 0;
}

// Only direct children of the root are examined. Unviewable and override-redirect windows (menus,
// tooltips) are skipped. The atom is looked up with only_if_exists True, so if no client ever set
// _NET_WM_PID, nothing is found. Xlib returns format-32 property data as longs, hence the unsigned
// long read.
std::vector<Window> WindowsOf(Display* d, pid_t pid) {
    std::vector<Window> found;
    const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", True);
    if (pidAtom == None) return found;
    Window root = DefaultRootWindow(d), parent, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, root, &root, &parent, &children, &n)) return found;
    for (unsigned i = 0; i < n; ++i) {
        XWindowAttributes attr;
        if (!XGetWindowAttributes(d, children[i], &attr) || attr.map_state != IsViewable || attr.override_redirect)
            continue;
        Atom type;
        int format;
        unsigned long items, after;
        unsigned char* prop = nullptr;
        if (XGetWindowProperty(d, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                               &prop) == Success &&
            prop) {
            if (items == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(prop)) == pid)
                found.push_back(children[i]);
            XFree(prop);
        }
    }
    if (children) XFree(children);
    return found;
}

// Window 0 or a failed attribute query gives an all-zero Geometry.
static Geometry GeometryOf(Display* d, Window w) {
    Geometry g;
    XWindowAttributes attr;
    if (!w || !XGetWindowAttributes(d, w, &attr)) return g;
    Window child;
    g.window = w;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &g.x, &g.y, &child);
    g.w = attr.width;
    g.h = attr.height;
    return g;
}

// Each poll keeps the last match in stacking order, which is the topmost window other than
// `other`.
Geometry OtherWindowOf(pid_t pid, Window other, int timeoutMs) {
    Geometry g;
    Display* d = XOpenDisplay(nullptr);
    if (!d) return g;
    Window found = 0;
    WaitFor(
        [&] {
            for (Window w : WindowsOf(d, pid))
                if (w != other) found = w;
            return found != 0;
        },
        timeoutMs);
    g = GeometryOf(d, found);
    XCloseDisplay(d);
    return g;
}

// The handler ignores every X error, such as BadWindow for a destroyed window, which Xlib's
// default handler would end the test process on. XSync handles pending errors before the old
// handler is restored.
bool WaitUnmapped(Window w, int timeoutMs) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    // A destroyed window answers with an error; count that as gone too.
    auto oldHandler = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const bool gone = WaitFor(
        [&] {
            XWindowAttributes attr;
            return !XGetWindowAttributes(d, w, &attr) || attr.map_state != IsViewable;
        },
        timeoutMs);
    XSync(d, False);
    XSetErrorHandler(oldHandler);
    XCloseDisplay(d);
    return gone;
}

bool PressKeyIn(Window w, const std::string& key) {
    const std::string cmd = "xdotool windowfocus --sync " + std::to_string(w) + " key " + key;
    return std::system(cmd.c_str()) == 0;
}

// Sends to whatever window has the keyboard focus; the focus is not changed first.
bool PressKey(const std::string& key) { return std::system(("xdotool key " + key).c_str()) == 0; }

// "xdotool mousemove --sync" to where the pointer is already waits for a
// move that never comes: a move is asked for only when one is needed.
static std::string MoveCommand(const Geometry& g, int x, int y) {
    // The target is the window origin plus the offset: g at (100,50) with x=10, y=20 gives
    // (110,70). If the pointer is already there, the result is empty and the caller's command goes
    // straight to "sleep".
    const int sx = g.x + x, sy = g.y + y;
    bool there = false;
    if (Display* d = XOpenDisplay(nullptr)) {
        Window root, child;
        int rx = 0, ry = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        there = XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask) && rx == sx &&
                ry == sy;
        XCloseDisplay(d);
    }
    return there ? std::string() : "mousemove --sync " + std::to_string(sx) + " " + std::to_string(sy) + " ";
}

bool MovePointer(const Geometry& g, int x, int y) {
    const std::string cmd = "xdotool " + MoveCommand(g, x, y) + "sleep 0.3";
    return std::system(cmd.c_str()) == 0;
}

// times=2 with shift builds "xdotool [move] sleep 0.2 keydown shift sleep 0.1 click --repeat 2
// --delay 120 1 sleep 0.1 keyup shift sleep 0.3", where button 1 is the left button.
bool ClickAt(const Geometry& g, int x, int y, int times, bool shift) {
    std::string cmd = "xdotool " + MoveCommand(g, x, y) + "sleep 0.2";
    if (shift) cmd += " keydown shift sleep 0.1";
    cmd += " click --repeat " + std::to_string(times) + " --delay 120 1";
    if (shift) cmd += " sleep 0.1 keyup shift";
    cmd += " sleep 0.3";
    return std::system(cmd.c_str()) == 0;
}

// A size mismatch or an invalid side counts every pixel of the larger buffer: 10x10 against 10x12
// gives 120. Two empty Pixels give 0.
int Pixels::Differing(const Pixels& other) const {
    if (w != other.w || h != other.h || !Ok() || !other.Ok()) return int(std::max(rgb.size(), other.rgb.size()));
    int n = 0;
    for (size_t i = 0; i < rgb.size(); ++i)
        if (rgb[i] != other.rgb[i]) ++n;
    return n;
}

Pixels Grab(const Geometry& g, int x, int y, int w, int h) {
    Pixels p;
    Display* d = XOpenDisplay(nullptr);
    if (!d || w <= 0 || h <= 0) {
        if (d) XCloseDisplay(d);
        return p;
    }
    // The rectangle is read from the root window, so whatever covers the window on screen is
    // captured too. The mask keeps only the low 24 bits of each pixel. If XGetImage fails, p stays
    // empty and Ok() is false.
    XImage* xi = XGetImage(d, DefaultRootWindow(d), g.x + x, g.y + y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    if (xi) {
        p.w = w;
        p.h = h;
        p.rgb.reserve(size_t(w) * size_t(h));
        for (int yy = 0; yy < h; ++yy)
            for (int xx = 0; xx < w; ++xx) p.rgb.push_back(uint32_t(XGetPixel(xi, xx, yy) & 0xFFFFFF));
        XDestroyImage(xi);
    }
    XCloseDisplay(d);
    return p;
}

}  // namespace programrun
