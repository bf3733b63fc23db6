// HTTP for the online update, through libcurl: a bounded GET into memory (the
// update information) and a download into a file. Both run on the calling
// thread and block it, so they belong on worker threads; both end on their
// time-outs or when *cancel becomes true (checked at least once a second).
//
// Redirects are not followed; only http and https are spoken; https keeps the
// certificate checks. A user name and password are handed to libcurl as such
// (HTTP Basic) and never become part of a URL text, and no message made here
// holds them.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace http {

struct Limits {
    long connectTimeoutMs = 10000;
    long totalTimeoutMs = 30000;  // the whole transfer; 0: no limit (downloads)
    long stallSeconds = 30;       // less than 1 byte/s for this long ends the transfer
};

struct Result {
    bool ok = false;
    bool cancelled = false;
    bool tooLarge = false;   // the reply was over the size limit
    long status = 0;         // HTTP status; 0 when none came
    std::string error;       // why it failed, for the user and the log
};

// GET url into body, at most maxBytes (a longer reply, announced or not, fails).
// ok only for status 200 with the whole body.
Result Get(const std::string& url, const Limits& limits, size_t maxBytes, std::string& body,
           const std::atomic<bool>* cancel = nullptr);

struct DownloadRequest {
    std::string url;
    std::string user;      // empty: no authentication
    std::string password;
    std::string target;    // the file to make
    bool replace = false;  // the user agreed to replace an existing target
    uint64_t maxBytes = 0x7fffffffu;
    Limits limits{10000, 0, 30};
};

struct DownloadCallbacks {
    // Once, when the reply's headers are in: its announced length (known false
    // when it announces none).
    std::function<void(uint64_t length, bool known)> started;
    // After every piece written: the bytes received so far.
    std::function<void(uint64_t received)> progress;
};

// Downloads into a new temporary file beside the target (mode 0666 less the
// umask, never executable), checks the length against the announced one and
// renames it to the target. The target is replaced only with replace set; an
// existing target otherwise fails the download. On any failure or cancel the
// temporary file is removed and the target is untouched.
Result Download(const DownloadRequest& req, const DownloadCallbacks& cb, const std::atomic<bool>* cancel = nullptr);

}  // namespace http
