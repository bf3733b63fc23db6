// The update check and the download against a loopback HTTP server that the
// tests start on 127.0.0.1: replies that are update information, failures that
// must not read as "no update", and downloads with authentication, short and
// stalled bodies, cancelling, unknown lengths and existing targets.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <sys/stat.h>

#include <wx/dir.h>

#include "HttpFetch.h"
#include "LoopbackHttp.h"
#include "TestSupport.h"
#include "UpdateChecker.h"
#include "UpdateInfo.h"
#include "ZebConfig.h"

namespace {

using loopback::Reply;
using loopback::Request;

// Update information with Version and Info values under the fixed root.
std::string InfoFile(const std::string& version, const std::string& info = "") {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ZEB_Update_Info>\n  <Update_Data>\n"
           "    <Version type=\"String\" val=\"" + version + "\"/>\n"
           "    <Info type=\"String\" val=\"" + info + "\"/>\n"
           "  </Update_Data>\n</ZEB_Update_Info>\n";
}

// What a check left in the checker, plus how long it took.
struct Check {
    int status;
    wxString version;
    wxString info;
    bool manual;
    wxString error;
    double seconds;
};

// Runs one synchronous check against 1.7.140 with m_manual preset to true, so the tests can see a
// failure clear it; limits stay default unless given.
Check RunCheck(const std::string& url, http::Limits limits = {}) {
    UpdateChecker c;
    c.m_manual = true;
    c.m_limits = limits;
    const auto t0 = std::chrono::steady_clock::now();
    const wxString v = c.GetNewVersion(wxString::FromUTF8(url.c_str()), "1.7.140");
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return {c.m_status, v, c.m_info, c.m_manual, c.m_error, s};
}

TEST(UpdateCheck, VersionsFromTheServer) {
    std::string version;
    // The handler reads version by reference, so each case sets it before its check; other paths
    // get 404 with the same body.
    loopback::Server server([&](const Request& r) {
        Reply rep;
        if (r.path != "/uvi/Varnel.uvi") rep.status = 404;
        rep.body = InfoFile(version, "Faster|Safer");
        return rep;
    });
    const std::string url = "http://" + server.hostPort() + "/uvi/Varnel.uvi";
    const struct {
        const char* offered;
        const char* result;
    } cases[] = {{"1.7.141", "1.7.141"}, {"1.7.140", ""}, {"1.7.139", ""}, {"1.8.0", "1.8.0"},
                 {"1.6.200", ""},        {" 1.7.141 ", "1.7.141"}, {"1.7", ""}, {"   ", ""}};
    for (const auto& c : cases) {
        version = c.offered;
        const Check r = RunCheck(url);
        EXPECT_EQ(r.status, UpdateChecker::CHECK_OK) << c.offered << " " << r.error;
        EXPECT_EQ(r.version, c.result) << c.offered;
        // The information is read whatever the comparison says.
        EXPECT_EQ(r.info, "Faster\nSafer") << c.offered;
        EXPECT_TRUE(r.manual);
    }
    // The request of the first case.
    EXPECT_EQ(server.requests().at(0).method, "GET");
}

TEST(UpdateCheck, FailuresAreFailures) {
    std::string deep = "<?xml version=\"1.0\"?><r>";
    for (int i = 0; i < 100; ++i) deep += "<a>";
    loopback::Server server([&](const Request& r) {
        Reply rep;
        // Each path sets up one failure; the comma expressions set several Reply fields in one
        // statement.
        if (r.path == "/missing") rep.status = 404, rep.body = "<html>Not Found</html>";
        if (r.path == "/redirect") rep.status = 302, rep.headers = {"Location: /uvi/Varnel.uvi"};
        if (r.path == "/html") rep.body = "<html><body>Welcome</body></html>";
        if (r.path == "/deep") rep.body = deep;
        if (r.path == "/huge") rep.body = std::string(ZebConfig::MaxDocumentBytes() + 10, ' ');
        // Announces 2^40 bytes, sends one and holds the connection open; the check must refuse it
        // as a bad reply within the time bound rather than wait.
        if (r.path == "/claims-huge") rep.body = "x", rep.announced = 1LL << 40, rep.stallAfter = 1, rep.stallMs = -1;
        if (r.path == "/stall") rep.noReply = true;
        // A valid file cut after 10 bytes and held open: with a 1-second stall limit it must end
        // as no connection, not as a bad reply.
        if (r.path == "/slow-body") rep.body = InfoFile("1.7.141"), rep.stallAfter = 10, rep.stallMs = -1;
        return rep;
    });
    loopback::RefusingPort refusing;
    const std::string base = "http://" + server.hostPort();
    // Short limits keep each failing case under the 5-second bound checked below.
    http::Limits quick;
    quick.totalTimeoutMs = 1500;
    quick.stallSeconds = 1;
    const struct {
        std::string url;
        int status;
    } cases[] = {
        {base + "/missing", UpdateChecker::CHECK_HTTP_ERROR},
        {base + "/redirect", UpdateChecker::CHECK_HTTP_ERROR},  // never followed
        {base + "/html", UpdateChecker::CHECK_BAD_REPLY},
        {base + "/deep", UpdateChecker::CHECK_BAD_REPLY},
        {base + "/huge", UpdateChecker::CHECK_BAD_REPLY},
        {base + "/claims-huge", UpdateChecker::CHECK_BAD_REPLY},
        {"http://127.0.0.1:" + std::to_string(refusing.port()) + "/uvi/Varnel.uvi", UpdateChecker::CHECK_NO_CONNECTION},
        {base + "/stall", UpdateChecker::CHECK_NO_CONNECTION},
        {base + "/slow-body", UpdateChecker::CHECK_NO_CONNECTION},  // the line went quiet
        {"ftp://127.0.0.1/uvi/Varnel.uvi", UpdateChecker::CHECK_NO_CONNECTION},
        {"http://[bad", UpdateChecker::CHECK_NO_CONNECTION},
    };
    for (const auto& c : cases) {
        const Check r = RunCheck(c.url, quick);
        EXPECT_EQ(r.status, c.status) << c.url << ": " << r.error;
        EXPECT_EQ(r.version, "") << c.url;
        // m_manual is cleared after a failure.
        EXPECT_FALSE(r.manual) << c.url;  // no "No update available!" after a failure
        EXPECT_FALSE(r.error.empty()) << c.url;
        EXPECT_LT(r.seconds, 5.0) << c.url;
    }
}

// The server never answers, so the check is blocked when the checker goes out of scope; its
// destruction must end the check within 3 seconds.
TEST(UpdateCheck, DeletingTheCheckerEndsARunningCheck) {
    loopback::Server server([](const Request&) {
        Reply rep;
        rep.noReply = true;
        return rep;
    });
    const auto t0 = std::chrono::steady_clock::now();
    {
        UpdateChecker c;
        c.m_url = wxString::FromUTF8(("http://" + server.hostPort() + "/uvi/Varnel.uvi").c_str());
        c.m_currentVersion = "1.7.140";
        // StartCheck uses the m_url and m_currentVersion set just before.
        ASSERT_TRUE(c.StartCheck());
        EXPECT_FALSE(c.StartCheck());  // once per checker
        // Leaves the check time to connect and wait for the reply before the checker is destroyed.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 3.0);
}

// --- downloads ---------------------------------------------------------------------

struct DownloadFixture : ::testing::Test {
    // Temporary folder that receives every download target.
    testsupport::TempDir dir;
    std::string payload;
    DownloadFixture() {
        payload.resize(10000);
        // Bytes vary with position, so a misplaced or missing piece changes the file.
        for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i * 7 + 3);
    }
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        wxDir d(dir.wxPath());
        wxString name;
        for (bool more = d.GetFirst(&name); more; more = d.GetNext(&name)) names.push_back(name.ToStdString());
        return names;
    }
    // The password holds a colon, which has to survive the user:password encoding; a 1-second
    // stall limit keeps stalled cases short.
    http::DownloadRequest Req(const loopback::Server& s, const std::string& path) const {
        http::DownloadRequest req;
        req.url = "http://" + s.hostPort() + path;
        req.user = "updater";
        req.password = "s3cret:pass";
        req.target = dir.file("Setup.exe");
        req.limits.stallSeconds = 1;
        return req;
    }
};

TEST_F(DownloadFixture, BasicAuthenticationCheckedByTheServer) {
    loopback::Server server([&](const Request& r) {
        Reply rep;
        // Compared against the exact header value; wrong or missing credentials get 401 with a
        // Basic challenge.
        if (r.authorization != loopback::BasicAuth("updater", "s3cret:pass")) {
            rep.status = 401;
            rep.headers = {"WWW-Authenticate: Basic realm=\"x\""};
            rep.body = "denied";
            return rep;
        }
        rep.body = payload;
        // The body goes out in 1500-byte pieces, the last one 1000 bytes.
        rep.piece = 1500;
        return rep;
    });
    uint64_t announced = 0;
    bool known = false;
    std::vector<uint64_t> progress;
    http::DownloadCallbacks cb;
    // started gets the announced size and whether a length was announced at all.
    cb.started = [&](uint64_t n, bool k) { announced = n, known = k; };
    cb.progress = [&](uint64_t n) { progress.push_back(n); };
    const http::Result r = http::Download(Req(server, "/downloads/Setup.exe"), cb);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(announced, 10000u);
    EXPECT_TRUE(known);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 10000u);
    EXPECT_EQ(testsupport::ReadFileBytes(dir.file("Setup.exe")), payload);
    EXPECT_EQ(Files(), std::vector<std::string>{"Setup.exe"});  // no temporary file left
    // The credentials went in the header only.
    const Request got = server.requests().at(0);
    EXPECT_EQ(got.path, "/downloads/Setup.exe");
    // The Authorization line carries only the base64 form, so the clear password must not appear
    // anywhere in the head.
    EXPECT_EQ(got.rawHead.find("s3cret"), std::string::npos);
}

// The saved file gets the mode of any new file of the user's: 0666 less the
// umask, never executable.
TEST_F(DownloadFixture, FileModeFollowsTheUmask) {
    loopback::Server server([&](const Request&) {
        Reply rep;
        rep.body = payload;
        return rep;
    });
    const struct {
        mode_t umask, mode;
    } cases[] = {{022, 0644}, {077, 0600}, {002, 0664}, {027, 0640}, {0, 0666}};
    for (const auto& c : cases) {
        ::unlink(dir.file("Setup.exe").c_str());
        // The umask is process-wide, so it is restored right after the download.
        const mode_t old = ::umask(c.umask);
        const http::Result r = http::Download(Req(server, "/x"), {});
        ::umask(old);
        ASSERT_TRUE(r.ok) << r.error;
        struct stat st {};
        ASSERT_EQ(::stat(dir.file("Setup.exe").c_str(), &st), 0);
        // 07777 masks off the file-type bits.
        EXPECT_EQ(st.st_mode & 07777, c.mode) << "umask 0" << std::oct << c.umask;
        EXPECT_EQ(testsupport::ReadFileBytes(dir.file("Setup.exe")), payload);
        EXPECT_EQ(Files(), std::vector<std::string>{"Setup.exe"});
    }
}

TEST_F(DownloadFixture, FailuresLeaveNothingBehind) {
    loopback::Server server([&](const Request& r) {
        Reply rep;
        rep.body = payload;
        // /401 and /404 are error statuses, /short announces 20000 of 10000 bytes, /stall holds
        // after 3000 bytes and /huge announces 2^40 bytes.
        if (r.path == "/401") rep.status = 401, rep.body = "denied";
        if (r.path == "/404") rep.status = 404, rep.body = "";
        if (r.path == "/short") rep.announced = 20000;
        if (r.path == "/stall") rep.stallAfter = 3000, rep.stallMs = -1;
        if (r.path == "/huge") rep.announced = 1LL << 40, rep.stallAfter = 10, rep.stallMs = -1;
        return rep;
    });
    loopback::RefusingPort refusing;
    for (const char* path : {"/401", "/404", "/short", "/stall", "/huge", "refused"}) {
        http::DownloadRequest req = Req(server, path);
        // "refused" is no server path; its URL points at the refusing port instead.
        if (std::string(path) == "refused") req.url = "http://127.0.0.1:" + std::to_string(refusing.port()) + "/x";
        const auto t0 = std::chrono::steady_clock::now();
        const http::Result r = http::Download(req, {});
        EXPECT_FALSE(r.ok) << path;
        EXPECT_FALSE(r.cancelled) << path;
        EXPECT_FALSE(r.error.empty()) << path;
        EXPECT_EQ(r.error.find("s3cret"), std::string::npos) << r.error;
        // Neither the target nor a temporary file remains in the folder.
        EXPECT_TRUE(Files().empty()) << path;
        // libcurl measures the speed over the last few seconds, so a stall ends
        // a few seconds after the limit.
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 10.0) << path;
    }
    // status carries the HTTP code of the reply.
    const http::Result denied = http::Download(Req(server, "/401"), {});
    EXPECT_EQ(denied.status, 401) << denied.error;
}

TEST_F(DownloadFixture, CancelStopsAndRemovesThePartialFile) {
    loopback::Server server([&](const Request&) {
        Reply rep;
        rep.body = payload;
        rep.piece = 1000;
        rep.pieceDelayMs = 100;
        return rep;
    });
    std::atomic<bool> cancel{false};
    http::DownloadCallbacks cb;
    // The first progress report sets the flag, while the server still has most of the ten
    // 1000-byte pieces to send at 100 ms apart.
    cb.progress = [&](uint64_t) { cancel = true; };
    const auto t0 = std::chrono::steady_clock::now();
    const http::Result r = http::Download(Req(server, "/x"), cb, &cancel);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.cancelled);
    EXPECT_TRUE(Files().empty());
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 2.5);
}

TEST_F(DownloadFixture, UnknownLengthAndExistingTarget) {
    loopback::Server server([&](const Request&) {
        Reply rep;
        rep.body = payload;
        rep.sendLength = false;  // ends with the connection
        return rep;
    });
    bool known = true;
    http::DownloadCallbacks cb;
    cb.started = [&](uint64_t, bool k) { known = k; };
    ASSERT_TRUE(http::Download(Req(server, "/x"), cb).ok);
    // started reported the length as unknown.
    EXPECT_FALSE(known);
    EXPECT_EQ(testsupport::ReadFileBytes(dir.file("Setup.exe")), payload);

    // An existing file is not replaced unless the user agreed.
    ASSERT_TRUE(testsupport::WriteFileBytes(dir.file("Setup.exe"), "mine"));
    // The request count before proves the refusal comes before any request.
    const size_t before = server.requests().size();
    http::Result r = http::Download(Req(server, "/x"), {});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "the file exists already");
    EXPECT_EQ(server.requests().size(), before);  // nothing fetched
    EXPECT_EQ(testsupport::ReadFileBytes(dir.file("Setup.exe")), "mine");
    http::DownloadRequest req = Req(server, "/x");
    // replace allows overwriting the existing file.
    req.replace = true;
    ASSERT_TRUE(http::Download(req, {}).ok);
    EXPECT_EQ(testsupport::ReadFileBytes(dir.file("Setup.exe")), payload);
    EXPECT_EQ(Files(), std::vector<std::string>{"Setup.exe"});
}

TEST_F(DownloadFixture, UnwritableFolderFails) {
    // A folder below a regular file cannot hold the temporary file (root too).
    ASSERT_TRUE(testsupport::WriteFileBytes(dir.file("plain"), "x"));
    loopback::Server server([&](const Request&) {
        Reply rep;
        rep.body = payload;
        return rep;
    });
    http::DownloadRequest req = Req(server, "/x");
    // The target's folder would be a regular file.
    req.target = dir.file("plain") + "/Setup.exe";
    const http::Result r = http::Download(req, {});
    EXPECT_FALSE(r.ok);
    // The reason names the failure to create.
    EXPECT_NE(r.error.find("cannot create"), std::string::npos) << r.error;
}

}  // namespace
