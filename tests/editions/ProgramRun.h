// Running the real executables under Xvfb for the end-to-end tests: a program in
// a home folder of its own, its top-level window found by process id, and what a
// person does to it through the window system (close box, Escape).
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace programrun {

// Polls pred every 50 ms until it holds or timeoutMs passed; its last answer.
bool WaitFor(const std::function<bool()>& pred, int timeoutMs);

// True when something accepts TCP connections on 127.0.0.1:port.
bool Accepts(int port);

// One run of a program with HOME and XDG_CONFIG_HOME in a folder of its own.
// The destructor kills a program that has not been waited for.
class Program {
public:
    Program(const char* exe, const std::string& home, const std::vector<std::string>& args = {});
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    pid_t Pid() const { return m_pid; }
    // The exit status, or -1 when it has not ended within timeoutMs (or died by a signal).
    int Wait(int timeoutMs);

private:
    pid_t m_pid = -1;
    bool m_done = false;
};

// The program's mapped top-level window, found by the process id GTK stores on it.
Window FindWindowOf(Display* d, pid_t pid);

struct Geometry {
    Window window = 0;
    int x = 0, y = 0, w = 0, h = 0;
};
// The program's window and its place on the screen (waits up to 15 s for it).
Geometry WindowOf(pid_t pid);
// The same once its size and place have settled: a loaded machine can show a
// mapped window at its first size for a while before the layout's size arrives.
Geometry SettledWindowOf(pid_t pid);

// What the window manager sends when a person clicks the close box: to window w,
// or to the program's top-level window.
bool SendClose(Window w);
bool RequestClose(pid_t pid);
// Escape typed into the program's window (xdotool).
bool PressEscape(pid_t pid);

// The program's mapped top-level windows that a window manager would manage
// (no tooltips or menus), in stacking order.
std::vector<Window> WindowsOf(Display* d, pid_t pid);
// A window of the program other than `other` (a dialog it opened), with its
// place on the screen; window 0 when none appears within timeoutMs.
Geometry OtherWindowOf(pid_t pid, Window other, int timeoutMs = 15000);
// True when the window is no longer mapped within timeoutMs.
bool WaitUnmapped(Window w, int timeoutMs = 15000);

// A key (xdotool's name, e.g. "Escape") typed into the given window.
bool PressKeyIn(Window w, const std::string& key);
// A key typed into whatever has the keyboard now (e.g. a menu holding a grab).
bool PressKey(const std::string& key);

// The pointer moved to, or clicked at, a point relative to a window's top
// left corner (xdotool on the X display). A shifted click holds Shift down
// around all its clicks.
bool MovePointer(const Geometry& g, int x, int y);
bool ClickAt(const Geometry& g, int x, int y, int times = 1, bool shift = false);

// Screen pixels as 0xRRGGBB, row by row.
struct Pixels {
    int w = 0, h = 0;
    std::vector<uint32_t> rgb;
    bool Ok() const { return w > 0 && h > 0 && rgb.size() == size_t(w) * size_t(h); }
    uint32_t At(int x, int y) const { return rgb[size_t(y) * size_t(w) + size_t(x)]; }
    // Pixels that differ from other's at the same place (all of them when the sizes differ).
    int Differing(const Pixels& other) const;
};
// The pixels of a rectangle relative to a window's top left corner.
Pixels Grab(const Geometry& g, int x, int y, int w, int h);

}  // namespace programrun
