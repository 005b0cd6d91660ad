// gelvaro-lossyproxy run as a process: addresses outside loopback refused,
// its counts against what the receiver saw, stopping by itself.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "loss_model.h"

namespace {

// A datagram socket on 127.0.0.1 with a port the system chose.
struct ProxyToolSocket {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  uint16_t port = 0;
  // Binding to port 0 lets the system choose, so the port is known only after getsockname. A
  // failed bind is reported as a test failure, but the constructor goes on.
  ProxyToolSocket() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
  }
  ~ProxyToolSocket() { close(fd); }
  void sendTo(uint16_t to, int value) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(to);
    sendto(fd, &value, sizeof value, 0, reinterpret_cast<sockaddr*>(&address), sizeof address);
  }
  // Datagrams that arrive within ms milliseconds of each other.
  int drain(int ms) {
    int count = 0;
    pollfd entry{fd, POLLIN, 0};
    // The wait starts anew after each datagram, so the loop ends only after ms milliseconds of
    // silence. Under steady traffic it keeps counting.
    while (poll(&entry, 1, ms) > 0) {
      int value = 0;
      if (recv(fd, &value, sizeof value, 0) > 0) ++count;
    }
    return count;
  }
};

// A port free a moment ago.
uint16_t proxyToolFreePort() {
  // The port is copied into the result before the probe's destructor closes its socket, which
  // leaves the port free for the proxy to bind.
  ProxyToolSocket probe;
  return probe.port;
}

std::string proxyToolCommand(const std::string& arguments) {
  // popen hands over standard output only. Joining the error output to it puts refusals and
  // messages into the text that the tests print on failure.
  return std::string(GELVARO_LOSSYPROXY) + " " + arguments + " 2>&1";
}

// Waits for the proxy's first line: it is listening.
bool proxyToolReady(FILE* pipe, std::string* output) {
  char line[512];
  // Blocks until a line comes or the output ends. A proxy that exits without a word gives false
  // here instead of a hang.
  if (!std::fgets(line, sizeof line, pipe)) return false;
  *output += line;
  return output->find("listening") != std::string::npos;
}

// Runs the proxy to its end: its exit status and output.
int proxyToolRun(const std::string& arguments, std::string* output) {
  FILE* pipe = popen(proxyToolCommand(arguments).c_str(), "r");
  if (!pipe) return -1;
  char line[512];
  while (std::fgets(line, sizeof line, pipe)) *output += line;
  // pclose waits for the process, and the output has been read to its end by then, so the process
  // can't be stuck on a full pipe. -1 stands for a failed start or an end by signal, which no exit
  // status can equal.
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Finds the direction's heading first and then the first count of that name after it. With
// "lossyproxy to target: received 300" the answer for "received" is 300. A missing heading or name
// gives -1, which can't be confused with a count of 0.
long proxyToolCount(const std::string& output, const std::string& direction, const std::string& name) {
  const size_t line = output.find("lossyproxy " + direction + ":");
  if (line == std::string::npos) return -1;
  const size_t at = output.find(name + " ", line);
  return at == std::string::npos ? -1 : std::stol(output.substr(at + name.size() + 1));
}

}  // namespace

TEST(LossyProxyTool, AddressesOutsideLoopbackAreRefusedAtStart) {
  ProxyToolSocket target;
  const std::string port = std::to_string(target.port);
  // Besides addresses on other networks, the rows try the wildcard address, a host name in place
  // of a number, port 0, a rate above 100 and a delay range that runs backwards.
  const std::string rows[] = {
      "--listen 10.0.0.1:" + std::to_string(proxyToolFreePort()) + " --target 127.0.0.1:" + port,
      "--listen 127.0.0.1:" + std::to_string(proxyToolFreePort()) + " --target 192.168.1.20:" + port,
      "--listen 0.0.0.0:" + std::to_string(proxyToolFreePort()) + " --target 127.0.0.1:" + port,
      "--listen 127.0.0.1:" + std::to_string(proxyToolFreePort()) + " --target localhost:" + port,
      "--listen 127.0.0.1:0 --target 127.0.0.1:" + port,
      "--listen 127.0.0.1:" + std::to_string(proxyToolFreePort()) + " --target 127.0.0.1:" + port + " --faults drop=101",
      "--listen 127.0.0.1:" + std::to_string(proxyToolFreePort()) + " --target 127.0.0.1:" + port + " --faults delay=40-0",
  };
  for (const std::string& row : rows) {
    std::string output;
    // The limits on time keep the test from hanging if a row were accepted after all.
    EXPECT_EQ(proxyToolRun(row + " --seconds 5 --idle 1", &output), 2) << row;
    // No count line at all: the proxy gave up before it had traffic to report.
    EXPECT_EQ(proxyToolCount(output, "to target", "received"), -1) << row;
  }
  EXPECT_EQ(target.drain(50), 0);
}

TEST(LossyProxyTool, ItsCountsAreWhatTheReceiverSawAndItStopsWhenIdle) {
  ProxyToolSocket target;
  ProxyToolSocket client;
  const uint16_t listen = proxyToolFreePort();
  const std::string arguments = "--listen 127.0.0.1:" + std::to_string(listen) + " --target 127.0.0.1:" +
                                std::to_string(target.port) +
                                " --faults drop=20,dup=10,reorder=10,delay=0-5 --seed 7 --seconds 5 --idle 1";
  FILE* pipe = popen(proxyToolCommand(arguments).c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  // Datagrams sent before the proxy listens would be lost, and the count of 300 below would fail.
  ASSERT_TRUE(proxyToolReady(pipe, &output)) << output;
  // The receiver reads as the datagrams come, so that its socket never fills.
  std::atomic<bool> running{true};
  int seen = 0;
  // Only this thread touches seen until the join below, so a plain int is enough.
  std::thread receiver([&] {
    while (running.load()) seen += target.drain(20);
  });
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 300; ++i) {
    client.sendTo(listen, i);
    // A pause of 5 ms after every 25 datagrams keeps the burst from overrunning the proxy's own
    // socket, since all 300 must arrive.
    if (i % 25 == 24) usleep(5000);
  }
  char line[512];
  while (std::fgets(line, sizeof line, pipe)) output += line;
  const int status = pclose(pipe);
  running.store(false);
  // The join comes before the last drain, which picks up what arrived after the thread's final
  // look.
  receiver.join();
  seen += target.drain(50);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
  EXPECT_EQ(proxyToolCount(output, "to target", "received"), 300) << output;
  // The receiver counts copies as well, so "forwarded" has to include the duplicates and leave out
  // the dropped ones.
  EXPECT_EQ(proxyToolCount(output, "to target", "forwarded"), seen) << output;
  // A drop rate of 20 in 100 means about 60 of 300, and the rates of 10 mean about 30 each. The
  // bounds lie well below that.
  EXPECT_GT(proxyToolCount(output, "to target", "dropped"), 30) << output;
  EXPECT_GT(proxyToolCount(output, "to target", "duplicated"), 10) << output;
  EXPECT_GT(proxyToolCount(output, "to target", "reordered"), 10) << output;
  // Idle for a second after the last datagram, well before --seconds.
  EXPECT_LT(seconds, 4.5);
}

TEST(LossyProxyTool, ItStopsAfterItsSecondsWhateverTheTraffic) {
  ProxyToolSocket target;
  ProxyToolSocket client;
  const uint16_t listen = proxyToolFreePort();
  // An idle limit of 60 seconds stays out of the way, so only --seconds can end this run.
  const std::string arguments = "--listen 127.0.0.1:" + std::to_string(listen) + " --target 127.0.0.1:" +
                                std::to_string(target.port) + " --seconds 2 --idle 60";
  FILE* pipe = popen(proxyToolCommand(arguments).c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  ASSERT_TRUE(proxyToolReady(pipe, &output)) << output;
  const auto start = std::chrono::steady_clock::now();
  int sent = 0;
  // Sending goes on for 3.5 seconds, past the proxy's 2, so traffic never stops before the proxy
  // does.
  while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(3500)) {
    client.sendTo(listen, sent++);
    usleep(20000);
  }
  char line[512];
  while (std::fgets(line, sizeof line, pipe)) output += line;
  pclose(pipe);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 10.0);
  const long received = proxyToolCount(output, "to target", "received");
  EXPECT_GT(received, 20) << output;
  // Datagrams sent after the proxy's end reach nobody, hence fewer received than sent.
  EXPECT_LT(received, sent) << output;
  // Without faults every datagram goes through once. Nobody reads the target meanwhile: about a
  // hundred small datagrams wait in its socket until this drain.
  EXPECT_EQ(proxyToolCount(output, "to target", "forwarded"), target.drain(50)) << output;
}

TEST(LossyProxyTool, TheFaultListParses) {
  LossRates rates;
  std::string error;
  ASSERT_TRUE(LossRates_Parse("drop=5,dup=1,reorder=2,delay=0-40", &rates, &error)) << error;
  EXPECT_EQ(rates.drop, 5);
  EXPECT_EQ(rates.duplicate, 1);
  EXPECT_EQ(rates.reorder, 2);
  EXPECT_EQ(rates.delayMin, 0);
  EXPECT_EQ(rates.delayMax, 40);
  // Refused are a negative rate, a value that is no number, an unknown name, rates that add up to
  // 101 and a delay range without its upper end.
  for (const char* bad : {"drop=-1", "dup=x", "jitter=3", "drop=60,dup=41", "delay=5-", "delay=20000"})
    EXPECT_FALSE(LossRates_Parse(bad, &rates, &error)) << bad;
}
