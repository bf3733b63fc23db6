// A small HTTP/1.1 server on 127.0.0.1 for the update tests: one thread, one
// connection at a time, one request per connection. A handler picks each
// reply; replies can announce a wrong length, send no length, stop sending for
// a while or for good, trickle in slow pieces, or dribble until the test lets
// them finish. Every wait ends when the server is stopped or the client goes.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace loopback {

struct Request {
    std::string method;
    std::string path;
    std::string authorization;  // the Authorization header's value, if any
    std::string rawHead;        // the whole request head as received
};

struct Reply {
    int status = 200;
    std::string body;
    bool sendLength = true;      // send Content-Length
    long long announced = -1;    // Content-Length to announce instead of body.size()
    size_t stallAfter = std::string::npos;  // send this many body bytes, then stall
    int stallMs = 0;             // stall this long (then close); < 0: until the server stops or the client goes
    size_t piece = 0;            // send the body in pieces of this size ...
    int pieceDelayMs = 0;        // ... with this pause after each
    std::vector<std::string> headers;  // extra header lines
    bool noReply = false;        // read the request, answer nothing, hold until stop
    int delayMs = 0;             // wait this long before answering
    // While *dribbleWhile holds, send one body byte per dribbleMs (never the
    // last one), then the rest at once: a download that goes on, slowly, until
    // the test releases it, whatever the speed of the machine.
    const std::atomic<bool>* dribbleWhile = nullptr;
    int dribbleMs = 50;
};

class Server {
public:
    explicit Server(std::function<Reply(const Request&)> handler);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    int port() const { return port_; }
    std::string hostPort() const { return "127.0.0.1:" + std::to_string(port_); }
    std::vector<Request> requests() const;

private:
    void Run();
    void Serve(int fd);
    bool WaitStop(int ms);  // true when stopped
    // Waits ms (< 0: no limit); true when the server stops or the client hangs up.
    bool WaitStopOrHangUp(int fd, int ms);
    bool SendAll(int fd, const char* p, size_t n);

    std::function<Reply(const Request&)> handler_;
    int listenFd_ = -1;
    int wakeFd_[2] = {-1, -1};
    int port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<Request> requests_;
    std::thread thread_;
};

// "Basic " + base64(user:password).
std::string BasicAuth(const std::string& user, const std::string& password);

// A loopback port that refuses connections for the object's lifetime: bound,
// never listening.
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace loopback
