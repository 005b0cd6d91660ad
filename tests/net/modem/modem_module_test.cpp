/*
 * Runs modem modules against two simulated modems, from dialling and answering to dropped calls,
 * refusals and line lookup. The fixture starts the simulator, describes its two devices to the
 * host layer, and after each test destroys the modules before stopping the simulator. Modules
 * change state while a test waits, so the tests poll State, Status or Recv through waitFor, often
 * gathering states or records inside the condition. A bare modem driven with AT commands stands in
 * for a far end that answers and then stays silent.
 */
#include "net/modem/modem_module.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "captured_prints.h"
#include "host/modem/modem_line.h"
#include "modem_sim.h"
#include "net/racing/gm_util.h"

namespace sootwire {
namespace {

// Serves both as the record size given to Create and as the size of the receive buffers, so change
// the two together.
constexpr int kRecord = 254;

// Tests the condition before the deadline, so one that already holds succeeds even with no time
// left. The condition runs about every 2 ms, and callers use it to send, receive and collect
// states, so it must bear being repeated.
bool waitFor(const std::function<bool()>& condition, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Two simulated modems set up as the line devices "Sim Modem A" (0) and
// "Sim Modem B" (1), numbers 5550001 and 5550002.
class ModemModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    modemsim::Options options;
    options.ringIntervalMs = 100;
    options.guardMs = 50;
    ASSERT_TRUE(simulator.Start(options));
    host::ModemSettings settings;
    settings.count = 2;
    std::strcpy(settings.names[0], "Sim Modem A");
    std::strcpy(settings.names[1], "Sim Modem B");
    // The device paths come from the running simulator, so it has to be started first.
    std::strcpy(settings.paths[0], simulator.Path(0).c_str());
    std::strcpy(settings.paths[1], simulator.Path(1).c_str());
    // Kept above the simulator's guard of 50 ms, so that a pause the host makes is long enough for
    // the simulated modem.
    settings.guardMs = 60;
    settings.handshakeMs = 500;
    // Must come before any module is created: with no modems configured, ModemModule::Create
    // returns null.
    host::ModemConfigure(&settings);
  }
  void TearDown() override {
    // Modules go before the simulator whose devices they use. A test that destroys its own module
    // must set the pointer to null, or it would be destroyed again here.
    for (ModemModule* module : {caller, answerer})
      if (module) module->Destroy();
    simulator.Stop();
    host::ModemConfigure(nullptr);
  }
  void Create() {
    caller = ModemModule::Create(kRecord, 32, 32);
    answerer = ModemModule::Create(kRecord, 32, 32);
    ASSERT_TRUE(caller && answerer);
    EXPECT_EQ(std::string(caller->tag), "TAPI");
  }
  void Call() {
    Create();
    ASSERT_EQ(answerer->Listen("1"), 0);
    ASSERT_EQ(caller->Connect("0:5550002"), 0);
    ASSERT_TRUE(waitFor([&] { return caller->Status() == kStatusConnected && answerer->Status() == kStatusConnected; },
                        10000));
  }
  // Waits for one record and returns its bytes. A negative result from Recv means nothing has
  // arrived yet, while 0 counts as an empty record, so length starts at -1. On a timeout the text
  // "(nothing)" makes the failed comparison readable.
  static std::string Take(ModemModule* module, int timeoutMs = 10000) {
    char buffer[kRecord];
    int length = -1;
    waitFor([&] { return (length = module->Recv(buffer, sizeof buffer, nullptr)) >= 0; }, timeoutMs);
    return length < 0 ? std::string("(nothing)") : std::string(buffer, static_cast<size_t>(length));
  }

  modemsim::Simulator simulator;
  ModemModule* caller = nullptr;
  ModemModule* answerer = nullptr;
};

TEST_F(ModemModuleTest, ConnectWithoutColonAnswersMinusThree) {
  Create();
  EXPECT_EQ(caller->Connect("0"), kSootwireBadAddress);
  EXPECT_EQ(caller->Connect("9:5550002"), kSootwireBadAddress);
  EXPECT_EQ(caller->State(), ModemModule::kIdle);
  EXPECT_EQ(caller->Status(), kStatusIdle);
}

TEST_F(ModemModuleTest, DialAndAnswerCarryRecordsBothWays) {
  Call();
  EXPECT_EQ(caller->State(), ModemModule::kConnected);
  EXPECT_EQ(answerer->State(), ModemModule::kConnected);
  // A second Connect is turned away without harming the call, as the records exchanged next show.
  EXPECT_EQ(caller->Connect("0:5550002"), kSootwireWrongState);
  ASSERT_GT(caller->Send("ping", 4, 0), 0);
  EXPECT_EQ(Take(answerer), "ping");
  ASSERT_GT(answerer->Send("pong", 4, 0), 0);
  EXPECT_EQ(Take(caller), "pong");
}

TEST_F(ModemModuleTest, ListenByLineName) {
  Create();
  ASSERT_EQ(answerer->Listen("sim modem b"), 0);
  EXPECT_EQ(answerer->State(), ModemModule::kWaiting);
  EXPECT_EQ(answerer->Status(), kStatusOpening);
  ASSERT_EQ(caller->Connect("0:5550002"), 0);
  EXPECT_TRUE(waitFor([&] { return answerer->Status() == kStatusConnected; }, 10000))
      << answerer->State() << " " << caller->State() << " " << answerer->Serial()->State() << " " << caller->Serial()->State();
  // The module is already in a call, and that is what gets reported even though no line has this
  // name.
  EXPECT_EQ(answerer->Listen("no such modem"), kSootwireWrongState);
}

TEST_F(ModemModuleTest, DroppedCallIsReestablishedWithoutLosingRecords) {
  Call();
  std::vector<std::string> records;
  for (int i = 0; i < 40; ++i) records.push_back("record " + std::to_string(i));
  size_t sent = 0;
  // Ten records go out and one is taken, so up to nine may be on their way or buffered when the
  // call drops.
  for (; sent < 10; ++sent) ASSERT_GT(caller->Send(records[sent].data(), static_cast<int>(records[sent].size()), 0), 0);
  EXPECT_EQ(Take(answerer), records[0]);
  ASSERT_TRUE(simulator.Command("drop"));
  // Redialling and rewaiting are passing states, so they are collected on each poll. A look at the
  // end would find both sides connected again.
  std::set<int> callerStates, answererStates;
  // Starts at 1 because record 0 was taken before the drop.
  size_t received = 1;
  bool done = waitFor(
      [&] {
        callerStates.insert(caller->State());
        answererStates.insert(answerer->State());
        // Send stops accepting records when it cannot take more, for instance during the outage.
        // The loop then ends and resumes at the same record on the next poll.
        while (sent < records.size() &&
               caller->Send(records[sent].data(), static_cast<int>(records[sent].size()), 0) > 0)
          ++sent;
        char buffer[kRecord];
        int length;
        while ((length = answerer->Recv(buffer, sizeof buffer, nullptr)) >= 0) {
          // Comparing by position catches a record that was lost, repeated or swapped when the
          // call came back.
          EXPECT_EQ(std::string(buffer, static_cast<size_t>(length)), records[received]);
          ++received;
        }
        return received == records.size();
      },
      30000);
  EXPECT_TRUE(done) << received << " records arrived";
  EXPECT_TRUE(callerStates.count(ModemModule::kRedialling));
  EXPECT_TRUE(answererStates.count(ModemModule::kRewaiting));
  EXPECT_EQ(caller->State(), ModemModule::kConnected);
  EXPECT_EQ(answerer->State(), ModemModule::kConnected);
  // The first call and at least one made after the drop.
  EXPECT_GE(simulator.Connections(), 2);
}

// A simulated modem driven by hand: AT commands in, whatever comes out read
// and thrown away; it never speaks the serial module's handshake.
class BareModem {
 public:
  // Non-blocking mode lets Drain stop once nothing is waiting, and O_NOCTTY keeps the device from
  // becoming the test's controlling terminal. A failed open leaves fd negative, which the test
  // checks.
  explicit BareModem(const std::string& path) : fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {
    // Raw mode stops the terminal layer from echoing input or translating the carriage returns
    // that end AT commands.
    termios settings{};
    if (fd >= 0 && ::tcgetattr(fd, &settings) == 0) {
      ::cfmakeraw(&settings);
      ::tcsetattr(fd, TCSANOW, &settings);
    }
  }
  ~BareModem() {
    if (fd >= 0) ::close(fd);
  }
  // Throws away what the modem said earlier, then sends the command. It succeeds only if a single
  // write takes all of it.
  bool Say(const std::string& command) {
    Drain();
    return ::write(fd, command.data(), command.size()) == static_cast<ssize_t>(command.size());
  }
  // What the modem said since the last read.
  std::string Drain() {
    std::string heard;
    char bytes[512];
    // Ends at the first read that yields no bytes, which on this descriptor includes having
    // nothing to read at the moment.
    for (ssize_t got; (got = ::read(fd, bytes, sizeof bytes)) > 0;) heard.append(bytes, static_cast<size_t>(got));
    return heard;
  }
  const int fd;
};

// A call that drops while the serial modules still shake hands (the far end
// a bare modem that answers and then says nothing) is dialled, or waited
// for, again and the drop reported; the module does not stay connected to
// no one.
TEST_F(ModemModuleTest, ACallDroppedDuringTheSerialHandshakeIsMadeAgain) {
  // One way round of the test: whether the module dials, which line the bare modem holds, the
  // state the module should enter after the drop, and the state its serial link keeps while the
  // handshake is unanswered.
  struct Side {
    bool calling;
    int bareLine;
    int state;
    int link;
  };
  for (const Side& side : {Side{false, 0, ModemModule::kRewaiting, SerialModule::kListening},
                           Side{true, 1, ModemModule::kRedialling, SerialModule::kConnecting}}) {
    BareModem far(simulator.Path(side.bareLine));
    ASSERT_GE(far.fd, 0);
    // A reference to the fixture's own pointer, so TearDown still destroys the module if an
    // assertion ends the test early.
    ModemModule*& module = side.calling ? caller : answerer;
    module = ModemModule::Create(kRecord, 32, 32);
    ASSERT_NE(module, nullptr);
    // The simulator's count carries over from the first pass to the second, so calls are measured
    // from here: one more for the first call, two more after the drop.
    const int calls = simulator.Connections();
    if (side.calling) {
      // ATS0=1 makes the modem answer on the first ring. The setting outlasts the drop, so the
      // module's second call is answered with no further command.
      ASSERT_TRUE(far.Say("ATS0=1\r"));
      ASSERT_EQ(module->Connect("0:5550002"), 0);
    } else {
      ASSERT_EQ(module->Listen("1"), 0);
      ASSERT_TRUE(far.Say("ATD5550002\r"));
    }
    // An answering module is in state 5 once its answer is accepted, before
    // the far modem has the call: the drop must find the call up, or it ends
    // a call still ringing and the simulator never counts the first one.
    ASSERT_TRUE(waitFor(
        [&] { return module->State() == ModemModule::kConnected && simulator.Connections() == calls + 1; }, 10000))
        << side.calling << ": state " << module->State() << ", calls " << simulator.Connections() - calls;
    // The call is up but the serial link is still listening or connecting, which shows that the
    // drop below falls within the handshake.
    EXPECT_EQ(module->Serial()->State(), side.link);
    // Capture starts before the drop so that the message about it cannot be missed.
    capturePrints(PRINT_CONNECTION);
    simulator.Drop();
    std::set<int> states;
    EXPECT_TRUE(waitFor(
        [&] {
          states.insert(module->State());
          // Keeps the bare modem's output from piling up unread while the module recovers.
          far.Drain();
          return states.count(side.state) > 0;
        },
        10000))
        << side.calling << ": the module stayed in state " << module->State();
    PRINT_reset();
    EXPECT_TRUE(printedLine("the call dropped during the serial handshake")) << capturedPrints();
    if (!side.calling) {
      // A bare modem does not redial by itself, so when the module is the answering side the
      // second call has to be placed by hand.
      ASSERT_TRUE(far.Say("ATD5550002\r"));
    }
    std::string heard;
    EXPECT_TRUE(waitFor(
        [&] {
          // Kept rather than thrown away, because the failure message shows what the far modem
          // said.
          heard += far.Drain();
          return module->State() == ModemModule::kConnected && simulator.Connections() == calls + 2;
        },
        10000))
        << side.calling << ": no second call; the far modem said: " << heard << "; the module is in state "
        << module->State() << ", its link in " << module->Serial()->State() << ", calls " << simulator.Connections() - calls;
    // The second call starts from the same link state as the first, not from wherever the broken
    // handshake stood.
    EXPECT_EQ(module->Serial()->State(), side.link) << "the handshake starts again";
    module->Destroy();
    module = nullptr;
    simulator.Drop();
    ASSERT_TRUE(far.Say("ATZ\r")) << "the bare modem's settings go";
  }
}

TEST_F(ModemModuleTest, RefusedCallsFail) {
  struct Case {
    const char* name;
    const char* address;
    bool silentModem;
  };
  const Case cases[] = {
      {"the modem does not answer", "0:5550002", true},
      {"the modem refuses the dial", "0:", false},
      {"the number holds a command", "0:555;H", false},
  };
  for (const Case& test : cases) {
    // Set on each pass, so the silence of the first case is lifted for the two after it.
    simulator.SetSilent(0, test.silentModem);
    caller = ModemModule::Create(kRecord, 8, 8);
    ASSERT_TRUE(caller);
    // These addresses are well formed, so Connect accepts them and returns 0. The refusal comes
    // later, as the failed state.
    ASSERT_EQ(caller->Connect(test.address), 0) << test.name;
    EXPECT_TRUE(waitFor([&] { return caller->State() == ModemModule::kFailed; }, 5000)) << test.name;
    EXPECT_EQ(caller->Status(), kStatusIdle) << test.name;
    caller->Destroy();
    caller = nullptr;
  }
}

TEST_F(ModemModuleTest, BusyNumberIsDialledAgain) {
  caller = ModemModule::Create(kRecord, 8, 8);
  ASSERT_TRUE(caller);
  ASSERT_EQ(caller->Connect("0:5550001"), 0);  // its own number: busy
  // A fixed sleep, since the point is that nothing changes: after 1.5 seconds a busy number still
  // leaves the module dialling, where a refusal would have made it fail.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_EQ(caller->State(), ModemModule::kDialling);
  EXPECT_EQ(caller->Status(), kStatusOpening);
  EXPECT_EQ(simulator.Connections(), 0);
  // Giving up is the caller's decision, and it takes the module straight back to idle.
  caller->Unconnect();
  EXPECT_EQ(caller->State(), ModemModule::kIdle);
}

TEST_F(ModemModuleTest, ResolveListsAndFindsLines) {
  Create();
  char out[64];
  ASSERT_EQ(caller->Resolve("localhost", out, sizeof out, ';'), 1);
  // The list ends in two zero bytes, one written here and one added by the literal. sizeof counts
  // both, so memcmp checks the ending as well.
  const char expected[] = "Sim Modem A;Sim Modem B\0";
  EXPECT_EQ(std::memcmp(out, expected, sizeof expected), 0);
  ASSERT_EQ(caller->Resolve("SIM MODEM B", out, sizeof out, ';'), 1);
  // A name resolves to its line number as text, again closed by two zero bytes, so three bytes are
  // compared.
  EXPECT_EQ(std::memcmp(out, "1\0", 3), 0);
  // The list needs 25 bytes, but a size of 63 is refused where 64 was accepted. The output is then
  // "*", the same text an unknown name gives below.
  EXPECT_EQ(caller->Resolve("localhost", out, 63, ';'), kSootwireRefused);
  EXPECT_STREQ(out, "*");
  EXPECT_EQ(caller->Resolve("", out, sizeof out, ';'), kSootwireFailed);
  EXPECT_EQ(caller->Resolve("Other Modem", out, sizeof out, ';'), 0);
  EXPECT_STREQ(out, "*");
}

TEST_F(ModemModuleTest, WithoutModemsThereIsNoModule) {
  host::ModemSettings none;
  // Replaces the two modems that SetUp configured.
  host::ModemConfigure(&none);
  EXPECT_EQ(ModemModule::Create(kRecord, 8, 8), nullptr);
}

TEST(ModemStatus, FollowsTheStateAndTheSerialModule) {
  struct Case {
    int state;
    int serialState;
    int status;
  };
  // Rows are module state, serial state, expected status. State 5 is the connected one, and there
  // the serial link decides: serial state 2 gives status 2 and serial state 4 gives 3. The other
  // rows keep the serial state at 1, so they show what the module's own state yields.
  const Case cases[] = {
      {2, 1, 1}, {3, 1, 2}, {4, 1, 2}, {6, 1, 3}, {7, 1, 3}, {8, 1, 1}, {9, 1, 4}, {0, 1, 4}, {1, 1, 4},
      {5, 1, 1}, {5, 2, 2}, {5, 3, 2}, {5, 4, 3}, {5, 5, 3}, {5, 6, 4}, {5, 7, 1}, {5, 8, 4}, {5, 9, 4},
  };
  for (const Case& test : cases)
    EXPECT_EQ(ModemStatusFor(test.state, test.serialState), test.status)
        << "state " << test.state << ", serial state " << test.serialState;
}

TEST_F(ModemModuleTest, GmUtilRacesTheModemAndItWins) {
  GmUtil* listening = GmUtilCreate();
  GmUtil* connecting = GmUtilCreate();
  // The listening side starts first, so that a line is waiting when the other one dials.
  ASSERT_EQ(GmUtilStart(listening, kGmUtilModem | kGmUtilListen, "1"), 0);
  ASSERT_EQ(GmUtilStart(connecting, kGmUtilModem | kGmUtilConnect, "0:5550002"), 0);
  CommModule* won[2] = {};
  EXPECT_TRUE(waitFor(
      [&] {
        // A side is no longer polled once it has handed over its module, so a later poll cannot
        // overwrite the result while the other side is still connecting.
        if (!won[0]) won[0] = GmUtilPoll(listening);
        if (!won[1]) won[1] = GmUtilPoll(connecting);
        return won[0] && won[1];
      },
      15000));
  for (CommModule* module : won) {
    ASSERT_TRUE(module);
    EXPECT_EQ(std::string(module->tag), "TAPI");
  }
  GmUtilDestroy(listening);
  GmUtilDestroy(connecting);
}

}  // namespace
}  // namespace sootwire
