/*
 * Process-level helpers for tests: a temporary directory and an environment variable that undo
 * themselves on destruction, whole-file reads and writes, artifact paths, time-limited event
 * pumping and a free TCP port.
 */
#include "TestSupport.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>

namespace testsupport {

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/varnel-test-XXXXXX";
    // mkdtemp replaces the X's in place and creates the directory. On failure path_ stays empty,
    // and the destructor then removes nothing.
    char* p = mkdtemp(tmpl.data());
    if (p) path_ = p;
}

TempDir::~TempDir() {
    if (!path_.empty()) RemoveTree(path_);
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is kept so that the destructor can put it back; a null value unsets the
    // variable.
    if (const char* old = std::getenv(name)) {
        had_ = true;
        old_ = old;
    }
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

// A variable that did not exist before is removed again.
ScopedEnv::~ScopedEnv() {
    if (had_)
        setenv(name_.c_str(), old_.c_str(), 1);
    else
        unsetenv(name_.c_str());
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // True only when opening, writing and flushing all succeeded, because the stream's failure
    // state persists.
    return bool(out.flush());
}

void RemoveTree(const std::string& path) {
    // Empty and root paths are refused, and a failing rm is ignored.
    if (path.empty() || path == "/") return;
    std::string cmd = "rm -rf '" + path + "'";
    if (std::system(cmd.c_str()) != 0) {
        // Best effort: a test's leftovers in /tmp do no harm.
    }
}

std::string SourceDir() {
    const char* s = std::getenv("VARNEL_SOURCE_DIR");
    return s ? s : ".";
}

std::string ArtifactPath(const std::string& name) {
    const char* dir = std::getenv("VARNEL_ARTIFACT_DIR");
    std::string d = dir && *dir ? dir : "artifacts";
    // Only the last directory level is created. When the directory already exists, mkdir fails
    // without effect.
    mkdir(d.c_str(), 0755);
    return d + "/" + name;
}

bool SaveArtifact(const wxImage& img, const std::string& name) {
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    // An invalid image returns false before ArtifactPath runs, so no directory is created.
    return img.IsOk() && img.SaveFile(wxString::FromUTF8(ArtifactPath(name).c_str()), wxBITMAP_TYPE_PNG);
}

// Dispatches native events, yields for all event categories, then processes wx pending events and
// one idle pass. Without an application it does nothing.
static void PumpOnce() {
    if (!wxTheApp) return;
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    if (loop) {
        while (loop->Pending()) loop->Dispatch();
        loop->YieldFor(wxEVT_CATEGORY_ALL);
    }
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
}

bool PumpUntil(const std::function<bool()>& pred, int timeoutMs) {
    wxStopWatch sw;
    for (;;) {
        PumpOnce();
        // The predicate is checked after each pump, so even a zero timeout gives one round.
        if (pred()) return true;
        if (sw.Time() >= timeoutMs) return false;
        wxMilliSleep(2);
    }
}

void PumpFor(int ms) {
    wxStopWatch sw;
    while (sw.Time() < ms) {
        PumpOnce();
        wxMilliSleep(2);
    }
    // One more pump after the time runs out, so events that arrived during the final sleep are
    // handled.
    PumpOnce();
}

int FreePort() {
    // Binding to port 0 lets the system pick a free one.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    // The port stays 0 when socket, bind or getsockname fails.
    close(fd);
    return port;
}

}  // namespace testsupport
