/*
 * Wraps libcurl for two blocking transfers: Get collects a bounded reply into a string, and
 * Download streams into a temporary file that it then renames into place. Both create an
 * EasyHandle, fill a Transfer record that the write and progress callbacks share with Perform, and
 * set the same options through Configure. The callbacks only record what went wrong and abort the
 * transfer. Perform then reads those flags in a fixed priority to build one Result. Download adds
 * the length check, fsync, close and rename after Perform, and removes the temporary file on any
 * failure.
 */
#include "HttpFetch.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <curl/curl.h>

namespace http {

namespace {

// curl_global_init is not thread-safe, so the first transfer on any thread runs it exactly once.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyHandle {
    CURL* h = curl_easy_init();
    char errbuf[CURL_ERROR_SIZE] = {};
    ~EasyHandle() {
        if (h) curl_easy_cleanup(h);
    }
};

// State shared by OnWrite, OnProgress and Perform for one transfer; body is the destination when
// set, otherwise fd.
struct Transfer {
    CURL* h = nullptr;
    const std::atomic<bool>* cancel = nullptr;
    uint64_t maxBytes = 0;
    uint64_t received = 0;
    bool tooLarge = false;
    bool badStatus = false;
    bool writeFailed = false;
    int writeErrno = 0;
    bool headersSeen = false;
    // Where the bytes go: a string or a file.
    std::string* body = nullptr;
    int fd = -1;
    const DownloadCallbacks* cb = nullptr;
};

int OnProgress(void* p, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* t = static_cast<Transfer*>(p);
    // A non-zero return makes libcurl abort the transfer; with NOPROGRESS off this runs about once
    // a second even while no data flows, which bounds how long a cancel takes.
    return t->cancel && t->cancel->load() ? 1 : 0;
}

// The first piece of a body: the status must be 200 and the announced length
// within the limit.
bool CheckHeaders(Transfer& t) {
    if (t.headersSeen) return true;
    t.headersSeen = true;
    long status = 0;
    curl_easy_getinfo(t.h, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200) {
        t.badStatus = true;
        return false;
    }
    curl_off_t length = -1;
    curl_easy_getinfo(t.h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (length >= 0 && static_cast<uint64_t>(length) > t.maxBytes) {
        t.tooLarge = true;
        return false;
    }
    if (t.cb && t.cb->started) t.cb->started(length >= 0 ? static_cast<uint64_t>(length) : 0, length >= 0);
    return true;
}

size_t OnWrite(char* data, size_t size, size_t count, void* p) {
    auto& t = *static_cast<Transfer*>(p);
    const size_t n = size * count;
    // Returning less than n makes libcurl stop with a write error; the flags set here tell Perform
    // why.
    if (!CheckHeaders(t)) return 0;
    // Example: maxBytes 1000, 900 received, a 200-byte piece: 1100 > 1000, so the whole piece is
    // refused and nothing of it is kept.
    if (t.received + n > t.maxBytes) {
        t.tooLarge = true;
        return 0;
    }
    if (t.body) {
        t.body->append(data, n);
    } else {
        // write may take only part of the piece, so it loops until all n bytes are out; EINTR
        // retries, and a write of 0 counts as a full disk.
        for (size_t done = 0; done < n;) {
            const ssize_t w = ::write(t.fd, data + done, n - done);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                t.writeFailed = true;
                t.writeErrno = w < 0 ? errno : ENOSPC;
                return 0;
            }
            done += static_cast<size_t>(w);
        }
    }
    t.received += n;
    if (t.cb && t.cb->progress) t.cb->progress(t.received);
    return n;
}

void Configure(EasyHandle& e, const std::string& url, const Limits& limits, Transfer& t) {
    CURL* h = e.h;
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, e.errbuf);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, limits.totalTimeoutMs);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, limits.stallSeconds);
    curl_easy_setopt(h, CURLOPT_USERAGENT, "Varnel-Update");
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &OnWrite);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);
    t.h = h;
}

// Runs the transfer and turns its outcome into a Result.
Result Perform(EasyHandle& e, Transfer& t) {
    Result r;
    const CURLcode code = curl_easy_perform(e.h);
    curl_easy_getinfo(e.h, CURLINFO_RESPONSE_CODE, &r.status);
    // With an empty body OnWrite never runs, so the status check and the started callback happen
    // here instead.
    if (code == CURLE_OK && !t.headersSeen) CheckHeaders(t);  // an empty body
    // Cancel is tested first, so a cancelled transfer reports that rather than the abort error it
    // caused; a refused status likewise outranks the write error its abort produced.
    if (t.cancel && t.cancel->load()) {
        r.cancelled = true;
        r.error = "cancelled";
    } else if (t.badStatus || (code == CURLE_OK && r.status != 200)) {
        r.error = "the server answered HTTP status " + std::to_string(r.status);
    } else if (t.tooLarge) {
        r.tooLarge = true;
        r.error = "the reply is larger than " + std::to_string(t.maxBytes) + " bytes";
    } else if (t.writeFailed) {
        r.error = std::string("cannot write the file: ") + std::strerror(t.writeErrno);
    } else if (code != CURLE_OK) {
        // The error buffer names the host and port at most: the credentials
        // were never part of the URL.
        r.error = e.errbuf[0] ? e.errbuf : curl_easy_strerror(code);
    } else {
        r.ok = true;
    }
    return r;
}

// Creates target + ".part-" + six random characters, exclusively. Its mode is
// 0666 less the umask (or as the folder's default ACL says), like any new file
// of the user's, and never executable.
int CreateTemporary(const std::string& target, std::string& temp) {
    // 62 characters; each of the six picks takes the remainder of bits and then divides bits by
    // 62.
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        uint64_t bits = 0;
        // Without random bytes the name falls back to the clock, the process id and the attempt
        // number; O_EXCL still rules out taking an existing file.
        if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits))
            bits = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                   (static_cast<uint64_t>(::getpid()) << 32) ^ static_cast<uint64_t>(attempt);
        temp = target + ".part-";
        for (int i = 0; i < 6; ++i, bits /= sizeof kChars - 1) temp += kChars[bits % (sizeof kChars - 1)];
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a name clash retries; any other open error is returned at once with errno set.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

Result Get(const std::string& url, const Limits& limits, size_t maxBytes, std::string& body,
           const std::atomic<bool>* cancel) {
    GlobalInit();
    // The body is emptied on entry and again on failure, so a caller never sees a partial reply.
    body.clear();
    EasyHandle e;
    if (!e.h) {
        Result r;
        r.error = "no HTTP client";
        return r;
    }
    Transfer t;
    t.cancel = cancel;
    t.maxBytes = maxBytes;
    t.body = &body;
    Configure(e, url, limits, t);
    Result r = Perform(e, t);
    if (!r.ok) body.clear();
    return r;
}

Result Download(const DownloadRequest& req, const DownloadCallbacks& cb, const std::atomic<bool>* cancel) {
    GlobalInit();
    Result r;
    // An early answer only; the no-replace rename below is what finally keeps an existing file.
    if (!req.replace && ::access(req.target.c_str(), F_OK) == 0) {
        r.error = "the file exists already";
        return r;
    }
    // The temporary file sits beside the target, so the rename stays within
    // one file system.
    std::string temp;
    const int fd = CreateTemporary(req.target, temp);
    if (fd < 0) {
        r.error = std::string("cannot create a file in the folder: ") + std::strerror(errno);
        return r;
    }
    EasyHandle e;
    Transfer t;
    t.cancel = cancel;
    t.maxBytes = req.maxBytes;
    t.fd = fd;
    t.cb = &cb;
    if (e.h) {
        Configure(e, req.url, req.limits, t);
        if (!req.user.empty() || !req.password.empty()) {
            curl_easy_setopt(e.h, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
            curl_easy_setopt(e.h, CURLOPT_USERNAME, req.user.c_str());
            curl_easy_setopt(e.h, CURLOPT_PASSWORD, req.password.c_str());
        }
        r = Perform(e, t);
    } else {
        r.error = "no HTTP client";
    }
    if (r.ok) {
        curl_off_t length = -1;
        curl_easy_getinfo(e.h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        // Example: 5000 bytes announced but only 4200 arrived in a transfer libcurl reported as
        // OK, so the download fails.
        if (length >= 0 && static_cast<uint64_t>(length) != t.received) {
            r.ok = false;
            r.error = "the reply ended after " + std::to_string(t.received) + " of " + std::to_string(length) +
                      " bytes";
        }
    }
    // fsync before the rename, so the data is on disk before the target name points at it.
    if (r.ok && ::fsync(fd) != 0) {
        r.ok = false;
        r.error = std::string("cannot write the file: ") + std::strerror(errno);
    }
    if (::close(fd) != 0 && r.ok) {
        r.ok = false;
        r.error = std::string("cannot write the file: ") + std::strerror(errno);
    }
    if (r.ok) {
        int rc;
        if (req.replace) {
            rc = ::rename(temp.c_str(), req.target.c_str());
        } else {
            // Never over a file that appeared meanwhile. File systems without
            // the no-replace rename get link() (which fails on an existing
            // target) and the temporary name removed.
            rc = ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, req.target.c_str(), RENAME_NOREPLACE);
            if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
                rc = ::link(temp.c_str(), req.target.c_str());
                if (rc == 0) ::unlink(temp.c_str());
            }
        }
        if (rc != 0) {
            r.ok = false;
            r.error = errno == EEXIST ? std::string("the file exists already")
                                      : std::string("cannot rename the file: ") + std::strerror(errno);
        }
    }
    // After a successful rename, or link and unlink, the temporary name is gone; otherwise it is
    // removed here.
    if (!r.ok) ::unlink(temp.c_str());
    return r;
}

}  // namespace http
