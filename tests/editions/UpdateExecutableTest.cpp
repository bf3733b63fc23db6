// The online update through the real `Varnel` under Xvfb, with the pointer and
// keyboard of the X server (xdotool), so that GTK's modal grab of the server
// window is in the way as it is for a person: "About..." -> "Check for
// updates..." -> "Yes" -> a folder typed into the folder chooser -> the download
// window, against a loopback update server whose download dribbles on and never
// ends by itself (whatever the speed of the machine). In the download window a click on "Cancel" must bring the
// question, No must let the download go on, Yes must leave the folder empty;
// Escape must act as "Cancel"; the program keeps running and serving a sender
// all the while, and closing the server window during a download ends both.
//
// Where to click is learnt from the same windows built in this process on the
// same display, anchored at their bottom centre (where all these buttons sit).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/dir.h>

#include "AboutDlg.h"
#include "AskDownloadDlg.h"
#include "GuiTestRunner.h"
#include "LoopbackHttp.h"
#include "TestSender.h"
#include "TestSupport.h"
#include "UpdateInfo.h"
#include "UpdaterDlg.h"
#include "VarnelApp.h"
#include "Version.h"
#include "VrnDialog.h"
#include "ZebConfig.h"
#include "kroButton.h"

// Last: the X headers (also in ProgramRun.h) define macros such as None and
// Success that clash with names in the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "ProgramRun.h"

wxIMPLEMENT_APP_NO_MAIN(VarnelApp);
void RunEditionDialog(VarnelApp&) {}  // the windows are built by the tests

namespace {

using namespace programrun;
using testsupport::PumpFor;

const char* const kExe = VARNEL_EXECUTABLE;
const wxString kKey = "Q7r2Lm9xWv4Tn8Kp3Hs6Jd1F";  // 24 ASCII characters

bool Shell(const std::string& cmd) { return std::system(cmd.c_str()) == 0; }

// --- the program's windows as the X server sees them ---------------------------------

struct TopWindow {
    Window id = 0;
    std::string title;
    bool dialog = false;  // _NET_WM_WINDOW_TYPE_DIALOG (dialogs, message and file boxes)
    int x = 0, y = 0, w = 0, h = 0;
};

std::string TitleOf(Display* d, Window w) {
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* prop = nullptr;
    std::string title;
    if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), 0, 256, False,
                           XInternAtom(d, "UTF8_STRING", False), &type, &format, &items, &after, &prop) == Success &&
        prop) {
        title.assign(reinterpret_cast<char*>(prop), items);
        XFree(prop);
    }
    return title;
}

bool IsDialog(Display* d, Window w) {
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* prop = nullptr;
    bool dialog = false;
    const Atom want = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_WINDOW_TYPE", False), 0, 8, False, XA_ATOM, &type,
                           &format, &items, &after, &prop) == Success &&
        prop) {
        for (unsigned long i = 0; i < items; ++i) dialog = dialog || reinterpret_cast<Atom*>(prop)[i] == want;
        XFree(prop);
    }
    return dialog;
}

// The mapped top-level windows of the process (no pop-ups).
std::vector<TopWindow> WindowsOf(pid_t pid) {
    std::vector<TopWindow> out;
    Display* d = XOpenDisplay(nullptr);
    if (!d) return out;
    const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
    Window root = DefaultRootWindow(d), parent, *children = nullptr;
    unsigned n = 0;
    if (XQueryTree(d, root, &root, &parent, &children, &n)) {
        for (unsigned i = 0; i < n; ++i) {
            XWindowAttributes attr;
            if (!XGetWindowAttributes(d, children[i], &attr) || attr.map_state != IsViewable ||
                attr.override_redirect)
                continue;
            Atom type;
            int format;
            unsigned long items, after;
            unsigned char* prop = nullptr;
            bool mine = false;
            if (XGetWindowProperty(d, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                                   &after, &prop) == Success &&
                prop) {
                mine = items == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(prop)) == pid;
                XFree(prop);
            }
            if (!mine) continue;
            TopWindow t;
            t.id = children[i];
            t.title = TitleOf(d, t.id);
            t.dialog = IsDialog(d, t.id);
            Window child;
            XTranslateCoordinates(d, t.id, root, 0, 0, &t.x, &t.y, &child);
            t.w = attr.width;
            t.h = attr.height;
            out.push_back(t);
        }
        if (children) XFree(children);
    }
    XCloseDisplay(d);
    return out;
}

std::string Describe(const std::vector<TopWindow>& ws) {
    std::string s;
    for (const auto& w : ws)
        s += "\n  \"" + w.title + "\"" + (w.dialog ? " (dialog) " : " ") + std::to_string(w.w) + "x" +
             std::to_string(w.h);
    return s.empty() ? " none" : s;
}

// Waits for a window whose title starts with `title` (an empty title: a window
// without one, as the toolkit shows a box titled "Message"), of this kind (other
// than `not_`), until its place and size have settled; id 0 on time-out.
TopWindow WaitForWindow(pid_t pid, const std::string& title, bool dialog, int timeoutMs, Window not_ = 0) {
    TopWindow found, last;
    WaitFor(
        [&] {
            TopWindow now;
            for (const auto& w : WindowsOf(pid))
                if ((title.empty() ? w.title.empty() : w.title.rfind(title, 0) == 0) && w.dialog == dialog &&
                    w.id != not_)
                    now = w;
            // Settled: the same place and size twice in a row.
            if (now.id && now.id == last.id && now.w == last.w && now.h == last.h && now.x == last.x &&
                now.y == last.y)
                found = now;
            last = now;
            return found.id != 0;
        },
        timeoutMs);
    return found;
}

bool Shows(pid_t pid, Window id) {
    for (const auto& w : WindowsOf(pid))
        if (w.id == id) return true;
    return false;
}

bool Running(pid_t pid) { return kill(pid, 0) == 0 && WindowsOf(pid).size() > 0; }

// The whole screen into build/artifacts, for a person to see where a step failed.
void SaveScreen(const std::string& name) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return;
    const int w = DisplayWidth(d, DefaultScreen(d)), h = DisplayHeight(d, DefaultScreen(d));
    XImage* xi = XGetImage(d, DefaultRootWindow(d), 0, 0, w, h, AllPlanes, ZPixmap);
    if (xi) {
        wxImage img(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const unsigned long p = XGetPixel(xi, x, y);
                img.SetRGB(x, y, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
            }
        XDestroyImage(xi);
        testsupport::SaveArtifact(img, name);
    }
    XCloseDisplay(d);
}

// A real click: the pointer moves there and the button goes down and up.
bool Click(const TopWindow& w, const wxPoint& p) {
    return Shell("xdotool mousemove --sync " + std::to_string(w.x + p.x) + " " + std::to_string(w.y + p.y) +
                 " sleep 0.2 click 1 sleep 0.2");
}

// Keys typed into the window once it has the keyboard focus.
bool Keys(const TopWindow& w, const std::string& keys) {
    return Shell("xdotool windowfocus --sync " + std::to_string(w.id) + " sleep 0.2 key --delay 80 " + keys);
}

bool TypeText(const TopWindow& w, const std::string& text) {
    return Shell("xdotool windowfocus --sync " + std::to_string(w.id) + " sleep 0.2 type --delay 30 '" + text + "'");
}

// --- where the buttons are, learnt in this process -------------------------------------

// A button's centre as an offset from its window's bottom centre.
struct Anchor {
    int dx = 0, fromBottom = 0;
    wxPoint In(const TopWindow& w) const { return wxPoint(w.w / 2 + dx, w.h - fromBottom); }
};

Anchor AnchorOf(wxWindow* control, wxWindow* top) {
    wxPoint p;
    for (wxWindow* w = control; w && w != top; w = w->GetParent()) p += w->GetPosition();
    const wxSize s = control->GetSize(), t = top->GetClientSize();
    Anchor a;
    a.dx = p.x + s.x / 2 - t.x / 2;
    a.fromBottom = t.y - (p.y + s.y / 2);
    return a;
}

struct Places {
    Anchor about, checkForUpdates, yes, cancel;
};

Places LearnPlaces() {
    Places p;
    testsupport::TempDir logs;
    VarnelApp& app = wxGetApp();
    app.m_logPath = logs.wxPath();
    app.m_autoRun = false;
    auto* server = new VrnDialog(nullptr, VrnDialog::ID_VRNDIALOG, _(PRODUCT_TITLE), wxDefaultPosition,
                                 wxSize(700, 700), VrnDialog::kDefaultStyle);
    server->Show();
    PumpFor(300);
    p.about = AnchorOf(server->m_aboutButton, server);

    {
        AboutDlg about(server, AboutDlg::ID_ABOUT, _("About"), wxDefaultPosition, wxSize(400, 300),
                       wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxTAB_TRAVERSAL);
        about.m_name = PRODUCT_NAME;
        about.InitDialog();
        about.Show();
        PumpFor(200);
        p.checkForUpdates = AnchorOf(about.FindWindow(AboutDlg::ID_CHECK_UPDATES), &about);
    }
    {
        AskDownloadDlg ask(server, AskDownloadDlg::ID_ASKDOWNLOADDLG, _("Online Update"), wxDefaultPosition,
                           wxSize(450, 300), AskDownloadDlg::kDefaultStyle);
        ask.m_message = "New version available!\nCurrent: 1.7.140 <-> New: 9.0.0 \n\nDownload?";
        ask.m_info = "Faster";
        ask.InitDialog();
        ask.Show();
        PumpFor(200);
        p.yes = AnchorOf(ask.FindWindow(wxID_YES), &ask);
    }
    {
        // Built like the server window builds it; its work never starts (it is
        // deleted before its first event is handled).
        auto* w = new UpdaterDlg(nullptr, UpdaterDlg::ID_UPDATERDLG, _("Online Update"), wxDefaultPosition,
                                 wxSize(400, 300), UpdaterDlg::kDefaultStyle);
        p.cancel = AnchorOf(w->m_cancelButton, w);
        delete w;
    }
    delete server;
    PumpFor(50);
    return p;
}

// --- the update server ---------------------------------------------------------------

struct UpdateServer {
    std::atomic<bool> dribble{true};  // the download goes on slowly, never to its end
    loopback::Server server;

    UpdateServer() : server([this](const loopback::Request& r) { return Answer(r); }) {}

    static std::string Field(const wxString& plain) {
        return std::string(UpdateInfo::EncodeField(plain, kKey).utf8_str());
    }
    loopback::Reply Answer(const loopback::Request& r) {
        loopback::Reply rep;
        if (r.path == "/uvi/Varnel.uvi") {
            rep.body = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ZEB_Update_Info>\n  <Update_Data>\n"
                       "    <Version type=\"String\" val=\"9.0.0\"/>\n"
                       "    <Data1 type=\"String\" val=\"" + Field("/downloads/") + "\"/>\n"
                       "    <Data2 type=\"String\" val=\"" + Field("Setup.exe") + "\"/>\n"
                       "    <Data3 type=\"String\" val=\"" + Field("three") + "\"/>\n"
                       "    <Data4 type=\"String\" val=\"" + Field("varnel-user") + "\"/>\n"
                       "    <Data5 type=\"String\" val=\"" + Field("secret") + "\"/>\n"
                       "    <Info type=\"String\" val=\"Faster\"/>\n"
                       "  </Update_Data>\n</ZEB_Update_Info>\n";
        } else if (r.path == "/downloads/Setup.exe" &&
                   r.authorization == loopback::BasicAuth("varnel-user", "secret")) {
            rep.body.assign(200000, 'u');
            rep.dribbleWhile = &dribble;
        } else {
            rep.status = 404;
        }
        return rep;
    }
    int Downloads() const {
        int n = 0;
        for (const auto& r : server.requests()) n += r.path == "/downloads/Setup.exe";
        return n;
    }
};

// --- the test ----------------------------------------------------------------------

struct UpdateE2E : ::testing::Test {
    testsupport::TempDir home;
    std::string logs = home.file("logs");
    std::string downloads = home.file("downloads");
    std::string configFile = home.file("Varnel/Varnel.zebc");
    int port = testsupport::FreePort();
    UpdateServer srv;
    Places places = LearnPlaces();

    UpdateE2E() {
        mkdir(logs.c_str(), 0755);
        mkdir(downloads.c_str(), 0755);
        mkdir(home.file("Varnel").c_str(), 0755);
        ZebConfig c;
        c.SetAppPath(kExe);
        c.m_compressed = true;
        c.WriteInt("Internal", "Port", port);
        c.WriteBool("Internal", "AutoRun", true);
        c.WriteString("Internal", "LogPath", wxString::FromUTF8(logs.c_str()));
        c.WriteString("Internal", "UpdateServerHost", wxString::FromUTF8(srv.server.hostPort().c_str()));
        c.WriteString("Internal", "UpdateInfoKey", kKey);
        EXPECT_TRUE(c.Save(wxString::FromUTF8(configFile.c_str())));
    }

    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        wxDir d(wxString::FromUTF8(downloads.c_str()));
        wxString name;
        for (bool more = d.GetFirst(&name); more; more = d.GetNext(&name)) names.push_back(name.ToStdString());
        return names;
    }
    // Bytes in the folder (the partial file while a download runs).
    long long BytesInFolder() const {
        long long n = 0;
        for (const auto& f : Files()) {
            struct stat st {};
            if (::stat((downloads + "/" + f).c_str(), &st) == 0) n += st.st_size;
        }
        return n;
    }

    // About... -> Check for updates... -> Yes -> the folder typed in -> the
    // download window, whose download has begun.
    TopWindow OpenDownloadWindow(pid_t pid, const TopWindow& server) {
        const int before = srv.Downloads();
        EXPECT_TRUE(Click(server, places.about.In(server)));
        const TopWindow about = WaitForWindow(pid, "About " PRODUCT_NAME, true, 10000);
        if (!about.id) {
            ADD_FAILURE() << "no About box; windows:" << Describe(WindowsOf(pid));
            return {};
        }
        EXPECT_TRUE(Click(about, places.checkForUpdates.In(about)));
        const TopWindow ask = WaitForWindow(pid, "Online Update", true, 10000);
        if (!ask.id) {
            ADD_FAILURE() << "no download question; windows:" << Describe(WindowsOf(pid));
            return {};
        }
        EXPECT_TRUE(Click(ask, places.yes.In(ask)));
        const TopWindow chooser = WaitForWindow(pid, "Please select download path", true, 10000);
        if (!chooser.id) {
            ADD_FAILURE() << "no folder chooser; windows:" << Describe(WindowsOf(pid));
            return {};
        }
        // It opens on the recently used files, where a typed path is only a
        // search: Alt+Home turns it to browsing folders, Ctrl+L opens the
        // location field, and Return there chooses the typed folder.
        EXPECT_TRUE(Keys(chooser, "alt+Home ctrl+l"));
        EXPECT_TRUE(TypeText(chooser, downloads));
        EXPECT_TRUE(Keys(chooser, "Return"));
        const TopWindow window = WaitForWindow(pid, "Online Update", false, 10000);
        if (!window.id) {
            SaveScreen("update_e2e_no_download_window.png");
            ADD_FAILURE() << "no download window; windows:" << Describe(WindowsOf(pid));
            return {};
        }
        EXPECT_TRUE(WaitFor([&] { return srv.Downloads() > before && BytesInFolder() > 0; }, 10000))
            << "the download did not begin";
        return window;
    }
};

TEST_F(UpdateE2E, DownloadWindowTakesInputUnderTheModalServerWindow) {
    Program prog(kExe, home.path());
    ASSERT_GT(prog.Pid(), 0);
    const pid_t pid = prog.Pid();
    ASSERT_TRUE(WaitFor([&] { return Accepts(port); }, 15000)) << "the server did not start listening";
    const TopWindow server = WaitForWindow(pid, PRODUCT_TITLE, true, 15000);
    ASSERT_TRUE(server.id) << Describe(WindowsOf(pid));

    // 1. "Cancel" clicked: the question comes; No lets the download go on; the
    //    server keeps acknowledging a sender meanwhile.
    TopWindow window = OpenDownloadWindow(pid, server);
    ASSERT_TRUE(window.id);
    ASSERT_TRUE(Click(window, places.cancel.In(window)));
    TopWindow question = WaitForWindow(pid, "Online Update", true, 8000);
    ASSERT_TRUE(question.id) << "a click on Cancel brought no question; windows:" << Describe(WindowsOf(pid));
    ASSERT_TRUE(Keys(question, "alt+n"));
    ASSERT_TRUE(WaitFor([&] { return !Shows(pid, question.id); }, 8000)) << "No did not close the question";
    const long long bytes = BytesInFolder();
    EXPECT_TRUE(WaitFor([&] { return BytesInFolder() > bytes; }, 10000)) << "the download stopped after No";
    EXPECT_TRUE(Shows(pid, window.id));

    testsender::StreamPlan plan;
    plan.setup.name = "Studio1";
    plan.readingsPerSecond = 10;
    plan.seconds = 2;
    const testsender::StreamResult stream = testsender::RunStream("127.0.0.1", port, plan);
    EXPECT_FALSE(stream.failed) << stream.error;
    EXPECT_GE(stream.acknowledged, 10u);

    // ... clicked again and answered Yes (the default button): the download
    // stops, the folder is left empty and the program runs on.
    ASSERT_TRUE(Click(window, places.cancel.In(window)));
    question = WaitForWindow(pid, "Online Update", true, 8000);
    ASSERT_TRUE(question.id) << Describe(WindowsOf(pid));
    ASSERT_TRUE(Keys(question, "Return"));
    const TopWindow said = WaitForWindow(pid, "", true, 10000);
    ASSERT_TRUE(said.id) << "no word on the cancelled download; windows:" << Describe(WindowsOf(pid));
    EXPECT_TRUE(Files().empty()) << Files().front();
    ASSERT_TRUE(Keys(said, "Return"));
    EXPECT_TRUE(WaitFor([&] { return !Shows(pid, said.id) && !Shows(pid, window.id); }, 8000));
    EXPECT_TRUE(Files().empty());
    EXPECT_TRUE(Running(pid));
    EXPECT_TRUE(Accepts(port));

    // 2. Escape typed in the download window acts as its "Cancel".
    window = OpenDownloadWindow(pid, server);
    ASSERT_TRUE(window.id);
    ASSERT_TRUE(Keys(window, "Escape"));
    question = WaitForWindow(pid, "Online Update", true, 8000);
    ASSERT_TRUE(question.id) << "Escape brought no question; running: " << Running(pid)
                             << "; windows:" << Describe(WindowsOf(pid));
    ASSERT_TRUE(Keys(question, "Return"));
    const TopWindow said2 = WaitForWindow(pid, "", true, 10000);
    ASSERT_TRUE(said2.id) << Describe(WindowsOf(pid));
    ASSERT_TRUE(Keys(said2, "Return"));
    EXPECT_TRUE(WaitFor([&] { return !Shows(pid, window.id); }, 8000));
    EXPECT_TRUE(Files().empty());
    EXPECT_TRUE(Running(pid));

    // 3. Closing the server window during a download ends the program and the
    //    download cleanly: status 0, nothing left in the folder.
    window = OpenDownloadWindow(pid, server);
    ASSERT_TRUE(window.id);
    ASSERT_TRUE(SendClose(server.id));
    EXPECT_EQ(prog.Wait(20000), 0);
    EXPECT_TRUE(Files().empty());
}

}  // namespace

int main(int argc, char** argv) { return testsupport::RunGuiTestsInFreshHome(argc, argv, &wxCreateApp); }
