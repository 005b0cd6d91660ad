/*
 * Drives the modem simulator through its serial lines as a calling and an answering program would,
 * and checks the text that comes back. The fixture starts a two-line simulator for each test; a
 * Terminal opens one line, types commands and gathers the answers. Echo is on at the start, so
 * tests that compare exact text switch it off or count the echo in. A call is made by dialling the
 * second line's number from the first, and once CONNECT has been read on both ends, what is typed
 * crosses as data.
 */
#include "modem_sim.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "host/modem/modem_line.h"
#include "host/serial/serial_line.h"
#include "fuzz_seed.h"

namespace {

// One end of a simulator line, as a program holds it.
class Terminal {
 public:
  explicit Terminal(const std::string& path) : descriptor(host::SerialOpen(path.c_str())) {
    if (descriptor >= 0) host::SerialSetRaw(descriptor, nullptr);
  }
  ~Terminal() { host::SerialClose(descriptor); }
  // The assertion returns from Type alone, not from the test: a short write is recorded as a
  // failure and the test still goes on to its next wait.
  void Type(const std::string& text) const {
    ASSERT_EQ(host::SerialWrite(descriptor, text.data(), static_cast<int>(text.size())), static_cast<int>(text.size()));
  }
  // Whether a response line starting with text comes within the time.
  bool Expect(const char* text, int timeoutMs = 2000) const {
    // One text is offered, so the answer 0 means that it came. Lines before it, such as an echoed
    // command, are passed over.
    return host::ModemAwaitResponse(descriptor, &text, 1, timeoutMs) == 0;
  }
  // What arrives within the time, or until done says the text is whole.
  std::string Collect(int ms, const std::function<bool(const std::string&)>& done = nullptr) const {
    std::string got;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // done is asked before each read, so text that is already whole returns without waiting out
    // the time; without done the full time passes. On a timeout the part that came is returned,
    // which lets a failed comparison show it.
    while (std::chrono::steady_clock::now() < end && !(done && done(got))) {
      char bytes[256];
      int count = host::SerialRead(descriptor, bytes, sizeof bytes);
      if (count > 0) got.append(bytes, static_cast<size_t>(count));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return got;
  }
  // What arrives up to and including the first tail, waiting up to two
  // seconds: a loaded machine may answer late.
  std::string CollectThrough(const std::string& tail) const {
    return Collect(2000, [&](const std::string& got) { return got.find(tail) != std::string::npos; });
  }
  int descriptor;
};

class ModemSim : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no test opens the lines of a
  // simulator that did not start.
  void SetUp() override {
    modemsim::Options options;
    options.ringIntervalMs = 50;
    // The escape test pauses 150 ms to get past this guard time; raising it means raising that
    // pause too.
    options.guardMs = 100;
    ASSERT_TRUE(simulator.Start(options));
  }
  modemsim::Simulator simulator;
};

TEST_F(ModemSim, LinesHaveConsecutiveNumbers) {
  EXPECT_EQ(simulator.Lines(), 2);
  EXPECT_EQ(simulator.Number(0), "5550001");
  EXPECT_EQ(simulator.Number(1), "5550002");
  EXPECT_NE(simulator.Path(0), simulator.Path(1));
}

TEST_F(ModemSim, CommandsAnswerAsAModemDoes) {
  Terminal line(simulator.Path(0));
  line.Type("ATE0\r");
  ASSERT_TRUE(line.Expect("OK"));
  struct Case {
    const char* command;
    const char* response;
  };
  // The order matters: "ATE1V1Q0" turns echo back on, so the "ATE0" after it is itself echoed.
  // "ATD5550001" dials the line's own number and is busy, while 5559999 belongs to no line.
  const Case cases[] = {
      {"AT\r", "OK"},           {"at\r", "OK"},           {"ATS0=2\r", "OK"},   {"ATH\r", "OK"},
      {"ATE1V1Q0\r", "OK"},     {"ATE0\r", "OK"},         {"ATO\r", "ERROR"},   {"ATA\r", "NO CARRIER"},
      {"ATD\r", "ERROR"},       {"ATDT5559999\r", "NO CARRIER"}, {"ATD5550001\r", "BUSY"}, {"ATS0\r", "ERROR"},
      {"hello\r", "ERROR"},     {"ATY\r", "ERROR"},
  };
  for (const Case& test : cases) {
    line.Type(test.command);
    // Reading through the closing line break leaves nothing behind for the next case. The search
    // then allows for an echo in front of the response.
    std::string collected = line.CollectThrough(std::string(test.response) + "\r\n");
    EXPECT_NE(collected.find(std::string("\r\n") + test.response + "\r\n"), std::string::npos)
        << test.command << " gave " << collected;
  }
}

TEST_F(ModemSim, EchoRepeatsTypedCharacters) {
  Terminal line(simulator.Path(0));
  line.Type("AT\r");
  // The echo "AT\r" comes first, then the response with its own leading break, hence "\r\r\n".
  EXPECT_EQ(line.CollectThrough("OK\r\n"), "AT\r\r\nOK\r\n");
  line.Type("ATE0\r");
  // Takes the echo of "ATE0" and its OK off the line, so that the next comparison sees only the
  // answer to "AT".
  line.CollectThrough("OK\r\n");
  line.Type("AT\r");
  EXPECT_EQ(line.CollectThrough("OK\r\n"), "\r\nOK\r\n");
}

TEST_F(ModemSim, DialRingsAnswerConnectsAndDataCrosses) {
  Terminal caller(simulator.Path(0));
  Terminal answerer(simulator.Path(1));
  answerer.Type("ATE0\r");
  caller.Type("ATE0\r");
  ASSERT_TRUE(answerer.Expect("OK"));
  ASSERT_TRUE(caller.Expect("OK"));
  caller.Type("ATD5550002\r");
  ASSERT_TRUE(answerer.Expect("RING"));
  ASSERT_TRUE(answerer.Expect("RING"));  // again until answered
  answerer.Type("ATA\r");
  ASSERT_TRUE(answerer.Expect("CONNECT"));
  ASSERT_TRUE(caller.Expect("CONNECT"));
  EXPECT_EQ(simulator.Connections(), 1);
  // A lone plus inside the data must cross like any other character and not count as an escape.
  caller.Type("hello+there");
  EXPECT_EQ(answerer.CollectThrough("hello+there"), "hello+there");
  answerer.Type("back");
  EXPECT_EQ(caller.CollectThrough("back"), "back");
  // The escape after a guard time; the call stays up until "ATH".
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  caller.Type("+++");
  ASSERT_TRUE(caller.Expect("OK"));
  caller.Type("ATH\r");
  ASSERT_TRUE(caller.Expect("OK"));
  // The side that hangs up gets OK; the other learns of it by NO CARRIER.
  EXPECT_TRUE(answerer.Expect("NO CARRIER"));
}

TEST_F(ModemSim, AutoAnswerAndDrop) {
  Terminal caller(simulator.Path(0));
  Terminal answerer(simulator.Path(1));
  // Several commands share one line and give one OK. With S0 set, the answerer connects without
  // typing "ATA".
  answerer.Type("ATE0S0=2\r");
  ASSERT_TRUE(answerer.Expect("OK"));
  caller.Type("ATD5550002\r");
  ASSERT_TRUE(caller.Expect("CONNECT"));
  ASSERT_TRUE(answerer.Expect("CONNECT"));
  ASSERT_TRUE(simulator.Command("drop"));
  EXPECT_TRUE(caller.Expect("NO CARRIER"));
  EXPECT_TRUE(answerer.Expect("NO CARRIER"));
  EXPECT_FALSE(simulator.Command("drop 7"));
  EXPECT_FALSE(simulator.Command("explode"));
}

TEST_F(ModemSim, CopiedChunksLoseOrChangeOneByte) {
  Terminal caller(simulator.Path(0));
  Terminal answerer(simulator.Path(1));
  answerer.Type("ATE0S0=1\r");
  ASSERT_TRUE(answerer.Expect("OK"));
  caller.Type("ATE0D5550002\r");
  ASSERT_TRUE(caller.Expect("CONNECT"));
  ASSERT_TRUE(answerer.Expect("CONNECT"));
  const std::string sent = "0123456789";
  struct Case {
    double corrupt;
    double loss;
  };
  for (const Case& test : {Case{1, 0}, Case{0, 1}, Case{0, 0}}) {
    // A rate of 1 strikes every chunk and a rate of 0 none, so the outcome does not hang on
    // chance.
    simulator.SetErrorRates(test.corrupt, test.loss, 3);
    caller.Type(sent);
    // The bytes that should cross, then a moment for any byte too many.
    const size_t expected = test.loss > 0 ? sent.size() - 1 : sent.size();
    std::string received = answerer.Collect(2000, [&](const std::string& got) { return got.size() >= expected; });
    received += answerer.Collect(50);
    size_t same = 0;
    // Compares position by position. One changed byte leaves 9 of 10 equal, but a lost one shifts
    // the rest: without the '4', only the first 4 places still match, so this count is not checked
    // for loss.
    for (size_t i = 0; i < std::min(received.size(), sent.size()); ++i) same += received[i] == sent[i];
    EXPECT_EQ(received.size(), expected);
    if (test.loss == 0) { EXPECT_EQ(same, test.corrupt > 0 ? sent.size() - 1 : sent.size()); }
  }
}

TEST_F(ModemSim, FuzzSeedsAreWhatTheSimulatorSays) {
  Terminal caller(simulator.Path(0));
  Terminal answerer(simulator.Path(1));
  answerer.Type("ATE0S0=1\r");
  caller.Type("ATE0D5550002\r");
  std::string commands = answerer.CollectThrough("CONNECT 57600\r\n");
  // The echo is part of the seed. RING stands there once because S0=1 answers at the first ring.
  ASSERT_EQ(commands, "ATE0S0=1\r\r\nOK\r\n\r\nRING\r\n\r\nCONNECT 57600\r\n");
  caller.Type("data\r\n");
  // Gives the data time to cross before the call is cut, since the seed needs both in this order.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  simulator.Drop();
  std::string call = answerer.CollectThrough("NO CARRIER\r\n");
  ASSERT_EQ(call, "data\r\n\r\nNO CARRIER\r\n");
  // One byte goes before the captured text: 0 for the command dialogue, 1 for the call.
  std::vector<uint8_t> commandSeed = {0};
  commandSeed.insert(commandSeed.end(), commands.begin(), commands.end());
  std::vector<uint8_t> callSeed = {1};
  callSeed.insert(callSeed.end(), call.begin(), call.end());
  ExpectFuzzSeed("modem_responses", "answer", commandSeed);
  ExpectFuzzSeed("modem_responses", "call_data_dropped", callSeed);
}

}  // namespace
