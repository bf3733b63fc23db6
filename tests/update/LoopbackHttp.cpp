#include "LoopbackHttp.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace loopback {

namespace {

int BindLoopback(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        ::close(fd);
        return -1;
    }
    // sin_port is in network byte order.
    port = ntohs(a.sin_port);
    return fd;
}

// Looks at the start of every line after the request line for a case-insensitive name followed
// directly by a colon, skips leading spaces and returns the rest of that line; empty when absent.
// For example "authorization:  Basic x" yields "Basic x".
std::string HeaderValue(const std::string& head, const std::string& name) {
    size_t pos = 0;
    while ((pos = head.find("\r\n", pos)) != std::string::npos) {
        pos += 2;
        if (strncasecmp(head.c_str() + pos, name.c_str(), name.size()) == 0 && head.compare(pos + name.size(), 1, ":") == 0) {
            size_t v = pos + name.size() + 1;
            while (v < head.size() && head[v] == ' ') ++v;
            return head.substr(v, head.find("\r\n", v) - v);
        }
    }
    return std::string();
}

// Reason phrase for the status line; statuses not listed get the generic "Status".
const char* Reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 302: return "Found";
        case 401: return "Unauthorized";
        case 404: return "Not Found";
        default: return "Status";
    }
}

}  // namespace

Server::Server(std::function<Reply(const Request&)> handler) : handler_(std::move(handler)) {
    listenFd_ = BindLoopback(port_);
    // Backlog of 16; when the bind failed listenFd_ stays -1.
    if (listenFd_ >= 0) ::listen(listenFd_, 16);
    // Both ends are marked -1 on failure so the destructor neither writes to nor closes them.
    if (::pipe2(wakeFd_, O_CLOEXEC) != 0) wakeFd_[0] = wakeFd_[1] = -1;
    // Started last, once handler_, the sockets and port_ that Run uses are set.
    thread_ = std::thread([this] { Run(); });
}

Server::~Server() {
    // stop_ is set before the wake byte, so any wait that wakes sees it.
    stop_ = true;
    if (wakeFd_[1] >= 0) (void)!::write(wakeFd_[1], "x", 1);
    // The thread must finish before the sockets it polls are closed.
    thread_.join();
    if (listenFd_ >= 0) ::close(listenFd_);
    for (int fd : wakeFd_)
        if (fd >= 0) ::close(fd);
}

std::vector<Request> Server::requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

bool Server::WaitStop(int ms) {
    if (stop_) return true;
    pollfd p{wakeFd_[0], POLLIN, 0};
    ::poll(&p, 1, ms);
    return stop_;
}

// Loops because poll can return early on client data or a signal; the time left is recomputed from
// one fixed deadline each round, so ms 300 with 120 ms already spent polls for 180. A readable
// client whose recv returns 0 or less counts as gone; a byte that does arrive is read and dropped.
bool Server::WaitStopOrHangUp(int fd, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (stop_) return true;
        int left = -1;
        if (ms >= 0) {
            left = int(std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
            if (left <= 0) return false;
        }
        pollfd p[2] = {{wakeFd_[0], POLLIN, 0}, {fd, POLLIN, 0}};
        // Timeouts and failed polls go round again; the deadline check above then ends a bounded
        // wait.
        if (::poll(p, 2, left) <= 0) continue;
        if (p[1].revents) {
            char c;
            if (::recv(fd, &c, 1, MSG_DONTWAIT) <= 0) return true;  // the client has gone
        }
    }
}

// send may write less than asked, so it loops; MSG_NOSIGNAL turns a closed peer into an error
// return instead of SIGPIPE, and EINTR retries.
bool Server::SendAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        const ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

void Server::Run() {
    while (!stop_) {
        pollfd p[2] = {{listenFd_, POLLIN, 0}, {wakeFd_[0], POLLIN, 0}};
        // No timeout: only a new connection or the wake byte ends this poll.
        if (::poll(p, 2, -1) <= 0) continue;
        if (stop_) break;
        if (!(p[0].revents & POLLIN)) continue;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        // One connection at a time: the next accept waits until Serve returns, and the socket is
        // closed here whatever Serve did.
        Serve(fd);
        ::close(fd);
    }
}

void Server::Serve(int fd) {
    std::string head;
    char buf[4096];
    // Reads until the blank line ending the head or 64 KiB; 5 seconds of silence, a stop or a
    // closed client drop the connection without calling the handler. Body bytes that arrive with
    // the head stay in rawHead.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
        pollfd p[2] = {{fd, POLLIN, 0}, {wakeFd_[0], POLLIN, 0}};
        if (::poll(p, 2, 5000) <= 0 || stop_) return;
        const ssize_t r = ::recv(fd, buf, sizeof buf, 0);
        if (r <= 0) return;
        head.append(buf, static_cast<size_t>(r));
    }
    Request req;
    req.rawHead = head;
    // Request line "GET /path HTTP/1.1": method before the first space, path between the first and
    // second.
    const size_t sp1 = head.find(' ');
    const size_t sp2 = head.find(' ', sp1 + 1);
    req.method = head.substr(0, sp1);
    req.path = head.substr(sp1 + 1, sp2 - sp1 - 1);
    req.authorization = HeaderValue(head, "Authorization");
    {
        // Recorded before the handler runs, so requests() lists it even when no reply ever comes.
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(req);
    }
    const Reply rep = handler_(req);
    // noReply holds the connection with no time limit until stop or hang-up, then closes it
    // without sending a byte.
    if (rep.noReply) {
        WaitStopOrHangUp(fd, -1);
        return;
    }
    // A stop or hang-up during the delay ends the connection unanswered.
    if (rep.delayMs > 0 && WaitStopOrHangUp(fd, rep.delayMs)) return;
    std::string out = "HTTP/1.1 " + std::to_string(rep.status) + " " + Reason(rep.status) + "\r\n";
    // A non-negative announced replaces the real size, so a reply can claim more than it sends;
    // without sendLength the body ends only when the connection closes.
    if (rep.sendLength)
        out += "Content-Length: " + std::to_string(rep.announced >= 0 ? rep.announced : (long long)rep.body.size()) +
               "\r\n";
    for (const auto& h : rep.headers) out += h + "\r\n";
    out += "Connection: close\r\n\r\n";
    if (!SendAll(fd, out.data(), out.size())) return;
    // limit caps how much of the body goes out: with stallAfter 10 and a 500-byte body only 10
    // bytes are sent. piece 0 means the whole limit in one send.
    const size_t limit = std::min(rep.stallAfter, rep.body.size());
    const size_t piece = rep.piece ? rep.piece : limit;
    size_t off = 0;
    if (rep.dribbleWhile) {
        while (rep.dribbleWhile->load()) {
            // Stops one byte short of limit so the transfer cannot complete while the flag holds;
            // the loop below sends the rest.
            if (off + 1 < limit) {
                if (!SendAll(fd, rep.body.data() + off, 1)) return;
                ++off;
            }
            if (WaitStopOrHangUp(fd, rep.dribbleMs)) return;
        }
    }
    while (off < limit) {
        const size_t n = std::min(piece, limit - off);
        if (n == 0 || !SendAll(fd, rep.body.data() + off, n)) return;
        off += n;
        if (rep.pieceDelayMs > 0 && WaitStopOrHangUp(fd, rep.pieceDelayMs)) return;
    }
    // With stallAfter set the connection stays open for stallMs, or for a negative stallMs until
    // stop or hang-up, before the write side is shut, so the client sees a body that stops.
    if (rep.stallAfter != std::string::npos) WaitStopOrHangUp(fd, rep.stallMs);
    ::shutdown(fd, SHUT_WR);
}

// Packs user:password three bytes at a time into four 6-bit indexes into the base64 alphabet,
// writing "=" for the missing bytes of a short last group: 5 input bytes give 8 characters, the
// last one "=".
std::string BasicAuth(const std::string& user, const std::string& password) {
    static const char t[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const std::string in = user + ":" + password;
    std::string out;
    for (size_t i = 0; i < in.size(); i += 3) {
        // Cast to uint8_t first so bytes from 128 up are not sign-extended into the high bits.
        uint32_t v = uint8_t(in[i]) << 16;
        if (i + 1 < in.size()) v |= uint8_t(in[i + 1]) << 8;
        if (i + 2 < in.size()) v |= uint8_t(in[i + 2]);
        out += t[(v >> 18) & 63];
        out += t[(v >> 12) & 63];
        out += i + 1 < in.size() ? t[(v >> 6) & 63] : '=';
        out += i + 2 < in.size() ? t[v & 63] : '=';
    }
    return "Basic " + out;
}

// The socket holds the port bound but never listens, so connections to it are refused for the
// object's lifetime.
RefusingPort::RefusingPort() { fd_ = BindLoopback(port_); }
RefusingPort::~RefusingPort() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace loopback
