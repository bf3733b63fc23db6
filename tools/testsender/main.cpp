// testsender: drives a running log server with one or more scripted senders.
// See Usage() for the options.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "TestSender.h"

namespace {

void Usage() {
    std::puts(
        "usage: testsender [options]\n"
        "  --host H             server address (default 127.0.0.1)\n"
        "  --port P             server port (default 50001)\n"
        "  --name N             a sender name; repeat for several senders, each on its\n"
        "                       own connection (default Sender1)\n"
        "  --rate R             sample-rate text of the registration (default 48000)\n"
        "  --mode M --integration I --sender S --k K\n"
        "                       registration codes (defaults 0 0 0 1)\n"
        "  --types T            channel types, \"@\" separated (default 0@0)\n"
        "  --per-second X       readings per second per sender; 0 as fast as the\n"
        "                       acknowledgements come (default 10)\n"
        "  --seconds S          how long to stream (default 5)\n"
        "  --garbage-every N    every Nth reading also send a malformed message\n"
        "  --reconnect-after S  drop the connection once after S seconds, then come back\n"
        "  --clock-offset MS    the senders' clock runs MS ahead (negative: behind)\n"
        "  --quiet              print only the summary\n"
        "Exit status: 0 when every sender registered and was never left without an\n"
        "answer, 1 otherwise, 2 for bad options.");
}

// Splits on "@"; any empty part (empty text, a leading, trailing or doubled "@") makes it fail.
// Non-numeric parts become 0 through atoi. "0@3" gives {0, 3}; "0@" fails because the loop still
// reads the empty part after the last "@".
bool ParseTypes(const std::string& text, std::vector<int>& out) {
    out.clear();
    size_t pos = 0;
    while (pos <= text.size()) {
        const size_t at = text.find('@', pos);
        const std::string part = text.substr(pos, at == std::string::npos ? std::string::npos : at - pos);
        if (part.empty()) return false;
        out.push_back(std::atoi(part.c_str()));
        if (at == std::string::npos) break;
        pos = at + 1;
    }
    return !out.empty();
}

}  // namespace

int main(int argc, char** argv) {
    std::string host = "127.0.0.1";
    int port = 50001;
    std::vector<std::string> names;
    testsender::StreamPlan plan;
    bool quiet = false;

    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument and moves i past it, so an option's value is never read as an
        // option; a missing value ends the program with status 2.
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "testsender: %s needs a value\n", what);
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            Usage();
            return 0;
        } else if (a == "--host") {
            host = value("--host");
        } else if (a == "--port") {
            // A port that is not a number becomes 0 and is rejected by the range check after the
            // loop.
            port = std::atoi(value("--port"));
        } else if (a == "--name") {
            names.push_back(value("--name"));
        } else if (a == "--rate") {
            plan.setup.sampleRate = value("--rate");
        } else if (a == "--mode") {
            // Values above 255 keep only their low byte through the cast.
            plan.setup.mode = static_cast<uint8_t>(std::atoi(value("--mode")));
        } else if (a == "--integration") {
            plan.setup.integration = static_cast<uint8_t>(std::atoi(value("--integration")));
        } else if (a == "--sender") {
            plan.setup.sender = static_cast<uint8_t>(std::atoi(value("--sender")));
        } else if (a == "--k") {
            plan.setup.valuesPerChannel = static_cast<uint8_t>(std::atoi(value("--k")));
        } else if (a == "--types") {
            if (!ParseTypes(value("--types"), plan.setup.types)) {
                std::fprintf(stderr, "testsender: bad --types\n");
                return 2;
            }
        } else if (a == "--per-second") {
            plan.readingsPerSecond = std::atof(value("--per-second"));
        } else if (a == "--seconds") {
            plan.seconds = std::atof(value("--seconds"));
        } else if (a == "--garbage-every") {
            plan.garbageEvery = std::atoi(value("--garbage-every"));
        } else if (a == "--reconnect-after") {
            plan.reconnectAfter = std::atof(value("--reconnect-after"));
        } else if (a == "--clock-offset") {
            plan.clockOffsetMs = std::atoll(value("--clock-offset"));
        } else if (a == "--quiet") {
            quiet = true;
        } else {
            std::fprintf(stderr, "testsender: unknown option %s\n", a.c_str());
            Usage();
            return 2;
        }
    }
    if (names.empty()) names.push_back("Sender1");
    if (port < 1 || port > 65535) {
        std::fprintf(stderr, "testsender: port out of range\n");
        return 2;
    }

    std::mutex printLock;
    auto log = [&](const std::string& line) {
        if (quiet) return;
        std::lock_guard<std::mutex> lk(printLock);
        std::printf("%s\n", line.c_str());
    };
    // Sized before any thread starts, so each thread writes only its own element and no lock is
    // needed; the results are read only after every join.
    std::vector<testsender::StreamResult> results(names.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < names.size(); ++i) {
        threads.emplace_back([&, i] {
            // Each thread copies the shared plan and sets its own name; the printing lambda takes
            // printLock, so lines from different senders never interleave.
            testsender::StreamPlan p = plan;
            p.setup.name = names[i];
            results[i] = testsender::RunStream(host, port, p, nullptr, log);
        });
    }
    for (auto& t : threads) t.join();

    int status = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        const auto& r = results[i];
        // Judged by the last registration, so a sender that reconnected and was then refused
        // counts as not registered.
        const bool registered = !r.registrations.empty() && r.registrations.back().reply == 0xA0;
        std::vector<double> lat = r.latencyUs;
        std::sort(lat.begin(), lat.end());
        // Both figures come from the sorted latencies: p50 at index size/2, p99 at size*99/100
        // capped at the last. With 10 latencies they are lat[5] and lat[9]; with none, both print
        // 0.
        const double p50 = lat.empty() ? 0 : lat[lat.size() / 2];
        const double p99 = lat.empty() ? 0 : lat[std::min(lat.size() - 1, lat.size() * 99 / 100)];
        std::printf("%s: %s, sent %llu, acknowledged %llu, to be written %zu, malformed %llu%s%s, "
                    "latency p50 %.0f us p99 %.0f us\n",
                    names[i].c_str(),
                    registered ? "registered"
                               : (r.registrations.empty() ? "no registration answer"
                                                          : ("refused " + testsender::Hex(r.registrations.back().bytes)).c_str()),
                    static_cast<unsigned long long>(r.sent), static_cast<unsigned long long>(r.acknowledged),
                    r.written.size(), static_cast<unsigned long long>(r.garbageMessages),
                    r.stopped ? ", server stopped (A3)" : "", r.failed ? (", failed: " + r.error).c_str() : "", p50, p99);
        // A stop by 0xA3, unexpected replies or malformed counts do not fail a sender; only a
        // missing registration or a failure does.
        if (!registered || r.failed) status = 1;
    }
    return status;
}
