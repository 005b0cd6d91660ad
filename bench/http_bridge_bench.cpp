// A page's GetLocalizedText over the browser front end's HTTP server on
// loopback (keep-alive client, libmicrohttpd served from a polling thread as
// the message loop would) beside a plain TCP echo round trip of the same
// bytes on the same machine (the floor). Both check every reply; the p99
// latency of each is reported with the calls per second.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "automation/zyv_control.h"
#include "host/components/http_front_end.h"

namespace {

using Clock = std::chrono::steady_clock;

// Takes the port in host byte order and returns a connected loopback socket that the caller must
// close, or -1 when the connection is refused.
int connectTo(uint16_t port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    close(fd);
    return -1;
  }
  // Without TCP_NODELAY, small writes could be held back waiting for an acknowledgement, and that
  // delay would show up in the measured round trip.
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
  return fd;
}

// send may take only part of the text, so the loop carries on from the count already sent.
// MSG_NOSIGNAL turns a write to a closed connection into a false return instead of a SIGPIPE that
// would end the process.
bool sendAll(int fd, const std::string& text) {
  for (size_t sent = 0; sent < text.size();) {
    ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// One HTTP reply on a keep-alive connection: its body; its status, 0 when none came.
int readReply(int fd, std::string* body) {
  // The buffer lives for one call, so bytes past the reply's body are dropped. That holds as long
  // as the caller sends its next request only after reading the previous reply.
  std::string received;
  char buffer[4096];
  for (;;) {
    size_t end = received.find("\r\n\r\n");
    if (end != std::string::npos) {
      size_t at = received.find("Content-Length: ");
      // "Content-Length: " is 16 characters long, so the number starts at at + 16; a reply without
      // the header counts as having an empty body.
      size_t length = at == std::string::npos ? 0 : std::stoul(received.substr(at + 16));
      if (received.size() >= end + 4 + length) {
        *body = received.substr(end + 4, length);
        // "HTTP/1.1 " takes 9 characters, so for "HTTP/1.1 302 Found" the parse starts at the 3
        // and stops at the space.
        return std::atoi(received.c_str() + 9);
      }
    }
    ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
    if (n <= 0) return 0;
    received.append(buffer, static_cast<size_t>(n));
  }
}

// Sorts the caller's samples in place. The p99 index stays below the size: 1000 samples give index
// 990, a single one gives 0.
void reportLatencies(benchmark::State& state, std::vector<double>& micros) {
  if (micros.empty()) return;
  std::sort(micros.begin(), micros.end());
  state.counters["p99_us"] = micros[micros.size() * 99 / 100];
  state.counters["calls_per_s"] = benchmark::Counter(static_cast<double>(micros.size()), benchmark::Counter::kIsRate);
}

void BM_LocalizedText_HttpBridge_libmicrohttpd(benchmark::State& state) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "gelvaro_http_bench" / "fe";
  std::filesystem::create_directories(folder / "zyv");
  std::ofstream(folder / "zyv" / "main.html") << "<html><head></head><body></body></html>";
  std::unique_ptr<host::HttpFrontEnd> server = host::HttpFrontEnd::Start(folder.string(), 0);
  CZYVControl* control = CZYVControl::Create();
  if (!server || !control) {
    state.SkipWithError("no server");
    if (control) control->Release();
    return;
  }
  server->SetControl(control);
  const std::string host = "127.0.0.1:" + std::to_string(server->Port());
  std::atomic<bool> running{true};
  // Nothing else calls Poll, so this thread must be running before the first request or readReply
  // would wait for an answer that never comes.
  std::thread loop([&] {
    while (running.load(std::memory_order_relaxed)) server->Poll();
  });
  int fd = connectTo(server->Port());
  std::string page;
  // Each step runs only if the one before succeeded: the root must redirect, then the page must
  // load. A failed connect also ends here, since sending on -1 fails.
  bool ready = sendAll(fd, "GET / HTTP/1.1\r\nHost: " + host + "\r\n\r\n") && readReply(fd, &page) == 302 &&
               sendAll(fd, "GET /fe/zyv/main.html HTTP/1.1\r\nHost: " + host + "\r\n\r\n") &&
               readReply(fd, &page) == 200;
  // The searched text is 24 characters long, so the 32 characters of the token start right behind
  // it.
  const size_t tokenAt = page.find("gelvaro-token\" content=\"");
  const std::string token = tokenAt == std::string::npos ? "" : page.substr(tokenAt + 24, 32);
  const std::string body = R"({"op":"call","handle":1,"name":"GetLocalizedText","args":[0,7,1]})";
  const std::string request = "POST /bridge HTTP/1.1\r\nHost: " + host +
                              "\r\nContent-Type: application/json\r\nX-Gelvaro-Token: " + token +
                              "\r\nX-Gelvaro-Page: 1\r\nContent-Length: " + std::to_string(body.size()) +
                              "\r\n\r\n" + body;
  // The first reply, fetched outside the timing, becomes the reference that every timed reply must
  // equal.
  std::string expected;
  ready = ready && sendAll(fd, request) && readReply(fd, &expected) == 200 &&
          expected.find("\"result\"") != std::string::npos;
  if (!ready) {
    state.SkipWithError("the bridge did not answer");
  } else {
    std::vector<double> micros;
    std::string reply;
    for (auto _ : state) {
      const auto start = Clock::now();
      if (!sendAll(fd, request) || readReply(fd, &reply) != 200 || reply != expected) {
        state.SkipWithError("a reply differs");
        break;
      }
      micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    reportLatencies(state, micros);
  }
  // The polling thread uses server, so it is stopped and joined before the server is destroyed;
  // the control handed to the server is released last.
  close(fd);
  running = false;
  loop.join();
  server.reset();
  control->Release();
}
// The server's work happens on another thread, so wall time is measured rather than this thread's
// CPU time.
BENCHMARK(BM_LocalizedText_HttpBridge_libmicrohttpd)->UseRealTime();

// The floor: the same request's bytes echoed by a plain TCP server thread.
void BM_RoundTrip_TcpEcho_floor(benchmark::State& state) {
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  // The port stays 0, so bind picks a free one and getsockname reads it back in network byte
  // order.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof(address);
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    close(listener);
    state.SkipWithError("no listener");
    return;
  }
  std::thread echo([listener] {
    int peer = accept(listener, nullptr, nullptr);
    int one = 1;
    setsockopt(peer, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    char buffer[4096];
    for (ssize_t n; (n = recv(peer, buffer, sizeof(buffer), 0)) > 0;)
      if (!sendAll(peer, std::string(buffer, static_cast<size_t>(n)))) break;
    close(peer);
  });
  const std::string message =
      R"(POST /bridge HTTP/1.1 {"op":"call","handle":1,"name":"GetLocalizedText","args":[0,7,1]})";
  int fd = connectTo(ntohs(address.sin_port));
  std::vector<double> micros;
  std::string received;
  char buffer[4096];
  for (auto _ : state) {
    const auto start = Clock::now();
    received.clear();
    bool sent = sendAll(fd, message);
    // TCP may return the echo in pieces, so reading goes on until the full length is back; a
    // closed connection leaves it short and the comparison below fails.
    while (sent && received.size() < message.size()) {
      ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
      if (n <= 0) break;
      received.append(buffer, static_cast<size_t>(n));
    }
    if (received != message) {
      state.SkipWithError("the echo differs");
      break;
    }
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  reportLatencies(state, micros);
  // Closing the client first makes the echo thread's recv return 0, which ends its loop and lets
  // join return.
  close(fd);
  echo.join();
  close(listener);
}
BENCHMARK(BM_RoundTrip_TcpEcho_floor)->UseRealTime();

}  // namespace
