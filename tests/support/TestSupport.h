// Helpers for tests: temporary folders, environment overrides, artifacts for a
// person to look at, bounded event pumping for GUI tests, free ports.
#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <string>

#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/string.h>

namespace testsupport {

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    wxString wxPath() const { return wxString::FromUTF8(path_.c_str()); }
    // path() + "/" + name
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Sets (or, with value null, unsets) an environment variable for the object's lifetime.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_, old_;
    bool had_ = false;
};

std::string ReadFileBytes(const std::string& path);            // empty when unreadable
bool WriteFileBytes(const std::string& path, const std::string& bytes);
void RemoveTree(const std::string& path);

// Folder of the source tree (VARNEL_SOURCE_DIR, set by CTest), e.g. for golden files.
std::string SourceDir();

// build/artifacts/<name>: pictures and files written for a person to look at.
std::string ArtifactPath(const std::string& name);
bool SaveArtifact(const wxImage& img, const std::string& name);  // PNG

// GUI tests: process events until pred() holds or timeoutMs passes; false on timeout.
bool PumpUntil(const std::function<bool()>& pred, int timeoutMs);
// GUI tests: process events for the given time.
void PumpFor(int ms);

// GUI tests: runs fn on a thread while this (the user-interface) thread keeps
// handling events, and returns fn's result. Waiting longer than timeoutMs fails
// the test, then waits for fn to finish all the same.
template <class Fn>
auto OffThread(Fn fn, int timeoutMs = 20000) {
    auto fut = std::async(std::launch::async, fn);
    EXPECT_TRUE(PumpUntil([&] { return fut.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                          timeoutMs));
    return fut.get();
}

// A loopback TCP port that nothing listens on right now (0 when none could be had).
int FreePort();

}  // namespace testsupport
