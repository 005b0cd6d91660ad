/*
 * Emulates a bank of modems, each on its own pseudo-terminal, that can call one another by number.
 * A worker thread loops in Run: it polls the masters, hands what it reads to Input, runs the
 * timers and writes queued output. Input treats bytes as commands or, on an online line, as data
 * for the peer's output queue. A call links two lines through peer, set by Dial and cleared on
 * both sides by Hangup. One mutex guards this state: Run releases it while polling, its helpers
 * expect it held, and queries or changes from other threads take it.
 */
#include "modem_sim.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace modemsim {
namespace {

using Clock = std::chrono::steady_clock;
// The longest sleep in poll, so timers and stop are looked at about every 10 ms on quiet lines.
constexpr int kPollMs = 10;
constexpr size_t kOutputLimit = 1 << 16;
constexpr size_t kCommandLimit = 128;
constexpr const char* kConnect = "CONNECT 57600";

// kHeld is a call that is still up while the line takes commands after "+++". A line has a peer in
// every mode but kCommand.
enum class Mode { kCommand, kDialling, kRinging, kOnline, kHeld };

struct Line {
  int master = -1;
  // Kept open so that the master does not report a hangup while no program has the device open.
  int slave = -1;
  std::string path;
  std::string number;
  Mode mode = Mode::kCommand;
  int peer = -1;
  bool echo = true;
  bool silent = false;
  int autoAnswerRings = 0;
  int rings = 0;
  Clock::time_point nextRing{};
  Clock::time_point dialled{};
  std::string command;
  std::string output;
  // The escape: "+" characters held back after a guard time of silence.
  int pluses = 0;
  Clock::time_point lastData{};
  Clock::time_point lastPlus{};
};

long long msBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

}  // namespace

struct Simulator::Engine {
  Options options;
  std::vector<Line> lines;
  mutable std::mutex lock;
  std::thread worker;
  std::atomic<bool> stop{false};
  std::mt19937 random{1};
  std::uniform_real_distribution<double> chance{0.0, 1.0};
  int connections = 0;

  // A chunk that would pass the limit is dropped whole, not cut, so a line nobody reads cannot
  // grow without end.
  void Queue(Line& line, const std::string& bytes) {
    if (line.output.size() + bytes.size() <= kOutputLimit) line.output += bytes;
  }
  // A silent line gets no text, but its state moves on: its rings, for example, are still counted.
  void Respond(Line& line, const char* text) {
    if (!line.silent) Queue(line, std::string("\r\n") + text + "\r\n");
  }
  // Ends the call on both lines and tells the far side NO CARRIER. ATH and ATZ pass tellSelf as
  // false because the line that typed them gets OK.
  void Hangup(int index, bool tellSelf) {
    Line& line = lines[static_cast<size_t>(index)];
    if (line.peer >= 0) {
      Line& other = lines[static_cast<size_t>(line.peer)];
      if (other.mode != Mode::kCommand) Respond(other, "NO CARRIER");
      other.mode = Mode::kCommand;
      other.peer = -1;
      other.pluses = 0;
    }
    if (tellSelf && line.mode != Mode::kCommand) Respond(line, "NO CARRIER");
    line.mode = Mode::kCommand;
    line.peer = -1;
    line.pluses = 0;
  }
  void ConnectPair(int caller, int answerer) {
    for (int index : {caller, answerer}) {
      Line& line = lines[static_cast<size_t>(index)];
      line.mode = Mode::kOnline;
      // The guard time starts at the connection, so a "+" sent straight after CONNECT is data.
      line.lastData = Clock::now();
      line.pluses = 0;
      Respond(line, kConnect);
    }
    ++connections;
  }
  // Keeps just the digits, so "T555-1234" calls 5551234. A call that starts gets no answer here:
  // CONNECT follows from Answer, or NO CARRIER from Timers after answerTimeoutMs.
  void Dial(int index, const std::string& text) {
    Line& line = lines[static_cast<size_t>(index)];
    std::string digits;
    for (char c : text)
      if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
    if (digits.empty()) {
      Respond(line, "ERROR");
      return;
    }
    int target = -1;
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].number == digits) target = static_cast<int>(i);
    if (target < 0) {
      Respond(line, "NO CARRIER");
      return;
    }
    Line& called = lines[static_cast<size_t>(target)];
    // Since a line outside kCommand is busy, an existing peer link is not overwritten.
    if (target == index || called.mode != Mode::kCommand) {
      Respond(line, "BUSY");
      return;
    }
    line.mode = Mode::kDialling;
    line.peer = target;
    line.dialled = Clock::now();
    called.mode = Mode::kRinging;
    called.peer = index;
    called.rings = 0;
    called.nextRing = Clock::now();
  }
  void Answer(int index) {
    Line& line = lines[static_cast<size_t>(index)];
    if (line.mode != Mode::kRinging || line.peer < 0) {
      Respond(line, "NO CARRIER");
      return;
    }
    ConnectPair(line.peer, index);
  }
  // One command line; "AT" and its commands, case-insensitive.
  void Execute(int index, const std::string& text) {
    Line& line = lines[static_cast<size_t>(index)];
    if (text.size() < 2 || std::toupper(static_cast<unsigned char>(text[0])) != 'A' ||
        std::toupper(static_cast<unsigned char>(text[1])) != 'T') {
      if (!text.empty()) Respond(line, "ERROR");
      return;
    }
    size_t at = 2;
    // Takes one optional digit: "E1" gives 1, a bare "E" the fallback.
    auto digit = [&](int fallback) {
      if (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) return text[at++] - '0';
      return fallback;
    };
    // Commands run from left to right and keep their effect when a later one fails: "ATE0Y" turns
    // echo off, then answers ERROR. "ATE0V1S0=2" turns echo off, passes over V1, sets
    // autoAnswerRings to 2 and answers OK.
    while (at < text.size()) {
      char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[at++])));
      switch (c) {
        case ' ':
          break;
        case 'Z':
          // A ringing line is left ringing, here and for H.
          if (line.mode != Mode::kCommand && line.mode != Mode::kRinging) Hangup(index, false);
          line.echo = true;
          line.autoAnswerRings = 0;
          break;
        case 'E':
          line.echo = digit(0) != 0;
          break;
        case 'V':
        case 'Q':
        case 'X':
        case 'L':
        case 'M':
          digit(0);
          break;
        case 'H':
          digit(0);
          if (line.mode != Mode::kCommand && line.mode != Mode::kRinging) Hangup(index, false);
          break;
        case 'D':
          if (line.mode != Mode::kCommand) {
            Respond(line, "ERROR");
          } else {
            Dial(index, text.substr(at));
          }
          // D, A and O end the line and send their own result, so the final OK must not follow.
          return;
        case 'A':
          Answer(index);
          return;
        case 'O':
          if (line.mode != Mode::kHeld) {
            Respond(line, "ERROR");
          } else {
            line.mode = Mode::kOnline;
            line.lastData = Clock::now();
            Respond(line, kConnect);
          }
          return;
        case 'S': {
          int reg = 0;
          while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) reg = reg * 10 + (text[at++] - '0');
          if (at >= text.size() || text[at] != '=') {
            Respond(line, "ERROR");
            return;
          }
          ++at;
          int value = 0;
          while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) value = value * 10 + (text[at++] - '0');
          // Other registers are accepted without effect. "S0=" reads as 0 and turns automatic
          // answering off.
          if (reg == 0) line.autoAnswerRings = value;
          break;
        }
        default:
          Respond(line, "ERROR");
          return;
      }
    }
    Respond(line, "OK");
  }
  // Each chunk of copied bytes loses one byte at the loss rate and has one
  // byte corrupted at the corruption rate.
  void Forward(Line& to, const char* bytes, size_t count) {
    // Callers pass at least one byte; the modulo by the size below relies on it.
    std::string copied(bytes, count);
    if (options.lossRate > 0 && chance(random) < options.lossRate) copied.erase(random() % copied.size(), 1);
    // The size is tested again because a one-byte chunk may just have lost its byte. The XOR with
    // 1-255 changes the byte whatever it was.
    if (!copied.empty() && options.corruptRate > 0 && chance(random) < options.corruptRate)
      copied[random() % copied.size()] ^= static_cast<char>(1 + random() % 255);
    Queue(to, copied);
  }
  void Data(int index, const char* bytes, size_t count, Clock::time_point now) {
    Line& line = lines[static_cast<size_t>(index)];
    // Valid because this is called for online lines, which have a peer.
    Line& peer = lines[static_cast<size_t>(line.peer)];
    std::string out;
    for (size_t i = 0; i < count; ++i) {
      char c = bytes[i];
      // The first "+" counts after guardMs of silence, the next two without a time check. A chunk
      // has a single time: with a guard of 1000 ms, "+++" read at once after a pause is held back,
      // but in "a+++" the "a" has just reset lastData, so all four bytes are data. A fourth "+"
      // releases the three before it.
      if (c == '+' && line.pluses < 3 && (line.pluses > 0 || msBetween(line.lastData, now) >= options.guardMs)) {
        ++line.pluses;
        line.lastPlus = now;
        continue;
      }
      // The held characters turned out to be data and go first, which keeps the byte order.
      if (line.pluses > 0) out.append(static_cast<size_t>(line.pluses), '+');
      line.pluses = 0;
      out += c;
      line.lastData = now;
    }
    if (!out.empty()) Forward(peer, out.data(), out.size());
  }
  void Input(int index, const char* bytes, size_t count, Clock::time_point now) {
    Line& line = lines[static_cast<size_t>(index)];
    if (line.silent) return;
    if (line.mode == Mode::kOnline) {
      Data(index, bytes, count, now);
      return;
    }
    for (size_t i = 0; i < count; ++i) {
      char c = bytes[i];
      if (line.echo) Queue(line, std::string(1, c));
      if (c == '\r') {
        std::string text;
        // Emptied before Execute so the next command starts afresh. Characters past kCommandLimit
        // are dropped, and a line feed is ignored.
        text.swap(line.command);
        Execute(index, text);
      } else if (c != '\n' && line.command.size() < kCommandLimit) {
        line.command += c;
      }
    }
  }
  void Timers(Clock::time_point now) {
    for (size_t i = 0; i < lines.size(); ++i) {
      Line& line = lines[i];
      if (line.mode == Mode::kRinging && now >= line.nextRing) {
        Respond(line, "RING");
        ++line.rings;
        line.nextRing = now + std::chrono::milliseconds(options.ringIntervalMs);
        // With autoAnswerRings at 2, the second RING is followed at once by CONNECT.
        if (line.autoAnswerRings > 0 && line.rings >= line.autoAnswerRings) Answer(static_cast<int>(i));
      }
      // Hangup also stops the ringing at the called line, and both get NO CARRIER.
      if (line.mode == Mode::kDialling && msBetween(line.dialled, now) >= options.answerTimeoutMs)
        Hangup(static_cast<int>(i), true);
      // Silence after the third "+" completes the escape. The peer stays linked and online, so ATO
      // can resume the call.
      if (line.mode == Mode::kOnline && line.pluses == 3 && msBetween(line.lastPlus, now) >= options.guardMs) {
        line.pluses = 0;
        line.mode = Mode::kHeld;
        Respond(line, "OK");
      }
      if (line.mode == Mode::kOnline && line.pluses > 0 && line.pluses < 3 &&
          msBetween(line.lastPlus, now) >= options.guardMs) {
        // An incomplete escape was data after all.
        std::string held(static_cast<size_t>(line.pluses), '+');
        line.pluses = 0;
        line.lastData = now;
        Forward(lines[static_cast<size_t>(line.peer)], held.data(), held.size());
      }
    }
  }
  void Run() {
    std::vector<pollfd> waits(lines.size());
    char bytes[4096];
    while (!stop.load()) {
      {
        std::lock_guard<std::mutex> hold(lock);
        // POLLOUT is asked for just when output waits; otherwise a writable master would wake poll
        // at once and the loop would spin.
        for (size_t i = 0; i < lines.size(); ++i)
          waits[i] = {lines[i].master, static_cast<short>(POLLIN | (lines[i].output.empty() ? 0 : POLLOUT)), 0};
      }
      ::poll(waits.data(), waits.size(), kPollMs);
      std::lock_guard<std::mutex> hold(lock);
      Clock::time_point now = Clock::now();
      for (size_t i = 0; i < lines.size(); ++i) {
        if (waits[i].revents & POLLIN) {
          ssize_t got = ::read(lines[i].master, bytes, sizeof bytes);
          if (got > 0) Input(static_cast<int>(i), bytes, static_cast<size_t>(got), now);
        }
      }
      Timers(now);
      for (Line& line : lines) {
        while (!line.output.empty()) {
          ssize_t put = ::write(line.master, line.output.data(), line.output.size());
          // The master is non-blocking, so a full terminal ends the loop and the rest waits for
          // the next pass. A blocking write would stall the other lines with the lock held.
          if (put <= 0) break;
          line.output.erase(0, static_cast<size_t>(put));
        }
      }
    }
  }
};

Simulator::Simulator() : engine(new Engine) {}

// Destroying a std::thread that is still joinable ends the process, so the worker is joined first.
Simulator::~Simulator() { Stop(); }

bool Simulator::Start(const Options& options) {
  if (options.lines < 1 || engine->worker.joinable()) return false;
  engine->options = options;
  engine->random.seed(options.seed);
  for (int i = 0; i < options.lines; ++i) {
    Line line;
    char name[256] = {};
    if (::openpty(&line.master, &line.slave, name, nullptr, nullptr) != 0) {
      std::perror("modemsim: openpty");
      Stop();
      return false;
    }
    // Raw mode keeps the terminal layer from echoing or translating bytes; echo is the simulator's
    // own.
    termios raw{};
    ::tcgetattr(line.slave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(line.slave, TCSANOW, &raw);
    ::fcntl(line.master, F_SETFL, ::fcntl(line.master, F_GETFL) | O_NONBLOCK);
    ::fcntl(line.master, F_SETFD, FD_CLOEXEC);
    ::fcntl(line.slave, F_SETFD, FD_CLOEXEC);
    line.path = name;
    line.number = std::to_string(options.firstNumber + static_cast<uint32_t>(i));
    engine->lines.push_back(line);
  }
  // The thread starts last because the lines are filled without the lock. The flag is cleared in
  // case an earlier Stop set it.
  engine->stop.store(false);
  engine->worker = std::thread([this] { engine->Run(); });
  return true;
}

void Simulator::Stop() {
  engine->stop.store(true);
  // Joined before the descriptors are closed, so the worker cannot use closed ones. A repeated
  // Stop finds no thread and no lines.
  if (engine->worker.joinable()) engine->worker.join();
  for (Line& line : engine->lines) {
    if (line.master >= 0) ::close(line.master);
    if (line.slave >= 0) ::close(line.slave);
  }
  engine->lines.clear();
}

int Simulator::Lines() const {
  std::lock_guard<std::mutex> hold(engine->lock);
  return static_cast<int>(engine->lines.size());
}

std::string Simulator::Path(int line) const {
  std::lock_guard<std::mutex> hold(engine->lock);
  return line >= 0 && line < static_cast<int>(engine->lines.size()) ? engine->lines[static_cast<size_t>(line)].path
                                                                    : std::string();
}

std::string Simulator::Number(int line) const {
  std::lock_guard<std::mutex> hold(engine->lock);
  return line >= 0 && line < static_cast<int>(engine->lines.size()) ? engine->lines[static_cast<size_t>(line)].number
                                                                    : std::string();
}

void Simulator::Drop(int line) {
  std::lock_guard<std::mutex> hold(engine->lock);
  for (size_t i = 0; i < engine->lines.size(); ++i) {
    if (line >= 0 && static_cast<int>(i) != line) continue;
    Mode mode = engine->lines[i].mode;
    // Hangup puts both ends in kCommand, so the second end is passed over and each gets NO CARRIER
    // once. A ringing line is freed through its caller.
    if (mode == Mode::kOnline || mode == Mode::kHeld || mode == Mode::kDialling) engine->Hangup(static_cast<int>(i), true);
  }
}

void Simulator::SetErrorRates(double corruptRate, double lossRate, uint32_t seed) {
  std::lock_guard<std::mutex> hold(engine->lock);
  engine->options.corruptRate = corruptRate;
  engine->options.lossRate = lossRate;
  engine->random.seed(seed);
}

void Simulator::SetSilent(int line, bool silent) {
  std::lock_guard<std::mutex> hold(engine->lock);
  if (line >= 0 && line < static_cast<int>(engine->lines.size())) engine->lines[static_cast<size_t>(line)].silent = silent;
}

int Simulator::Connections() const {
  std::lock_guard<std::mutex> hold(engine->lock);
  // Counts calls answered since construction; neither ATO nor Stop changes it.
  return engine->connections;
}

// Takes no lock itself, because Lines and Drop do and std::mutex is not recursive. True means the
// command was understood, even if there was no call to end.
bool Simulator::Command(const std::string& text) {
  if (text == "drop") {
    Drop(-1);
    return true;
  }
  if (text.rfind("drop ", 0) == 0) {
    char* end = nullptr;
    long line = std::strtol(text.c_str() + 5, &end, 10);
    if (*end || line < 0 || line >= Lines()) return false;
    Drop(static_cast<int>(line));
    return true;
  }
  return false;
}

}  // namespace modemsim
