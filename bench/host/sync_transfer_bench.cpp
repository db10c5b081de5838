// Figures for the local sync server, served by a child process on 127.0.0.1 (so that its
// resident memory is its own) and driven over loopback:
//  - upload of a 250 MB envelope (photos as base64 text), first byte sent to reply: MB/s,
//    next to `dd` writing the same bytes to the same disk (flushed);
//  - health latency (median, p99) from a second connection while that upload runs;
//  - peak resident memory of the server process during the upload;
//  - bootstrap of a 100 MB document: MB/s from request to last byte.
// Documents come from the phone simulator and its fixtures (harness/, needs node).
#include "host/pairing_state.hpp"
#include "host/sync/sync_server.hpp"
#include "json/json_io.hpp"
#include "shell/runtime.hpp"

#include <benchmark/benchmark.h>
#include <boost/asio/connect.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
namespace http = boost::beast::http;
using namespace quartela;
using Clock = std::chrono::steady_clock;
using boost::asio::ip::tcp;

namespace {

// Pairing code the child server is made with; the upload envelope and the bootstrap query both
// carry this same value.
constexpr const char* kCode = "AB12CD34";

// Elapsed seconds from a to b as a double, e.g. two points 1500 ms apart give 1.5.
double seconds_between(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// mkdtemp replaces the trailing XXXXXX in the buffer in place and creates the folder, so the
// returned path is the created one; any failure aborts the benchmark.
fs::path make_temp_folder() {
    std::string pattern = (fs::temp_directory_path() / "quartela-sync-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
}

// The text that a node one-liner prints, using the phone simulator and its documents (as `s`).
std::string from_simulator(const std::string& expression) {
    // The harness folder is found from this source file's path as compiled (__FILE__), two levels
    // up, so the binary needs the source tree it was built from.
    const fs::path harness = fs::weakly_canonical(fs::path(__FILE__).parent_path() / ".." / ".." / "harness");
    // The expression is pasted inside a double-quoted shell argument, so it must hold no double
    // quotes; the call sites use single-quoted JavaScript strings for that reason.
    std::string command = "node --max-old-space-size=4096 --input-type=module -e \"import * as phone from '" +
                          (harness / "phone_simulator.mjs").string() + "'; import * as fixtures from '" +
                          (harness / "fixtures.mjs").string() +
                          "'; const s = { ...phone, ...fixtures }; process.stdout.write(" + expression + ");\"";
    // The child's whole stdout is read in 64 KiB chunks until end of file; a non-zero status from
    // pclose aborts, so a failing script never yields a partial document.
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) std::abort();
    std::string text;
    char buffer[1 << 16];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
    if (::pclose(pipe) != 0) {
        std::fprintf(stderr, "the phone simulator failed (is node installed?)\n");
        std::abort();
    }
    return text;
}

// Reads a kB figure from /proc/<pid>/status by line prefix: "VmRSS:   51200 kB" gives 51200, as
// stol skips the padding after the colon and stops at " kB". Returns -1 when the field is absent.
long status_kb(pid_t pid, const char* field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field) + 1));
    }
    return -1;
}

// The sync server in a child process, with its own runtime; the bootstrap document is read
// from a file before serving when one is given.
class ServerProcess {
public:
    // The child writes its bound port into the pipe once it is listening; the parent's blocking
    // read of those bytes makes the constructor return only after the server accepts connections,
    // and aborts if the child ends first.
    ServerProcess(const fs::path& imports, const fs::path& bootstrap_file = {}) {
        int fds[2];
        if (::pipe(fds) != 0) std::abort();
        pid_ = ::fork();
        // In the child, serve never returns, so the parent's code below never runs there.
        if (pid_ == 0) {
            ::close(fds[0]);
            serve(imports, bootstrap_file, fds[1]);
        }
        ::close(fds[1]);
        if (::read(fds[0], &port_, sizeof port_) != sizeof port_) std::abort();
        ::close(fds[0]);
    }
    // SIGKILL then waitpid reaps the child, so no zombie is left between benchmarks.
    ~ServerProcess() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    std::uint16_t port() const { return port_; }
    pid_t pid() const { return pid_; }

private:
    // Runs in the forked child with a fresh Runtime; the bootstrap document is parsed and stored
    // in the state before start, so the first request already sees it.
    [[noreturn]] static void serve(const fs::path& imports, const fs::path& bootstrap_file, int out) {
        shell::Runtime runtime;
        auto state = host::make_pairing_state(kCode, imports);
        if (!bootstrap_file.empty()) {
            std::ifstream file(bootstrap_file, std::ios::binary);
            std::string text((std::istreambuf_iterator<char>(file)), {});
            state->write()->bootstrap_data = json::parse_strict(text);
        }
        // Port 0 lets the system pick a free loopback port; local_endpoint reports the chosen one.
        host::sync::SyncServer server(runtime, state, {boost::asio::ip::address_v4::loopback(), 0});
        server.start();
        std::uint16_t port = server.local_endpoint().port();
        // _Exit ends the child without running the atexit handlers or static destructors inherited
        // from the parent.
        if (::write(out, &port, sizeof port) != sizeof port) std::_Exit(1);
        // pause blocks until a signal arrives; the parent's SIGKILL ends the child.
        for (;;) ::pause();
    }

    pid_t pid_ = -1;
    std::uint16_t port_ = 0;
};

struct Reply {
    unsigned status = 0;
    std::size_t bytes = 0;
};

// The caller's buffer keeps any bytes read past one reply for the next reply on the same
// connection; body_limit(none) lifts Beast's default 8 MB response body limit, which the 100 MB
// bootstrap reply exceeds.
Reply read_reply(tcp::socket& socket, boost::beast::flat_buffer& buffer) {
    http::response_parser<http::string_body> parser;
    parser.body_limit(boost::none);
    http::read(socket, buffer, parser);
    return {parser.get().result_int(), parser.get().body().size()};
}

// Sorts the caller's samples in place and picks index floor(p*n) clamped to n-1: with 200 samples,
// p=0.5 gives index 100 and p=0.99 gives 198; a single sample gives index 0. Seconds are printed
// as milliseconds.
std::string percentile_ms(std::vector<double>& samples, double p) {
    if (samples.empty()) return "n/a";
    std::sort(samples.begin(), samples.end());
    std::size_t index = std::min(samples.size() - 1, static_cast<std::size_t>(p * samples.size()));
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", samples[index] * 1000);
    return text;
}

// `dd` of the same bytes into the same folder, flushed: the disk's own pace.
double dd_megabytes_per_second(const fs::path& source, const fs::path& folder, std::size_t bytes) {
    const fs::path target = folder / "dd-reference.bin";
    // conv=fsync makes dd flush the copy before it exits, so the timing includes the disk write; a
    // failing dd reports 0. E.g. 250e6 bytes in 2.5 s gives 100 MB/s.
    std::string command = "dd if='" + source.string() + "' of='" + target.string() +
                          "' bs=4M conv=fsync status=none";
    auto start = Clock::now();
    if (std::system(command.c_str()) != 0) return 0;
    double seconds = seconds_between(start, Clock::now());
    fs::remove(target);
    return bytes / 1e6 / seconds;
}

void BM_SyncUpload250MB(benchmark::State& state) {
    const std::size_t size = 250'000'000;
    const fs::path root = make_temp_folder();
    const fs::path imports = root / "imports";
    fs::create_directories(imports);
    // Forked before the envelope is made, so that none of the client's memory counts as its.
    auto server_holder = std::make_unique<ServerProcess>(imports);
    // The envelope is built in node and held whole in memory; its actual size, not the requested
    // document size, is what every figure below divides by.
    const std::string envelope = from_simulator(
        "s.makeEnvelope({code: '" + std::string(kCode) + "', deviceId: 'bench-device', "
        "document: s.generateDocument({sizeBytes: " + std::to_string(size - 200) + ", photoBytes: 64000})})");
    // Head and body go out as separate writes; content-length is the envelope's exact byte count,
    // so the server reads exactly that body.
    const std::string head = "POST /api/sync HTTP/1.1\r\nhost: 127.0.0.1\r\ncontent-type: "
                             "application/json\r\ncontent-length: " +
                             std::to_string(envelope.size()) + "\r\n\r\n";
    {
        // Saved to disk only as dd's input.
        std::ofstream(root / "body.json", std::ios::binary) << envelope;
    }

    // The disk's pace first, on the same folder, before the server has touched the disk.
    const double dd = dd_megabytes_per_second(root / "body.json", imports, envelope.size());
    for (auto _ : state) {
        ServerProcess& server = *server_holder;
        // Taken before any upload byte is sent, to set against the peak afterwards.
        const long rss_before = status_kb(server.pid(), "VmRSS:");
        boost::asio::io_context io;
        tcp::socket upload(io), probe(io);
        // Separate connections for upload and probes, so a probe is never queued behind the upload
        // on one socket.
        upload.connect({boost::asio::ip::address_v4::loopback(), server.port()});
        probe.connect({boost::asio::ip::address_v4::loopback(), server.port()});

        std::atomic<bool> running{true};
        std::vector<double> health;
        // Only the prober touches health until join; the main thread reads it after prober.join(),
        // so the vector needs no lock.
        std::thread prober([&] {
            boost::beast::flat_buffer buffer;
            const std::string request = "GET /health HTTP/1.1\r\nhost: 127.0.0.1\r\n\r\n";
            // Each probe waits for its 200 reply before the next, 2 ms apart, so samples are
            // completed round trips; any other status aborts.
            while (running) {
                auto start = Clock::now();
                boost::asio::write(probe, boost::asio::buffer(request));
                if (read_reply(probe, buffer).status != 200) std::abort();
                health.push_back(seconds_between(start, Clock::now()));
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });

        boost::beast::flat_buffer buffer;
        // The clock runs from the first head byte until the whole reply is parsed, so the figure
        // covers sending, server work and the reply.
        auto start = Clock::now();
        boost::asio::write(upload, boost::asio::buffer(head));
        boost::asio::write(upload, boost::asio::buffer(envelope));
        Reply reply = read_reply(upload, buffer);
        double seconds = seconds_between(start, Clock::now());
        // The prober may finish one more probe after the reply before it sees the flag.
        running = false;
        prober.join();
        if (reply.status != 200) std::abort();
        // With UseManualTime the reported time is this value alone, leaving out envelope
        // generation and dd.
        state.SetIterationTime(seconds);

        // VmHWM is the resident high-water mark since the child started, so it includes the
        // upload's peak.
        const long peak = status_kb(server.pid(), "VmHWM:");
        const double megabytes = envelope.size() / 1e6;
        const std::size_t samples = health.size();
        const std::string median = percentile_ms(health, 0.5);
        const std::string p99 = percentile_ms(health, 0.99);
        state.counters["MB_per_s"] = megabytes / seconds;
        state.counters["dd_MB_per_s"] = dd;
        state.counters["peak_RSS_MB"] = peak / 1024.0;
        // The ratio is dd's rate over the upload's: dd at 1000 MB/s against 250 MB/s prints 4.00x.
        std::printf("\nupload %.1f MB: %.2f s, %.0f MB/s end to end; dd of the same bytes: %.0f MB/s "
                    "(%.2fx slower than dd)\n",
                    megabytes, seconds, megabytes / seconds, dd, dd / (megabytes / seconds));
        std::printf("health during the upload: %zu requests, median %s ms, p99 %s ms\n", samples,
                    median.c_str(), p99.c_str());
        // Peak is in MiB (kB/1024), so the body's decimal MB are turned into MiB by /1.048576
        // first: 250 MB is 238.4 MiB, and a 500 MiB peak prints 2.10x.
        std::printf("server resident memory: %.0f MB before, peak %.0f MB (%.2fx the body)\n",
                    rss_before / 1024.0, peak / 1024.0, peak / 1024.0 / (megabytes / 1.048576));
    }
    // The server is killed before its folder is removed, so nothing is still serving from it
    // during removal.
    server_holder.reset();
    fs::remove_all(root);
}
BENCHMARK(BM_SyncUpload250MB)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SyncBootstrap100MB(benchmark::State& state) {
    const fs::path root = make_temp_folder();
    fs::create_directories(root / "imports");
    {
        std::ofstream(root / "document.json", std::ios::binary)
            << from_simulator("JSON.stringify(s.generateDocument({sizeBytes: 100000000, photoBytes: 64000}))");
    }
    // The child reads and parses the document file before serving, so that time is outside every
    // measured request.
    ServerProcess server(root / "imports", root / "document.json");
    boost::asio::io_context io;
    tcp::socket socket(io);
    // One keep-alive connection and buffer serve all five requests.
    socket.connect({boost::asio::ip::address_v4::loopback(), server.port()});
    boost::beast::flat_buffer buffer;
    const std::string request =
        "GET /api/bootstrap?code=" + std::string(kCode) + " HTTP/1.1\r\nhost: 127.0.0.1\r\n\r\n";
    std::vector<double> rates;
    for (auto _ : state) {
        auto start = Clock::now();
        boost::asio::write(socket, boost::asio::buffer(request));
        Reply reply = read_reply(socket, buffer);
        double seconds = seconds_between(start, Clock::now());
        if (reply.status != 200) std::abort();
        state.SetIterationTime(seconds);
        // Rate per request: a 100e6-byte reply in 0.5 s gives 200 MB/s.
        rates.push_back(reply.bytes / 1e6 / seconds);
        state.counters["reply_MB"] = reply.bytes / 1e6;
    }
    // Median of the five rates: after sorting, index 5/2 = 2, the third.
    std::sort(rates.begin(), rates.end());
    state.counters["MB_per_s"] = rates[rates.size() / 2];
    std::printf("\nbootstrap of %.0f MB: median %.0f MB/s over %zu requests\n",
                state.counters["reply_MB"].value, rates[rates.size() / 2], rates.size());
    fs::remove_all(root);
}
BENCHMARK(BM_SyncBootstrap100MB)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
