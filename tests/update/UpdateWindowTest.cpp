// The update windows under Xvfb: the download question's results, the download
// window's labels, gauge, Cancel question, close box and final messages, and
// the whole flow from the server window ("About..." -> "Check for updates..."
// -> question -> folder -> download) against a loopback HTTP server while a
// sender keeps streaming to the server and getting its acknowledgements.
// Message boxes and the folder choice are answered through the update's hooks.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

#include <wx/dir.h>
#include <wx/gauge.h>
#include <wx/listbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "AboutDlg.h"
#include "AskDownloadDlg.h"
#include "GuiTestRunner.h"
#include "LoopbackHttp.h"
#include "Screenshot.h"
#include "SessionServer.h"
#include "TestSender.h"
#include "TestSupport.h"
#include "UpdateInfo.h"
#include "UpdateUi.h"
#include "UpdaterDlg.h"
#include "VarnelApp.h"
#include "VrnDialog.h"
#include "kroButton.h"

wxIMPLEMENT_APP_NO_MAIN(VarnelApp);
void RunEditionDialog(VarnelApp&) {}  // the tests create the windows themselves

namespace {

using loopback::Reply;
using loopback::Request;
using testsupport::PumpFor;
using testsupport::PumpUntil;

const wxString kKey = "0123456789abcdefGHIJKLMN";

template <class T>
T* FindTopLevel() {
    for (wxWindow* w : wxTopLevelWindows)
        if (T* t = dynamic_cast<T*>(w); t && !t->IsBeingDeleted()) return t;
    return nullptr;
}

void Press(wxWindow* w, int id) {
    wxCommandEvent e(wxEVT_BUTTON, id);
    e.SetEventObject(w);
    w->GetEventHandler()->ProcessEvent(e);
}

// Answers the update's message boxes and folder choice, and remembers them.
struct Answers {
    struct Box {
        wxString message, caption;
        long style;
    };
    std::vector<Box> boxes;
    std::function<int(const Box&)> answer = [](const Box& b) { return (b.style & wxYES_NO) ? wxNO : wxOK; };
    std::function<void(const Box&)> onBox;  // runs before answering (the windows are still there)
    wxString folder;
    int folderAsked = 0;

    Answers() {
        UpdateUi::SetMessageHook([this](const wxString& m, const wxString& c, long s) {
            boxes.push_back({m, c, s});
            if (onBox) onBox(boxes.back());
            return answer(boxes.back());
        });
        UpdateUi::SetFolderHook([this](const wxString&, wxString& f) {
            ++folderAsked;
            f = folder;
            return folder.empty() ? wxID_CANCEL : wxID_OK;
        });
    }
    ~Answers() {
        UpdateUi::SetMessageHook(nullptr);
        UpdateUi::SetFolderHook(nullptr);
    }
    bool Saw(const wxString& start) const {
        return std::any_of(boxes.begin(), boxes.end(), [&](const Box& b) { return b.message.StartsWith(start); });
    }
};

// Runs steps in order from a timer, also while a modal dialog runs its own loop:
// each step returns true when it has done its part.
class Autopilot : public wxTimer {
public:
    explicit Autopilot(std::vector<std::function<bool()>> steps) : m_steps(std::move(steps)) { Start(20); }
    ~Autopilot() override { Stop(); }
    void Notify() override {
        if (m_busy || m_next >= m_steps.size()) return;
        m_busy = true;
        if (m_steps[m_next]()) ++m_next;
        m_busy = false;
    }
    bool Done() const { return m_next >= m_steps.size(); }

private:
    std::vector<std::function<bool()>> m_steps;
    size_t m_next = 0;
    bool m_busy = false;
};

// The update server: the update information under /uvi/ and the download under
// /downloads/, behind Basic authentication.
struct UpdateServer {
    std::string payload;
    std::string version = "1.7.141";
    std::string info = "Faster meters|Fewer bugs";
    wxString dataPath = "/downloads/", dataName = "Setup.exe";
    int infoDelayMs = 0;
    size_t piece = 0;
    int pieceDelayMs = 0;
    bool infoMissing = false;
    std::atomic<bool> dribbling{false};  // while set, the download goes on slowly and never ends
    // Runs on the server's thread before each answer (set before the first request).
    std::function<void(const Request&)> beforeAnswer;
    loopback::Server server;

    UpdateServer() : server([this](const Request& r) { return Answer(r); }) {
        payload.resize(10000);
        for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i % 251);
    }
    std::string Field(const wxString& plain) const { return std::string(UpdateInfo::EncodeField(plain, kKey).utf8_str()); }
    Reply Answer(const Request& r) {
        if (beforeAnswer) beforeAnswer(r);
        Reply rep;
        if (r.path == "/uvi/Varnel.uvi" && !infoMissing) {
            rep.body = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ZEB_Update_Info>\n  <Update_Data>\n"
                       "    <Version type=\"String\" val=\"" + version + "\"/>\n"
                       "    <Download_page type=\"String\" val=\"\"/>\n"
                       "    <Data1 type=\"String\" val=\"" + Field(dataPath) + "\"/>\n"
                       "    <Data2 type=\"String\" val=\"" + Field(dataName) + "\"/>\n"
                       "    <Data3 type=\"String\" val=\"" + Field("three") + "\"/>\n"
                       "    <Data4 type=\"String\" val=\"" + Field("varnel-user") + "\"/>\n"
                       "    <Data5 type=\"String\" val=\"" + Field("pw with : and @") + "\"/>\n"
                       "    <Info type=\"String\" val=\"" + info + "\"/>\n"
                       "  </Update_Data>\n</ZEB_Update_Info>\n";
            rep.delayMs = infoDelayMs;
        } else if (r.path == "/downloads/Setup.exe") {
            if (r.authorization != loopback::BasicAuth("varnel-user", "pw with : and @")) {
                rep.status = 401;
                return rep;
            }
            rep.body = payload;
            rep.piece = piece;
            rep.pieceDelayMs = pieceDelayMs;
            if (dribbling) rep.dribbleWhile = &dribbling;
        } else {
            rep.status = 404;
        }
        return rep;
    }
    int Downloads() const {
        int n = 0;
        for (const auto& r : server.requests()) n += r.path.rfind("/downloads/", 0) == 0;
        return n;
    }
};

std::vector<std::string> FilesIn(const testsupport::TempDir& dir) {
    std::vector<std::string> names;
    wxDir d(dir.wxPath());
    wxString name;
    for (bool more = d.GetFirst(&name); more; more = d.GetNext(&name)) names.push_back(name.ToStdString());
    std::sort(names.begin(), names.end());
    return names;
}

// --- the download question ---------------------------------------------------------

TEST(AskDownload, ResultsAndInformationBox) {
    struct Case {
        const char* what;
        std::function<void(AskDownloadDlg&)> act;
        int result;
    } cases[] = {
        {"Yes", [](AskDownloadDlg& d) { Press(&d, wxID_YES); }, 2},
        {"No", [](AskDownloadDlg& d) { Press(&d, wxID_NO); }, 8},
        {"Escape",
         [](AskDownloadDlg& d) {
             wxKeyEvent e(wxEVT_CHAR_HOOK);
             e.m_keyCode = WXK_ESCAPE;
             d.GetEventHandler()->ProcessEvent(e);
         },
         wxID_CANCEL},
        {"close box", [](AskDownloadDlg& d) { d.Close(); }, wxID_CANCEL},
    };
    for (auto& c : cases) {
        AskDownloadDlg d(nullptr, AskDownloadDlg::ID_ASKDOWNLOADDLG, "Online Update");
        d.m_message = "New version available!";
        d.m_info = "line one\nline two";
        d.CallAfter([&] { c.act(d); });
        EXPECT_EQ(d.ShowModal(), c.result) << c.what;
        EXPECT_EQ(d.m_messageLabel->GetLabel(), "New version available!");
        EXPECT_EQ(d.m_infoText->GetValue(), "line one\nline two");
        EXPECT_TRUE(d.m_infoText->IsShown());
    }

    // Without information the box is hidden and the dialog shorter.
    int heights[2];
    for (int withInfo = 0; withInfo < 2; ++withInfo) {
        AskDownloadDlg d(nullptr, AskDownloadDlg::ID_ASKDOWNLOADDLG, "Online Update");
        d.m_message = "New version available!\nCurrent: 1.7.140 <-> New: 1.7.141 \n\nDownload?";
        d.m_info = withInfo ? "Faster" : "";
        bool shown = true;
        int ticks = 0;
        Autopilot pilot({[&] {
            if (++ticks < 10) return false;  // let it be drawn
            shown = d.m_infoText->IsShown();
            heights[withInfo] = d.GetSize().y;
            // The whole question fits: no line is cut.
            const wxSize label = d.m_messageLabel->GetSize();
            EXPECT_GE(label.x, d.m_messageLabel->GetTextExtent("Current: 1.7.140 <-> New: 1.7.141 ").x);
            EXPECT_GE(label.y, 4 * d.m_messageLabel->GetCharHeight());
            if (withInfo) testsupport::SaveArtifact(testsupport::CaptureScreen(&d), "update_question.png");
            Press(&d, wxID_NO);
            return true;
        }});
        d.ShowModal();
        EXPECT_EQ(shown, withInfo == 1);
    }
    EXPECT_LT(heights[0] + 60, heights[1]);
}

// --- the download window -----------------------------------------------------------

struct DownloadWindow : ::testing::Test {
    testsupport::TempDir dir;
    UpdateServer srv;
    Answers answers;
    UpdaterDlg* Open() {
        auto* w = new UpdaterDlg(nullptr, UpdaterDlg::ID_UPDATERDLG, "Online Update");
        w->m_uviName = "Varnel.uvi";
        w->m_targetPath = dir.wxPath();
        w->m_host = srv.server.hostPort();
        w->m_key = kKey;
        w->m_downloadLimits.stallSeconds = 2;
        w->Show();
        return w;
    }
    bool Gone() { return FindTopLevel<UpdaterDlg>() == nullptr; }
    ~DownloadWindow() override {
        if (UpdaterDlg* w = FindTopLevel<UpdaterDlg>()) w->Destroy();
        PumpFor(30);
    }
};

TEST_F(DownloadWindow, DownloadsShowsProgressAndSaysWhereItSaved) {
    srv.piece = 2500;
    srv.pieceDelayMs = 60;
    UpdaterDlg* w = Open();
    wxString sizeAtEnd, downloadedAtEnd, fileText, targetText;
    int rangeAtEnd = -1, valueAtEnd = -1;
    bool gaugeOver = false;
    std::vector<wxString> seenDownloaded;
    answers.onBox = [&](const Answers::Box&) {
        sizeAtEnd = w->m_sizeLabel->GetLabel();
        downloadedAtEnd = w->m_downloadedLabel->GetLabel();
        rangeAtEnd = w->m_gauge->GetRange();
        valueAtEnd = w->m_gauge->GetValue();
        fileText = w->m_fileText->GetValue();
        targetText = w->m_targetText->GetValue();
    };
    bool pictured = false;
    ASSERT_TRUE(PumpUntil(
        [&] {
            if (UpdaterDlg* u = FindTopLevel<UpdaterDlg>()) {
                gaugeOver = gaugeOver || u->m_gauge->GetValue() > u->m_gauge->GetRange();
                const wxString d = u->m_downloadedLabel->GetLabel();
                if (!pictured && u->m_downloaded.load() >= 5000) {
                    PumpFor(30);
                    pictured = testsupport::SaveArtifact(testsupport::CaptureScreen(u), "update_download.png");
                }
                if (seenDownloaded.empty() || seenDownloaded.back() != d) seenDownloaded.push_back(d);
            }
            return Gone();
        },
        15000));
    const wxString target = dir.wxPath() + "/Setup.exe";
    ASSERT_EQ(answers.boxes.size(), 1u);
    EXPECT_EQ(answers.boxes[0].message, "Your file has been saved to:\n" + target);
    EXPECT_EQ(answers.boxes[0].caption, "Message");
    EXPECT_EQ(sizeAtEnd, "9 Kb");  // 10000 / 1024
    EXPECT_EQ(downloadedAtEnd, "9 Kb");
    EXPECT_EQ(rangeAtEnd, 2);      // whole 4096-byte blocks
    EXPECT_EQ(valueAtEnd, 2);
    EXPECT_FALSE(gaugeOver);
    EXPECT_GE(seenDownloaded.size(), 3u);  // the count moved while the pieces came
    EXPECT_EQ(fileText, "Setup V1.7.141");
    EXPECT_EQ(targetText, target);
    EXPECT_EQ(testsupport::ReadFileBytes(dir.file("Setup.exe")), srv.payload);
    EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"Setup.exe"});
}

TEST_F(DownloadWindow, CloseBoxDoesNothingCancelAsksAndRemovesThePartialFile) {
    srv.payload.assign(400000, 'x');
    srv.dribbling = true;  // the download runs until it is cancelled
    UpdaterDlg* w = Open();
    ASSERT_TRUE(PumpUntil([&] { return w->m_downloaded.load() > 0; }, 5000));
    w->Close();
    PumpFor(50);
    EXPECT_FALSE(Gone());

    // Escape is the window's "Cancel"; "Cancel" again while the question is
    // open asks nothing more.
    answers.answer = [](const Answers::Box&) { return wxNO; };
    answers.onBox = [&](const Answers::Box&) { Press(w, wxID_CANCEL); };
    wxKeyEvent escape(wxEVT_CHAR_HOOK);
    escape.m_keyCode = WXK_ESCAPE;
    w->GetEventHandler()->ProcessEvent(escape);
    answers.onBox = nullptr;
    ASSERT_EQ(answers.boxes.size(), 1u);
    EXPECT_EQ(answers.boxes[0].message, "Abort download?");
    EXPECT_EQ(answers.boxes[0].caption, "Online Update");
    EXPECT_TRUE(answers.boxes[0].style & wxYES_NO);
    const uint32_t before = w->m_downloaded;
    EXPECT_TRUE(PumpUntil([&] { return w->m_downloaded.load() > before; }, 5000));  // it went on
    EXPECT_FALSE(Gone());

    // Yes: the stop is under way, a further "Cancel" asks nothing.
    answers.answer = [](const Answers::Box& b) { return (b.style & wxYES_NO) ? wxYES : wxOK; };
    Press(w, wxID_CANCEL);
    Press(w, wxID_CANCEL);
    ASSERT_TRUE(PumpUntil([&] { return Gone(); }, 5000));
    ASSERT_EQ(answers.boxes.size(), 3u);
    EXPECT_EQ(answers.boxes[2].message, "The download has been cancelled. The partial file has been deleted.");
    EXPECT_TRUE(FilesIn(dir).empty());
}

TEST_F(DownloadWindow, RefusedFieldsMissingInformationAndExistingTarget) {
    // A file name that climbs out of the folder: nothing is downloaded.
    srv.dataName = "../Setup.exe";
    Open();
    ASSERT_TRUE(PumpUntil([&] { return Gone(); }, 5000));
    ASSERT_EQ(answers.boxes.size(), 1u);
    EXPECT_TRUE(answers.Saw("The update information names no valid download.")) << answers.boxes[0].message;
    // A server path that names another host.
    srv.dataName = "Setup.exe";
    srv.dataPath = "@evil.example/";
    Open();
    ASSERT_TRUE(PumpUntil([&] { return Gone(); }, 5000));
    EXPECT_EQ(answers.boxes.size(), 2u);
    EXPECT_EQ(srv.Downloads(), 0);

    // No update information on the server.
    srv.dataPath = "/downloads/";
    srv.infoMissing = true;
    Open();
    ASSERT_TRUE(PumpUntil([&] { return Gone(); }, 5000));
    ASSERT_EQ(answers.boxes.size(), 3u);
    EXPECT_TRUE(answers.boxes[2].message.StartsWith("Could not connect to server")) << answers.boxes[2].message;
    EXPECT_EQ(answers.boxes[2].caption, "Error");

    // An existing file is kept when the user says No.
    srv.infoMissing = false;
    ASSERT_TRUE(testsupport::WriteFileBytes(dir.file("Setup.exe"), "mine"));
    answers.answer = [](const Answers::Box&) { return wxNO; };
    Open();
    ASSERT_TRUE(PumpUntil([&] { return Gone(); }, 5000));
    ASSERT_EQ(answers.boxes.size(), 4u);
    EXPECT_TRUE(answers.boxes[3].message.Contains("exists already")) << answers.boxes[3].message;
    EXPECT_EQ(srv.Downloads(), 0);
    EXPECT_EQ(testsupport::ReadFileBytes(dir.file("Setup.exe")), "mine");
    EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"Setup.exe"});

    // ... and replaced when the user says Yes.
    answers.answer = [](const Answers::Box& b) { return (b.style & wxYES_NO) ? wxYES : wxOK; };
    Open();
    ASSERT_TRUE(PumpUntil([&] { return Gone(); }, 5000));
    EXPECT_TRUE(answers.Saw("Your file has been saved to:"));
    EXPECT_EQ(testsupport::ReadFileBytes(dir.file("Setup.exe")), srv.payload);
}

TEST_F(DownloadWindow, FailedDownloadSaysSoAndKeepsNothing) {
    srv.payload.assign(30000, 'y');
    UpdaterDlg* w = Open();
    w->m_key = "another key, 24 chars!!!";
    ASSERT_TRUE(PumpUntil([&] { return Gone(); }, 8000));
    ASSERT_EQ(answers.boxes.size(), 1u);
    // With another key the fields decode to other bytes: either refused as a
    // download or refused by the server; neither saves anything or names a secret.
    EXPECT_FALSE(answers.boxes[0].message.Contains("pw with")) << answers.boxes[0].message;
    EXPECT_EQ(answers.boxes[0].caption, "Error");
    EXPECT_TRUE(FilesIn(dir).empty());
}

// --- the whole flow from the server window -------------------------------------------

struct ServerWindow : ::testing::Test {
    testsupport::TempDir logs, downloads;
    UpdateServer srv;
    Answers answers;
    VrnDialog* dlg = nullptr;

    ServerWindow() {
        VarnelApp& app = wxGetApp();
        app.m_logPath = logs.wxPath();
        app.m_autoRun = false;
        app.m_activeTcpIpSet = 0;
        app.m_autoIP = true;
        app.m_port = testsupport::FreePort();
        app.m_updateServerHost = srv.server.hostPort();
        app.m_updateInfoKey = kKey;
        answers.folder = downloads.wxPath();
        dlg = new VrnDialog(nullptr, VrnDialog::ID_VRNDIALOG, "Varnel");
        dlg->Show();
        PumpFor(50);
    }
    ~ServerWindow() override {
        if (UpdaterDlg* w = FindTopLevel<UpdaterDlg>()) w->Destroy();
        dlg->Hide();
        dlg->Destroy();
        PumpFor(30);
    }
    bool LogHas(const wxString& start) const {
        for (unsigned i = 0; i < dlg->m_logList->GetCount(); ++i)
            if (dlg->m_logList->GetString(i).Contains(start)) return true;
        return false;
    }
};

TEST_F(ServerWindow, AboutCheckQuestionDownloadWhileASenderStreams) {
    // Start the server and a sender that keeps streaming.
    dlg->m_runButton->SetValue(true);
    wxCommandEvent run(EVT_KRO_BUTTON, VrnDialog::ID_RUN);
    dlg->GetEventHandler()->ProcessEvent(run);
    ASSERT_TRUE(dlg->Server().IsListening());
    std::atomic<bool> stop{false};
    testsender::StreamPlan plan;
    plan.setup.name = "Studio1";
    plan.setup.types = {3, 3};
    plan.readingsPerSecond = 25;
    plan.seconds = 60;
    plan.replyTimeoutMs = 30000;  // a generous bound: what is checked is that answers come
    testsender::StreamResult stream;
    const int port = wxGetApp().m_port;
    std::atomic<int> acks{0};
    std::thread sender([&] {
        stream = testsender::RunStream("127.0.0.1", port, plan, &stop, [&](const std::string& line) {
            static const std::string kAck = " answered A4";
            if (line.size() >= kAck.size() && line.compare(line.size() - kAck.size(), kAck.size(), kAck) == 0)
                ++acks;
        });
    });

    // The server answers the check and the download only after the sender has
    // had five more readings acknowledged, and the download trickles in: the
    // window must keep acknowledging readings while the update waits for them,
    // however fast or loaded the machine is.
    std::atomic<int> heldAnswers{0}, answersReleasedByAcks{0};
    srv.beforeAnswer = [&](const Request&) {
        ++heldAnswers;
        const int from = acks.load();
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (acks.load() < from + 5 && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (acks.load() >= from + 5) ++answersReleasedByAcks;
    };
    srv.piece = 1000;
    srv.pieceDelayMs = 50;
    wxString question, info;
    Autopilot pilot({
        [&] {
            if (auto* a = FindTopLevel<AboutDlg>()) {
                Press(a, AboutDlg::ID_CHECK_UPDATES);
                return true;
            }
            return false;
        },
        [&] {
            if (auto* q = FindTopLevel<AskDownloadDlg>(); q && q->IsModal()) {
                question = q->m_messageLabel->GetLabel();
                info = q->m_infoText->GetValue();
                Press(q, wxID_YES);
                return true;
            }
            return false;
        },
    });
    ASSERT_TRUE(PumpUntil([&] { return acks.load() >= 5; }, 30000)) << "readings flow before the update starts";
    dlg->m_aboutButton->DoClick();
    ASSERT_TRUE(PumpUntil([&] { return pilot.Done() && answers.Saw("Your file has been saved to:"); }, 60000))
        << answers.boxes.size();
    ASSERT_TRUE(PumpUntil([&] { return FindTopLevel<UpdaterDlg>() == nullptr; }, 30000));
    stop = true;
    testsupport::OffThread([&] {
        sender.join();
        return 0;
    });

    EXPECT_EQ(question, "New version available!\nCurrent: 1.7.140 <-> New: 1.7.141 \n\nDownload?");
    EXPECT_EQ(info, "Faster meters\nFewer bugs");
    EXPECT_EQ(answers.folderAsked, 1);
    EXPECT_EQ(testsupport::ReadFileBytes(downloads.file("Setup.exe")), srv.payload);
    EXPECT_FALSE(stream.failed) << stream.error;
    EXPECT_EQ(stream.acknowledged, stream.sent);
    // The check and the download (each request of it) waited for acknowledgements.
    EXPECT_GE(heldAnswers.load(), 2);
    EXPECT_EQ(answersReleasedByAcks.load(), heldAnswers.load()) << "the window stopped acknowledging readings";
    EXPECT_FALSE(answers.Saw("No update available!"));
}

TEST_F(ServerWindow, CheckResultsAndFailures) {
    const auto check = [&](size_t boxes) {
        dlg->CheckForUpdate(true);
        return PumpUntil([&] { return answers.boxes.size() >= boxes; }, 5000);
    };
    // Not newer.
    srv.version = "1.7.140";
    ASSERT_TRUE(check(1));
    EXPECT_EQ(answers.boxes[0].message, "No update available!");
    EXPECT_EQ(answers.boxes[0].caption, "Message");

    // The server has no update information: a failure, not "no update".
    srv.infoMissing = true;
    ASSERT_TRUE(check(2));
    EXPECT_EQ(answers.boxes[1].message, "Could not connect to server!\nPlease check your internet connection.");
    EXPECT_EQ(answers.boxes[1].caption, "Connection Error");
    EXPECT_TRUE(LogHas("Update check failed: the server answered HTTP status 404"));
    PumpFor(100);
    EXPECT_EQ(answers.boxes.size(), 2u);

    // Newer, answered No: no folder is asked for.
    srv.infoMissing = false;
    srv.version = "1.8.0";
    Autopilot pilot({[&] {
        if (auto* q = FindTopLevel<AskDownloadDlg>(); q && q->IsModal()) {
            Press(q, wxID_NO);
            return true;
        }
        return false;
    }});
    dlg->CheckForUpdate(true);
    ASSERT_TRUE(PumpUntil([&] { return pilot.Done(); }, 5000));
    PumpFor(100);
    EXPECT_EQ(answers.folderAsked, 0);
    EXPECT_EQ(answers.boxes.size(), 2u);

    // Not set up: said so, nothing asked of any server.
    const size_t requests = srv.server.requests().size();
    wxGetApp().m_updateInfoKey = "short";
    dlg->CheckForUpdate(true);
    ASSERT_EQ(answers.boxes.size(), 3u);
    EXPECT_TRUE(answers.boxes[2].message.Contains("UpdateInfoKey"));
    EXPECT_FALSE(answers.boxes[2].message.Contains("short"));
    wxGetApp().m_updateServerHost = "";
    dlg->CheckForUpdate(true);
    ASSERT_EQ(answers.boxes.size(), 4u);
    EXPECT_TRUE(answers.boxes[3].message.Contains("UpdateServerHost"));
    PumpFor(100);
    EXPECT_EQ(srv.server.requests().size(), requests);
}

}  // namespace

int main(int argc, char** argv) { return testsupport::RunGuiTestsInFreshHome(argc, argv, &wxCreateApp); }
