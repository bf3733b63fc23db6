// The server window in-process under Xvfb, with senders on real sockets (the
// scripted test sender on threads): automatic start, registrations and the slot
// rules as the window shows them, meters, client list (also as the X server shows
// it while senders stream, leave and are stopped), event log, a sender name with
// control characters as log, list and meter show it, stop, the settings
// and About commands, closing, the stored position and the icon frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <future>
#include <memory>
#include <regex>
#include <thread>
#include <vector>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcmemory.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/scrolwin.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "AboutDlg.h"
#include "ClientListCtrl.h"
#include "DataLogFile.h"
#include "GuiTestRunner.h"
#include "RtPlotter.h"
#include "ScreenPixels.h"
#include "Screenshot.h"
#include "SessionServer.h"
#include "Settings.h"
#include "TestSender.h"
#include "TestSupport.h"
#include "VarnelApp.h"
#include "VrnDialog.h"
#include "kroButton.h"

wxIMPLEMENT_APP_NO_MAIN(VarnelApp);
void RunEditionDialog(VarnelApp&) {}  // the tests create the window themselves

namespace {

using testsupport::CaptureScreen;
using testsupport::FreePort;
using testsupport::OffThread;
using testsupport::PumpFor;
using testsupport::PumpUntil;

template <class T>
T* FindTopLevel() {
    for (wxWindow* w : wxTopLevelWindows)
        if (T* t = dynamic_cast<T*>(w)) return t;
    return nullptr;
}

// A click as the button sends it: queued to its parent, from where it reaches the
// window's handler.
void Click(VrnDialog* dlg, int id) {
    auto* b = wxDynamicCast(dlg->FindWindow(id), kroButton);
    ASSERT_NE(b, nullptr) << "button " << id;
    b->DoClick();
}

void PressRun(VrnDialog* dlg, bool on) {
    dlg->m_runButton->SetValue(on);
    bool handled = false;
    Click(dlg, VrnDialog::ID_RUN);
    dlg->CallAfter([&handled] { handled = true; });
    PumpUntil([&] { return handled; }, 3000);
}

// Clicks a button that opens a modal dialog of type T; act runs inside it and
// must end it. Returns when the dialog is gone.
template <class T>
void ClickModal(VrnDialog* dlg, int id, std::function<void(T*)> act) {
    bool ran = false;
    Click(dlg, id);
    dlg->CallAfter([&] {
        T* d = FindTopLevel<T>();
        ran = true;
        ASSERT_NE(d, nullptr);
        act(d);
    });
    EXPECT_TRUE(PumpUntil([&] { return ran && !FindTopLevel<T>(); }, 10000));
}

bool LogHas(VrnDialog* dlg, const wxString& text) {
    for (unsigned i = 0; i < dlg->m_logList->GetCount(); ++i)
        if (dlg->m_logList->GetString(i).EndsWith(" " + text)) return true;
    return false;
}

testsender::SenderSetup SenderFor(const std::string& name, uint8_t mode = 0, std::vector<int> types = {3, 3},
                            uint8_t k = 1, uint8_t sender = 1) {
    testsender::SenderSetup s;
    s.name = name;
    s.mode = mode;
    s.types = std::move(types);
    s.valuesPerChannel = k;
    s.sender = sender;
    return s;
}

struct WindowFixture : ::testing::Test {
    testsupport::TempDir logs;
    VrnDialog* dlg = nullptr;
    int port = 0;

    WindowFixture() {
        VarnelApp& app = wxGetApp();
        app.m_logPath = logs.wxPath();
        app.m_autoRun = false;
        app.m_activeTcpIpSet = 0;
        app.m_autoIP = true;
        app.m_offset9dB = true;
        app.m_markerPos = -9;
        app.m_showMarker = true;
        app.m_logScale = false;
        port = FreePort();
        app.m_port = port;
    }
    ~WindowFixture() override {
        if (dlg) {
            dlg->Hide();  // a last visible window would otherwise stay on screen until deleted
            dlg->Destroy();
        }
        PumpFor(30);
    }
    void Open() {
        dlg = new VrnDialog(nullptr, VrnDialog::ID_VRNDIALOG, "Varnel");
        dlg->Show();
        // Keep the pointer off the meters: their level tooltip would be in the pictures.
        dlg->WarpPointer(2, 2);
        PumpFor(50);
    }
};

TEST_F(WindowFixture, AutoRunListensAfterHalfASecondAndRunStops) {
    wxGetApp().m_autoRun = true;
    wxStopWatch sw;
    Open();
    ASSERT_TRUE(PumpUntil([&] { return dlg->Server().IsListening(); }, 3000));
    const long elapsed = sw.Time();
    EXPECT_GE(elapsed, 450);
    EXPECT_LT(elapsed, 2500);
    EXPECT_EQ(dlg->m_statusLabel->GetLabel(), wxString::Format(" IP:0.0.0.0 Port:%d", port));
    EXPECT_EQ(dlg->m_statusLabel->GetForegroundColour(), wxColour(0, 255, 0));
    EXPECT_TRUE(dlg->m_runButton->GetValue());
    EXPECT_EQ(dlg->m_runButton->GetLabel(), "Running");
    EXPECT_TRUE(LogHas(dlg, "Server is listening."));
    EXPECT_TRUE(dlg->GetTitle().EndsWith(" - v1.7 Build 140 ")) << dlg->GetTitle();
    // The enable rules run by themselves when the loop goes idle, not only when asked.
    EXPECT_TRUE(PumpUntil([&] { return !dlg->m_settingsButton->IsEnabled(); }, 2000));
    dlg->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    EXPECT_FALSE(dlg->m_settingsButton->IsEnabled());
    EXPECT_TRUE(dlg->m_viewerButton->IsEnabled());  // a log folder is set

    PressRun(dlg, false);
    EXPECT_FALSE(dlg->Server().IsListening());
    EXPECT_EQ(dlg->m_runButton->GetLabel(), "Run");
    EXPECT_EQ(dlg->m_statusLabel->GetLabel(), " Not running!");
    EXPECT_EQ(dlg->m_statusLabel->GetForegroundColour(), wxColour(255, 0, 0));
    EXPECT_TRUE(LogHas(dlg, "Server has stopped."));
    EXPECT_TRUE(PumpUntil([&] { return dlg->m_settingsButton->IsEnabled(); }, 2000));
    dlg->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    EXPECT_TRUE(dlg->m_settingsButton->IsEnabled());

    // A port nobody can listen on: the toggle springs back.
    wxGetApp().m_port = 0;
    PressRun(dlg, true);
    EXPECT_FALSE(dlg->m_runButton->GetValue());
    EXPECT_EQ(dlg->m_statusLabel->GetLabel(), " Not running!");
    EXPECT_TRUE(LogHas(dlg, "Could not listen at the specified port!"));
}

// Every control that takes the focus from the keyboard, in the window's tree
// (containers pass the focus on to their children and are not counted).
void CollectFocusable(wxWindow* w, std::vector<wxWindow*>& out) {
    for (wxWindow* c : w->GetChildren()) {
        if (!c->IsShownOnScreen() || !c->IsEnabled()) continue;
        if (c->GetChildren().empty() && c->AcceptsFocusFromKeyboard()) out.push_back(c);
        CollectFocusable(c, out);
    }
}

wxString NameOf(wxWindow* w) {
    if (!w) return "nothing";
    return wxString::Format("%s %d \"%s\"", w->GetClassInfo()->GetClassName(), w->GetId(), w->GetLabel());
}

// One Tab (Shift+Tab when back) as the window gets it: the key goes to the control
// with the focus; a Tab that no control takes is the toolkit's, which moves the
// focus on by its own traversal (what Navigate asks it to do). Returns the control
// that has the focus afterwards.
wxWindow* PressTab(bool back) {
    wxWindow* from = wxWindow::FindFocus();
    if (!from) return nullptr;
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = WXK_TAB;
    key.SetShiftDown(back);
    key.SetEventObject(from);
    if (!from->GetEventHandler()->ProcessEvent(key))
        from->Navigate((back ? wxNavigationKeyEvent::IsBackward : wxNavigationKeyEvent::IsForward) |
                       wxNavigationKeyEvent::FromTab);
    PumpUntil([&] { return wxWindow::FindFocus() != from; }, 500);
    return wxWindow::FindFocus();
}

// A keyboard-only operator reaches every control: with senders in the client list
// and on two meters, Tab from "Run" visits each focusable control once and comes
// back to "Run"; Shift+Tab visits them in the opposite order.
TEST_F(WindowFixture, TabReachesEveryControlInBothDirections) {
    Open();
    PressRun(dlg, true);
    ASSERT_TRUE(dlg->Server().IsListening());
    testsender::Connection a, b;
    const int p = port;
    const auto regs = OffThread([&] {
        std::vector<int> r;
        for (auto* c : {&a, &b}) {
            c->Connect("127.0.0.1", p, 3000);
            r.push_back(c->Register(SenderFor(c == &a ? "Studio1" : "Studio2"), 3000).reply);
        }
        return r;
    });
    ASSERT_EQ(regs, (std::vector<int>{0xA0, 0xA0}));
    dlg->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    PumpFor(100);

    std::vector<wxWindow*> focusable;
    CollectFocusable(dlg, focusable);
    const auto has = [&](wxWindow* w) { return std::find(focusable.begin(), focusable.end(), w) != focusable.end(); };
    ASSERT_TRUE(has(dlg->m_clientList));
    ASSERT_TRUE(has(dlg->m_meters[0]) && has(dlg->m_meters[1]));
    ASSERT_TRUE(has(dlg->m_runButton) && has(dlg->m_quitButton) && has(dlg->m_logList));

    dlg->Raise();
    dlg->m_runButton->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == dlg->m_runButton; }, 2000));

    const auto cycle = [&](bool back) {
        std::vector<wxWindow*> seen;
        wxWindow* at = dlg->m_runButton;
        for (size_t step = 0; step <= focusable.size() + 2; ++step) {
            wxWindow* next = PressTab(back);
            EXPECT_NE(next, at) << (back ? "Shift+Tab" : "Tab") << " is trapped in " << NameOf(at);
            if (next == at || !next) break;
            at = next;
            if (at == dlg->m_runButton) break;
            seen.push_back(at);
        }
        EXPECT_EQ(at, dlg->m_runButton) << (back ? "Shift+Tab" : "Tab") << " never came back to Run";
        return seen;
    };
    const std::vector<wxWindow*> forward = cycle(false);
    std::vector<wxWindow*> backward = cycle(true);
    std::vector<wxWindow*> expected;
    for (wxWindow* w : focusable)
        if (w != dlg->m_runButton) expected.push_back(w);
    std::vector<wxWindow*> sortedForward = forward;
    std::sort(sortedForward.begin(), sortedForward.end());
    std::sort(expected.begin(), expected.end());
    wxString expectedNames;
    for (wxWindow* w : expected) expectedNames += NameOf(w) + "; ";
    EXPECT_EQ(sortedForward, expected) << "Tab visits each focusable control once: " << expectedNames;
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(backward, forward) << "Shift+Tab goes the same way back";
    wxString order;
    for (wxWindow* w : forward) order += NameOf(w) + "; ";
    std::printf("Tab order after Run: %s\n", static_cast<const char*>(order.utf8_str()));
}

TEST_F(WindowFixture, WithoutAutoRunNothingListens) {
    Open();
    PumpFor(800);
    EXPECT_FALSE(dlg->Server().IsListening());
    EXPECT_FALSE(dlg->m_runButton->GetValue());
}

TEST_F(WindowFixture, EightSendersNinthRefusedFreedSlotReused) {
    Open();
    PressRun(dlg, true);
    ASSERT_TRUE(dlg->Server().IsListening());

    std::vector<std::unique_ptr<testsender::Connection>> conns;
    for (int i = 0; i < 9; ++i) conns.push_back(std::make_unique<testsender::Connection>());
    const auto senderAt = [](int i) {
        // Slot 0 is a mode-4 sender with two loudness channels, the rest mixed.
        if (i == 0) return SenderFor("Studio1", 4, {4, 4}, 5, 1);
        return SenderFor("Studio" + std::to_string(i + 1), 0, {i % 3, 3}, 1, uint8_t(i % 7));
    };
    const int p = port;
    auto regs = OffThread([&] {
        std::vector<testsender::RegisterResult> r;
        for (int i = 0; i < 9; ++i) {
            if (!conns[i]->Connect("127.0.0.1", p, 3000)) return r;
            r.push_back(conns[i]->Register(i < 8 ? senderAt(i) : SenderFor("Extra"), 3000));
        }
        return r;
    });
    ASSERT_EQ(regs.size(), 9u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(regs[i].reply, 0xA0) << "sender " << i;
        EXPECT_EQ(regs[i].slot, i);
    }
    EXPECT_EQ(regs[8].reply, 0xA2);

    // Meters, client list and log show the eight.
    EXPECT_EQ(dlg->m_clientList->CountRows(), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(dlg->m_meters[i]->IsShown()) << "meter " << i;
        EXPECT_TRUE(LogHas(dlg, wxString::FromUTF8(senderAt(i).name) + " has connected."));
    }
    EXPECT_EQ(dlg->m_meters[0]->GetCaption(),
              "Studio1 - Channel sum; ITU sum - 48000 Hz - " + VrnDialog::GetIntegrationText(0, 1, 4));
    EXPECT_EQ(dlg->m_meters[0]->GetCurveCount(), 2);
    EXPECT_EQ(dlg->m_clientList->GetItemText(0, 0), "Studio1");
    EXPECT_EQ(dlg->m_clientList->GetItemText(0, 1), VrnDialog::GetSenderText(1));
    EXPECT_TRUE(std::regex_match(std::string(dlg->m_clientList->GetItemText(0, 2).utf8_str()),
                                 std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")));

    // Each streams 20 readings; the meters get their curves' points.
    auto acked = OffThread([&] {
        int ok = 0;
        for (int n = 0; n < 20; ++n)
            for (int i = 0; i < 8; ++i) {
                const auto setup = senderAt(i);
                const std::string text = testsender::TimeText(testsender::LocalMsOfDay()) + "|" +
                                         testsender::ValuesText(setup, n);
                ok += conns[i]->SendReading(uint8_t(i), text, 3000) == 0xA4;
            }
        return ok;
    });
    EXPECT_EQ(acked, 160);
    ASSERT_TRUE(PumpUntil([&] { return dlg->Server().Engine().QueuedReadings() == 0; }, 5000));
    ASSERT_TRUE(dlg->Server().Engine().WaitIdle(5000));
    PumpFor(50);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(dlg->m_meters[i]->GetPointCount(0), 20) << "meter " << i;

    // Slot 2's sender goes away and comes back on a new connection: it gets the
    // lowest free slot, 2, again.
    conns[2]->Close();
    ASSERT_TRUE(PumpUntil([&] { return dlg->Server().Engine().RegisteredCount() == 7; }, 5000));
    EXPECT_TRUE(LogHas(dlg, "Client Studio3 has disconnected."));
    EXPECT_EQ(dlg->m_clientList->CountRows(), 7);
    EXPECT_EQ(dlg->m_clientList->FindByName("Studio3"), -1);
    EXPECT_FALSE(dlg->m_meters[2]->IsShown());
    EXPECT_EQ(dlg->m_meters[2]->GetCurveCount(), 0);
    testsender::Connection late;
    auto lateReg = OffThread([&] {
        late.Connect("127.0.0.1", p, 3000);
        return late.Register(senderAt(2), 3000);
    });
    EXPECT_EQ(lateReg.reply, 0xA0);
    EXPECT_EQ(lateReg.slot, 2);
    EXPECT_TRUE(dlg->m_meters[2]->IsShown());
    EXPECT_TRUE(dlg->m_meters[2]->GetCaption().StartsWith("Studio3 - Left - 48000 Hz"));
    EXPECT_EQ(dlg->m_clientList->CountRows(), 8);

    // Unticking Studio2's row hides Studio2's meter (slot 1), not the one of slot 2,
    // whose row now comes last.
    const int row = dlg->m_clientList->FindByName("Studio2");
    ASSERT_GE(row, 0);
    // The list sends its toggle event to its parent, from where it reaches the window.
    wxCommandEvent toggle(wxEVT_CHECKLISTBOX, VrnDialog::ID_CLIENTLIST);
    toggle.SetInt(row);
    toggle.SetExtraLong(0);
    toggle.SetEventObject(dlg->m_clientList);
    dlg->m_clientList->GetParent()->GetEventHandler()->ProcessEvent(toggle);
    EXPECT_FALSE(dlg->m_meters[1]->IsShown());
    EXPECT_TRUE(dlg->m_meters[2]->IsShown());
    toggle.SetExtraLong(1);
    dlg->m_clientList->GetParent()->GetEventHandler()->ProcessEvent(toggle);
    EXPECT_TRUE(dlg->m_meters[1]->IsShown());

    // Stop: every registered sender gets 0xA3, the refused one stays connected.
    PressRun(dlg, false);
    EXPECT_EQ(dlg->m_clientList->CountRows(), 0);
    for (int i = 0; i < 8; ++i) EXPECT_FALSE(dlg->m_meters[i]->IsShown());
    EXPECT_EQ(dlg->Server().ConnectionCount(), 1u);
    auto stops = OffThread([&] {
        std::vector<std::string> got;
        for (int i = 0; i < 8; ++i) got.push_back(i == 2 ? late.ReadAvailable(2000) : conns[i]->ReadAvailable(2000));
        return got;
    });
    for (int i = 0; i < 8; ++i) EXPECT_NE(stops[i].find('\xA3'), std::string::npos) << "sender in slot " << i;
    EXPECT_EQ(dlg->m_runButton->GetLabel(), "Run");

    // Each session wrote its acknowledged readings; Studio1's file reads back.
    wxArrayString files;
    wxDir::GetAllFiles(logs.wxPath(), &files, "*.ldf");
    EXPECT_EQ(files.size(), 9u);  // Studio3 has one file per session
    for (const wxString& f : files) {
        if (!wxFileName(f).GetName().StartsWith("Studio1_")) continue;
        DataLogFile file;
        ASSERT_TRUE(file.Open(f, 1));
        ASSERT_EQ(file.ReadHeader(), 0);
        EXPECT_EQ(file.m_recordCount, 20u);
        EXPECT_EQ(file.m_name, "Studio1");
        wxDateTime t;
        wxString values;
        ASSERT_EQ(file.ReadRecordAt(19, t, values, false), 0);
        EXPECT_EQ(values, wxString::FromUTF8(testsender::ValuesText(senderAt(0), 19)));
    }
}

TEST_F(WindowFixture, ServerWindowWithThreeLiveSenders) {
    wxGetApp().m_logScale = false;
    Open();
    dlg->SetSize(wxSize(760, 820));
    dlg->Centre();
    PressRun(dlg, true);
    ASSERT_TRUE(dlg->Server().IsListening());
    std::atomic<bool> stop{false};
    std::vector<std::future<testsender::StreamResult>> streams;
    const std::vector<testsender::SenderSetup> setups = {SenderFor("Studio A", 4, {4, 4}, 5, 1), SenderFor("Studio B", 0, {0, 1}),
                                                       SenderFor("Continuity", 0, {2, 3}, 1, 5)};
    for (const auto& s : setups) {
        testsender::StreamPlan plan;
        plan.setup = s;
        plan.readingsPerSecond = 25;
        plan.seconds = 30;
        streams.push_back(std::async(std::launch::async, [plan, &stop, this] {
            return testsender::RunStream("127.0.0.1", port, plan, &stop);
        }));
    }
    EXPECT_TRUE(PumpUntil([&] { return dlg->m_meters[2]->GetPointCount(0) >= 80; }, 15000));
    PumpFor(300);
    testsupport::SaveArtifact(CaptureScreen(dlg), "server_window.png");
    EXPECT_EQ(dlg->m_clientList->CountRows(), 3);
    stop = true;
    for (auto& f : streams) {
        ASSERT_TRUE(PumpUntil([&] { return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                              10000));
        const auto r = f.get();
        EXPECT_FALSE(r.failed) << r.error;
        EXPECT_GT(r.acknowledged, 0u);
    }
    PressRun(dlg, false);
}

// The client list as the X server shows it, with senders streaming over real
// sockets. Beside the server window, a second list in a window of its own is
// given the rows the server's list holds and repainted in full each time: the
// server's list must show on screen what that one shows.
struct ClientListOnScreen : WindowFixture {
    static constexpr int kRowHeight = 17;
    // How much brighter (sum of red, green and blue) a lit light's middle is than
    // an idle one's, at the least, while records keep coming.
    static constexpr int kLitMargin = 60;

    struct Stream {
        std::string name;
        std::unique_ptr<std::atomic<bool>> stop = std::make_unique<std::atomic<bool>>(false);
        std::future<testsender::StreamResult> result;
        bool Ended() const {
            return !result.valid() || result.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        }
    };

    testsupport::ScreenPixels screen;
    wxFrame* referenceFrame = nullptr;
    ClientListCtrl* reference = nullptr;
    ClientListCtrl* list = nullptr;
    std::vector<Stream> streams;

    ~ClientListOnScreen() override {
        for (Stream& s : streams) *s.stop = true;
        // Senders that fell silent wait for the server's stop.
        if (dlg && dlg->Server().IsListening()) PressRun(dlg, false);
        for (Stream& s : streams) PumpUntil([&] { return s.Ended(); }, 20000);
        if (referenceFrame) referenceFrame->Destroy();
    }

    // The server window in the top left corner, the reference list to its right.
    void OpenBesideReference() {
        ASSERT_TRUE(screen.ok()) << "no X display";
        Open();
        dlg->SetSize(0, 0, 760, 700);
        dlg->WarpPointer(2, 2);
        PumpFor(100);
        list = dlg->m_clientList;
        ASSERT_GE(list->GetClientSize().y, 3 * kRowHeight) << "three rows must fit";
        const wxRect window = dlg->GetScreenRect();
        referenceFrame = new wxFrame(nullptr, wxID_ANY, "reference", wxPoint(window.GetRight() + 20, 0));
        wxPanel* panel = new wxPanel(referenceFrame);
        reference = new ClientListCtrl(panel, wxID_ANY, wxPoint(0, 0), list->GetSize(),
                                       list->GetWindowStyleFlag() & wxBORDER_MASK);
        reference->SetBackgroundColour(list->GetBackgroundColour());
        reference->SetForegroundColour(list->GetForegroundColour());
        referenceFrame->SetClientSize(list->GetSize() + wxSize(10, 10));
        referenceFrame->Show();
        ASSERT_TRUE(PumpUntil([&] { return reference->GetClientSize() == list->GetClientSize(); }, 3000));
        PumpFor(50);
        ASSERT_LE(referenceFrame->GetScreenRect().GetRight(), wxGetDisplaySize().x - 1)
            << "the reference list must be on screen";
    }

    // A sender streaming 50 readings a second until its stop flag is set; then it
    // closes its connection, or (hold) keeps it silently until the server stops.
    // Returns once its row is in the list, so rows come in the order of the calls.
    void StartSender(const testsender::SenderSetup& setup, bool hold) {
        testsender::StreamPlan plan;
        plan.setup = setup;
        plan.readingsPerSecond = 50;
        plan.seconds = 600;  // an upper bound: the stop flag ends it
        plan.holdAfterMs = hold ? 60000 : 0;
        Stream s;
        s.name = setup.name;
        const std::atomic<bool>* stop = s.stop.get();
        const int p = port;
        s.result = std::async(std::launch::async,
                              [plan, p, stop] { return testsender::RunStream("127.0.0.1", p, plan, stop); });
        streams.push_back(std::move(s));
        const wxString name = wxString::FromUTF8(setup.name);
        ASSERT_TRUE(PumpUntil([&] { return list->FindByName(name) >= 0; }, 10000)) << setup.name;
    }

    std::vector<wxString> Rows() const {
        std::vector<wxString> names;
        for (int row = 0; row < list->CountRows(); ++row) names.push_back(list->GetItemText(row, 0));
        return names;
    }
    std::vector<wxString> Registered() const {
        std::vector<wxString> names;
        std::lock_guard<std::recursive_mutex> hold(dlg->Server().Engine().Lock());
        for (int slot = 0; slot < VrnDialog::kSlots; ++slot) {
            SessionInfo info;
            if (dlg->Server().Engine().GetSession(slot, info)) names.push_back(info.name);
        }
        return names;
    }
    // The list's rows hold exactly the registered senders.
    ::testing::AssertionResult RowsAreRegistered() const {
        std::vector<wxString> rows = Rows(), registered = Registered();
        std::sort(rows.begin(), rows.end());
        std::sort(registered.begin(), registered.end());
        if (rows == registered) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << rows.size() << " rows for " << registered.size() << " senders";
    }

    void ShowInReference() {
        reference->Clear();
        for (int row = 0; row < list->CountRows(); ++row) {
            reference->Add(list->GetItemText(row, 0));
            for (int column = 1; column < ClientListCtrl::kColumns; ++column)
                reference->SetItemText(row, column, list->GetItemText(row, column));
        }
        reference->Refresh();
    }

    static wxRect LightOfRow(int row) { return wxRect(1, row * kRowHeight + 1, 15, 15); }
    static std::vector<wxRect> LightsOfRows(int rows) {
        std::vector<wxRect> lights;
        for (int row = 0; row < rows; ++row) lights.push_back(LightOfRow(row));
        return lights;
    }
    // True when the list shows the rows' lights lit, brighter than the reference's
    // lights, which never light.
    bool LitOnScreen(int rows) const {
        const wxImage drawn = screen.Read(list), idle = screen.Read(reference);
        if (!drawn.IsOk() || !idle.IsOk()) return false;
        for (int row = 0; row < rows; ++row) {
            const wxPoint c = LightOfRow(row).GetPosition() + wxPoint(7, 7);
            const auto brightness = [&](const wxImage& img) {
                return img.GetRed(c.x, c.y) + img.GetGreen(c.x, c.y) + img.GetBlue(c.x, c.y);
            };
            if (brightness(drawn) <= brightness(idle) + kLitMargin) return false;
        }
        return true;
    }
    ::testing::AssertionResult DrawnAsReference(const std::vector<wxRect>& skip = {},
                                                const std::function<bool()>& done = [] { return true; }) {
        return testsupport::PumpUntilDrawnAlike(screen, list, reference, skip, done, [] {}, 10000);
    }
};

const testsender::SenderSetup kThreeSenders[] = {SenderFor("Studio A", 4, {4, 4}, 5, 1),
                                                 SenderFor("Studio B", 0, {0, 1}),
                                                 SenderFor("Continuity", 0, {2, 3}, 1, 5)};

// The sender in the first row disconnects while the other two stream: on screen
// the two move up with their own texts and lit lights, nothing is left below
// them, and once they fall silent the picture is exactly the reference's.
TEST_F(ClientListOnScreen, FirstSenderLeavesWhileTheOthersStream) {
    ASSERT_NO_FATAL_FAILURE(OpenBesideReference());
    PressRun(dlg, true);
    ASSERT_TRUE(dlg->Server().IsListening());
    ASSERT_NO_FATAL_FAILURE(StartSender(kThreeSenders[0], false));
    for (int i = 1; i < 3; ++i) ASSERT_NO_FATAL_FAILURE(StartSender(kThreeSenders[i], true));
    ASSERT_EQ(Rows(), (std::vector<wxString>{"Studio A", "Studio B", "Continuity"}));
    ShowInReference();
    ASSERT_TRUE(DrawnAsReference(LightsOfRows(3), [&] { return LitOnScreen(3); })) << "three streaming senders";

    *streams[0].stop = true;  // Studio A closes its connection
    ASSERT_TRUE(PumpUntil([&] { return streams[0].Ended() && list->CountRows() == 2; }, 10000));
    const testsender::StreamResult a = streams[0].result.get();
    EXPECT_FALSE(a.failed) << a.error;
    EXPECT_TRUE(LogHas(dlg, "Client Studio A has disconnected."));
    EXPECT_EQ(Rows(), (std::vector<wxString>{"Studio B", "Continuity"}));
    EXPECT_TRUE(RowsAreRegistered());
    ShowInReference();
    EXPECT_TRUE(DrawnAsReference(LightsOfRows(2), [&] { return LitOnScreen(2); }))
        << "while the other two stream: their rows first, lights lit, nothing below";

    // The two fall silent, still connected: every light fades, and the picture is
    // the reference's, lights included (none is lit in the row that has gone).
    for (int i = 1; i < 3; ++i) *streams[i].stop = true;
    EXPECT_TRUE(DrawnAsReference({}, [&] { return !list->IsFadeTimerRunning(); })) << "after they fell silent";
    EXPECT_TRUE(RowsAreRegistered());
    EXPECT_EQ(dlg->Server().Engine().RegisteredCount(), 2);
}

// "Run" switched off while three senders stream: the drawn list is empty and dark.
TEST_F(ClientListOnScreen, RunSwitchedOffLeavesTheDrawnListEmptyAndDark) {
    ASSERT_NO_FATAL_FAILURE(OpenBesideReference());
    PressRun(dlg, true);
    ASSERT_TRUE(dlg->Server().IsListening());
    for (const auto& s : kThreeSenders) ASSERT_NO_FATAL_FAILURE(StartSender(s, false));
    EXPECT_TRUE(RowsAreRegistered());
    ShowInReference();
    ASSERT_TRUE(DrawnAsReference(LightsOfRows(3), [&] { return LitOnScreen(3); })) << "three streaming senders";

    PressRun(dlg, false);
    EXPECT_FALSE(dlg->Server().IsListening());
    EXPECT_EQ(dlg->m_statusLabel->GetLabel(), " Not running!");
    EXPECT_TRUE(LogHas(dlg, "Server has stopped."));
    EXPECT_EQ(list->CountRows(), 0);
    ShowInReference();
    EXPECT_TRUE(DrawnAsReference()) << "rows or lights left on screen";
    for (Stream& s : streams) EXPECT_TRUE(PumpUntil([&] { return s.Ended(); }, 10000)) << s.name;
}

// Pixels of the meter caption's colour (0,192,255), also where its glyph edges
// blend into the background or the plot area: blue clearly above red and at
// least green. Nothing else a meter without readings draws is of that kind.
bool CaptionLike(const wxImage& img, int x, int y) {
    const int r = img.GetRed(x, y), g = img.GetGreen(x, y), b = img.GetBlue(x, y);
    return b > r + 60 && b >= g;
}

int CountCaptionLike(const wxImage& img, int top, int bottom) {
    int n = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, img.GetHeight()); ++y)
        for (int x = 0; x < img.GetWidth(); ++x) n += CaptionLike(img, x, y);
    return n;
}

// A sender registers with a tab and line feeds in its name. The event log's line,
// the client list's row and the meter's caption each show the whole name on one
// line, every control character as U+FFFD; the protocol file's header keeps the
// name as sent, and the session still ends by that name.
TEST_F(ClientListOnScreen, NameWithControlCharactersIsShownOnOneLine) {
    ASSERT_NO_FATAL_FAILURE(OpenBesideReference());
    PressRun(dlg, true);
    ASSERT_TRUE(dlg->Server().IsListening());
    const std::string sent = "Top\tTAB\nSPILL\nMORE";
    const wxString raw = wxString::FromUTF8(sent);
    const wxString shown(L"Top\xFFFDTAB\xFFFDSPILL\xFFFDMORE");

    testsender::Connection c;
    const int p = port;
    const testsender::RegisterResult reg = OffThread([&] {
        c.Connect("127.0.0.1", p, 3000);
        return c.Register(SenderFor(sent, 0, {0, 1}), 3000);
    });
    ASSERT_EQ(reg.reply, 0xA0);
    ASSERT_TRUE(reg.slot >= 0 && reg.slot < VrnDialog::kSlots);

    // The event log: one line each, none with a control character.
    EXPECT_TRUE(LogHas(dlg, shown + " has connected."));
    for (unsigned i = 0; i < dlg->m_logList->GetCount(); ++i)
        EXPECT_EQ(dlg->m_logList->GetString(i).find_first_of("\t\n\r"), wxString::npos)
            << "log line " << i << " breaks";

    // The client list keeps the name as sent (the session finds its row by it)
    // and shows it as a list given the substituted name shows it: whole, on the row.
    ASSERT_EQ(Rows(), std::vector<wxString>{raw});
    {
        wxBitmap scratch(1, 1);
        wxMemoryDC mdc(scratch);
        mdc.SetFont(list->GetTextFont());
        ASSERT_LT(mdc.GetTextExtent(shown).x + 4, list->GetColumnX(1) - list->GetColumnX(0))
            << "the name must fit its column for the picture to show it whole";
    }
    reference->Clear();
    reference->Add(shown);
    for (int column = 1; column < ClientListCtrl::kColumns; ++column)
        reference->SetItemText(0, column, list->GetItemText(0, column));
    reference->Refresh();
    // Both rows painted first (their frames show), so that two lists not yet
    // painted are not taken for two alike.
    const auto rowFramed = [&](wxWindow* w) {
        const wxImage img = screen.Read(w);
        return img.IsOk() && img.GetHeight() > kRowHeight && img.GetRed(0, kRowHeight / 2) == 112 &&
               img.GetGreen(0, kRowHeight / 2) == 112 && img.GetBlue(0, kRowHeight / 2) == 144;
    };
    ASSERT_TRUE(PumpUntil([&] { return rowFramed(list) && rowFramed(reference); }, 5000)) << "rows not drawn";
    EXPECT_TRUE(DrawnAsReference()) << "the client-list row";

    // The meter's caption: drawn in the top margin, and nothing of it below, over
    // the plot area (a line break would run it three lines down).
    RtPlotter* meter = dlg->m_meters[reg.slot];
    ASSERT_TRUE(meter->IsShown());
    EXPECT_TRUE(meter->GetCaption().StartsWith(raw + " - "));
    const int plotTop = meter->GetPlotRect().y;
    wxImage drawn;
    EXPECT_TRUE(PumpUntil(
        [&] {
            drawn = screen.Read(meter);
            return drawn.IsOk() && CountCaptionLike(drawn, 0, plotTop) > 0;
        },
        5000))
        << "no caption on screen";
    ASSERT_TRUE(drawn.IsOk());
    EXPECT_EQ(CountCaptionLike(drawn, plotTop, drawn.GetHeight()), 0) << "caption pixels below its line";
    testsupport::SaveArtifact(drawn, "meter_control_character_name.png");

    // The file's header holds the name as sent.
    wxArrayString files;
    wxDir::GetAllFiles(logs.wxPath(), &files, "*.ldf");
    ASSERT_EQ(files.size(), 1u);
    DataLogFile file;
    ASSERT_TRUE(file.Open(files[0], 1));
    ASSERT_EQ(file.ReadHeader(), 0);
    EXPECT_EQ(file.m_name, raw);
    file.Close();

    // Leaving: the row goes (found by the name as sent), the log line is one line.
    OffThread([&] {
        c.Close();
        return 0;
    });
    ASSERT_TRUE(PumpUntil([&] { return dlg->Server().Engine().RegisteredCount() == 0; }, 5000));
    EXPECT_TRUE(LogHas(dlg, "Client " + shown + " has disconnected."));
    EXPECT_EQ(list->CountRows(), 0);
    EXPECT_FALSE(meter->IsShown());
}

TEST_F(WindowFixture, SettingsOkAppliesAndCancelChangesNothing) {
    Open();
    PressRun(dlg, true);
    dlg->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    EXPECT_FALSE(dlg->m_settingsButton->IsEnabled());
    PressRun(dlg, false);

    VarnelApp& app = wxGetApp();
    const wxString newLogs = logs.wxPath() + "/new";
    bool sawOffsetText = false;
    ClickModal<Settings>(dlg, VrnDialog::ID_SETTINGS, [&](Settings* s) {
        // The stored -9 dB shows as 0 dB on the +9 dB scale.
        sawOffsetText = s->m_markerChoice->GetStringSelection() == "0 dB";
        s->m_markerChoice->SetStringSelection("3 dB");
        static_cast<wxTextCtrl*>(s->FindWindow(Settings::ID_PORT1))->ChangeValue("50011.5");
        s->m_logScaleCheck->SetValue(true);
        static_cast<wxCheckBox*>(s->FindWindow(Settings::ID_SHOWMARKER))->SetValue(false);
        s->m_ipModeChoice2->SetSelection(1);
        s->m_activeRadio2->SetValue(true);
        s->m_logPathText->ChangeValue(newLogs + "/");
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        s->GetEventHandler()->ProcessEvent(ok);
    });
    EXPECT_TRUE(sawOffsetText);
    EXPECT_EQ(app.m_port, 50011);
    EXPECT_EQ(app.m_markerPos, -6);
    EXPECT_TRUE(app.m_logScale);
    EXPECT_FALSE(app.m_showMarker);
    EXPECT_FALSE(app.m_autoIP2);
    EXPECT_EQ(app.m_activeTcpIpSet, 1);
    EXPECT_EQ(app.m_logPath, newLogs);
    EXPECT_EQ(dlg->m_logPathLabel->GetLabel(), " " + newLogs);
    for (RtPlotter* m : dlg->m_meters) {
        EXPECT_TRUE(m->IsLogScale());
        EXPECT_FALSE(m->IsMarkerShown());
        EXPECT_FLOAT_EQ(m->GetMarkerPos(), -6.0f);
    }
    // The store holds the new values (the file is written at exit).
    int storedPort = 0, storedMarker = 0, storedSet = 0;
    bool storedLog = false;
    wxString storedPath;
    app.m_config.ReadInt("Internal", "Port", storedPort);
    app.m_config.ReadInt("Internal", "MarkerPos", storedMarker);
    app.m_config.ReadInt("Internal", "ActiveTCP/IPset", storedSet);
    app.m_config.ReadBool("Internal", "LogScale", storedLog);
    app.m_config.ReadString("Internal", "LogPath", storedPath);
    EXPECT_EQ(storedPort, 50011);
    EXPECT_EQ(storedMarker, -6);
    EXPECT_EQ(storedSet, 1);
    EXPECT_TRUE(storedLog);
    EXPECT_EQ(storedPath, newLogs);

    // Cancel: nothing changes, even after edits.
    ClickModal<Settings>(dlg, VrnDialog::ID_SETTINGS, [&](Settings* s) {
        static_cast<wxTextCtrl*>(s->FindWindow(Settings::ID_PORT1))->ChangeValue("1");
        s->m_logScaleCheck->SetValue(false);
        wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
        s->GetEventHandler()->ProcessEvent(cancel);
    });
    EXPECT_EQ(app.m_port, 50011);
    EXPECT_TRUE(app.m_logScale);
    app.m_config.ReadInt("Internal", "Port", storedPort);
    EXPECT_EQ(storedPort, 50011);
}

TEST_F(WindowFixture, AboutShowsCaptionVersionAndBuild) {
    Open();
    wxString title, version, name;
    ClickModal<AboutDlg>(dlg, wxID_ABOUT, [&](AboutDlg* a) {
        title = a->GetTitle();
        for (wxWindow* c : a->GetChildren())
            if (auto* t = dynamic_cast<wxStaticText*>(c)) {
                if (t->GetLabel().StartsWith("v1.7")) version = t->GetLabel();
                if (t->GetLabel() == "Varnel") name = t->GetLabel();
            }
        wxKeyEvent esc(wxEVT_CHAR_HOOK);
        esc.m_keyCode = WXK_ESCAPE;
        a->GetEventHandler()->ProcessEvent(esc);
    });
    EXPECT_EQ(title, "About Varnel");
    EXPECT_EQ(version, "v1.7 Build 140 ");
    EXPECT_EQ(name, "Varnel");
}

TEST(AboutBox, PicturesAreBuiltIn) {
    AboutDlg a(nullptr, AboutDlg::ID_ABOUT, "About");
    struct Case {
        const char* name;
        wxSize size;
    } cases[] = {{"res/Varnel32.xpm", {32, 32}}, {"res/wxwidgets.xpm", {88, 31}}, {"res/CorvLogo.xpm", {209, 73}}};
    for (const auto& c : cases) {
        const wxBitmap b = a.GetBitmapResource(c.name);
        ASSERT_TRUE(b.IsOk()) << c.name;
        EXPECT_EQ(b.GetSize(), c.size) << c.name;
    }
    EXPECT_FALSE(a.GetBitmapResource("res/other.xpm").IsOk());
}

// Return presses "OK": it has the focus when the box opens and is the default
// button (not the web link, which would open the browser).
TEST(AboutBox, OkHasTheFocusAndIsTheDefault) {
    AboutDlg a(nullptr, AboutDlg::ID_ABOUT, "About");
    a.m_name = "Varnel";
    wxWindow* ok = a.FindWindow(wxID_OK);
    ASSERT_NE(ok, nullptr);
    wxWindow* focused = nullptr;
    wxWindow* defaultItem = nullptr;
    a.CallAfter([&] {
        PumpUntil([&] { return wxWindow::FindFocus() != nullptr; }, 2000);
        focused = wxWindow::FindFocus();
        defaultItem = a.GetDefaultItem();
        a.EndModal(wxID_OK);
    });
    a.ShowModal();
    EXPECT_EQ(focused, ok) << "focus on " << (focused ? focused->GetName() : wxString("nothing"));
    EXPECT_EQ(defaultItem, ok);
}

TEST(AboutBox, Results) {
    struct Case {
        const char* what;
        std::function<void(AboutDlg&)> act;
        int result;
    } cases[] = {
        {"OK", [](AboutDlg& a) { wxCommandEvent e(wxEVT_BUTTON, wxID_OK); a.GetEventHandler()->ProcessEvent(e); },
         wxID_OK},
        {"check for updates",
         [](AboutDlg& a) {
             wxCommandEvent e(wxEVT_BUTTON, AboutDlg::ID_CHECK_UPDATES);
             a.GetEventHandler()->ProcessEvent(e);
         },
         AboutDlg::kCheckForUpdates},
        {"Escape",
         [](AboutDlg& a) {
             wxKeyEvent e(wxEVT_CHAR_HOOK);
             e.m_keyCode = WXK_ESCAPE;
             a.GetEventHandler()->ProcessEvent(e);
         },
         wxID_CANCEL},
        {"close box", [](AboutDlg& a) { a.Close(); }, wxID_CANCEL},
    };
    for (auto& c : cases) {
        AboutDlg a(nullptr, AboutDlg::ID_ABOUT, "About");
        a.m_name = "";
        a.CallAfter([&] { c.act(a); });
        EXPECT_EQ(a.ShowModal(), c.result) << c.what;
        EXPECT_EQ(a.GetTitle(), "About ");
    }
}

TEST_F(WindowFixture, QuitEscapeAndCloseEndTheWindow) {
    VarnelApp& app = wxGetApp();
    struct Case {
        const char* what;
        int result;
        bool storesPosition;
    } cases[] = {{"Quit", VrnDialog::kQuitCode, true}, {"Escape", wxID_CANCEL, false}, {"close", wxID_CANCEL, true}};
    for (const auto& c : cases) {
        app.m_config.DeleteEntry("Internal", "WindowPos");
        VrnDialog w(nullptr, VrnDialog::ID_VRNDIALOG, "Varnel");
        const std::string what = c.what;
        w.CallAfter([&w, what] {
            if (what == "Quit") {
                Click(&w, wxID_CANCEL);
            } else if (what == "Escape") {
                wxKeyEvent e(wxEVT_CHAR_HOOK);
                e.m_keyCode = WXK_ESCAPE;
                w.GetEventHandler()->ProcessEvent(e);
            } else {
                w.Close();
            }
        });
        EXPECT_EQ(w.ShowModal(), c.result) << c.what;
        EXPECT_EQ(app.m_config.GetEntryType("Internal", "WindowPos") == ZEB_WINDOWPOS, c.storesPosition) << c.what;
    }
}

TEST_F(WindowFixture, StoredPositionIsUsedOnlyWhenUsable) {
    VarnelApp& app = wxGetApp();
    ZebWindowPos pos;
    pos.x = 40;
    pos.y = 30;
    pos.width = 820;
    pos.height = 760;
    app.m_config.WriteWindowPos("Internal", "WindowPos", pos);
    {
        VrnDialog w(nullptr, VrnDialog::ID_VRNDIALOG, "Varnel");
        EXPECT_EQ(w.GetRect(), wxRect(40, 30, 820, 760));
    }
    for (const char* bad : {"0,0,0,0,0,0,0", "5000,5000,700,700,0,0,1", "1,2,3"}) {
        app.m_config.WriteTyped("Internal", "WindowPos", bad, ZEB_WINDOWPOS);
        VrnDialog w(nullptr, VrnDialog::ID_VRNDIALOG, "Varnel");
        const wxRect r = w.GetRect();
        EXPECT_GE(r.width, 700) << bad;
        EXPECT_GE(r.height, 700) << bad;
        EXPECT_NEAR(r.x + r.width / 2, 640, 2) << bad;  // centred on the 1280-wide screen
    }
    app.m_config.DeleteEntry("Internal", "WindowPos");
}

TEST_F(WindowFixture, EventLogCapDoubleClickAndIconFrames) {
    Open();
    for (int i = 1; i <= 1001; ++i) dlg->AddLog(wxString::Format("event %d", i));
    ASSERT_EQ(dlg->m_logList->GetCount(), 1000u);
    EXPECT_TRUE(dlg->m_logList->GetString(0).EndsWith(" event 2"));
    EXPECT_TRUE(std::regex_match(std::string(dlg->m_logList->GetString(999).utf8_str()),
                                 std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d event 1001)")));
    wxMouseEvent dclick(wxEVT_LEFT_DCLICK);
    dclick.SetEventObject(dlg->m_logList);
    dlg->m_logList->GetEventHandler()->ProcessEvent(dclick);
    EXPECT_EQ(dlg->m_logList->GetCount(), 0u);

    ASSERT_EQ(dlg->m_iconImages->GetImageCount(), 6);
    EXPECT_EQ(dlg->GetIconResource("res/Varnel.xpm").GetWidth(), 16);
    wxTimerEvent tick(dlg->m_iconTimer);
    std::vector<int> frames;
    for (int i = 0; i < 7; ++i) {
        dlg->OnIconTimer(tick);
        frames.push_back(dlg->m_iconFrame);
    }
    EXPECT_EQ(frames, (std::vector<int>{1, 2, 3, 4, 5, 0, 1}));
    // Listening animates the icon; stopping brings the static one back.
    PressRun(dlg, true);
    EXPECT_TRUE(dlg->m_iconTimer.IsRunning());
    PressRun(dlg, false);
    EXPECT_FALSE(dlg->m_iconTimer.IsRunning());
}

}  // namespace

int main(int argc, char** argv) { return testsupport::RunGuiTestsInFreshHome(argc, argv, &wxCreateApp); }
