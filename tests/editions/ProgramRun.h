// Running the real executables under Xvfb for the end-to-end tests: a program in
// a home folder of its own, its top-level window found by process id, and what a
// person does to it through the window system (close box, Escape).
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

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

// What the window manager sends when a person clicks the close box.
bool RequestClose(pid_t pid);
// Escape typed into the program's window (xdotool).
bool PressEscape(pid_t pid);

}  // namespace programrun
