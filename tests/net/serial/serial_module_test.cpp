/*
 * Runs SerialModule over pseudo-terminals and simulated modem lines, and checks that records
 * arrive once and in order, that pauses and silence are handled, and that calls answer as
 * expected. Two modules usually face each other, one listening and one connecting; where exact
 * frames matter, ScriptedPeer takes the far end and writes them itself. The port names COM1 to
 * COM4 get their meaning from host::SerialConfigure, so that call comes before a module opens a
 * port. Links change state in their own time, so the tests poll through WaitFor instead of
 * expecting results at once.
 */
#include "net/serial/serial_module.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "host/net/socket.h"
#include "host/serial/serial_line.h"
#include "modem_sim.h"
#include "serial_test_support.h"

namespace sootwire {
namespace {

using testing::PtyPair;
using testing::WaitFor;

// Also the size of the receive buffers below, so a module created here must not use larger slots.
constexpr int kRecord = 254;

// Added to the real tick count, so a test can let a long time pass at once. It is atomic so that a
// clock read on another thread is no data race.
std::atomic<uint32_t> clockOffset{0};
uint32_t shiftedClock() { return host::netTickCount() + clockOffset.load(); }

class SerialModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The entries stand for COM1, COM2 and COM3 in order. The third path cannot be opened, and
    // nothing is set for COM4, which gives the tests two different kinds of missing port.
    host::SerialSettings settings{};
    std::strcpy(settings.paths[0], first.path.c_str());
    std::strcpy(settings.paths[1], second.path.c_str());
    std::strcpy(settings.paths[2], "/nonexistent/serial-line");
    host::SerialConfigure(&settings);
  }
  void TearDown() override {
    // A test that destroys a module itself must set the pointer to null, or it would be destroyed
    // a second time here. Modules go first, while the line settings and the clock they were
    // created under still stand.
    for (SerialModule* module : {a, b})
      if (module) module->Destroy();
    host::SerialConfigure(nullptr);
    SootwireSetClock(nullptr);
  }
  // a listens on COM1, b connects through the other end of the same line.
  void ConnectPair(int size = kRecord, int slots = 32) {
    a = SerialModule::Create(size, slots, slots);
    b = SerialModule::Create(size, slots, slots);
    ASSERT_TRUE(a && b);
    // The listener opens first, so that it is there when the connection request comes.
    ASSERT_EQ(a->Listen("COM1"), 0);
    ASSERT_EQ(b->Connect(first.NearName().c_str()), 0);
    ASSERT_TRUE(WaitFor([&] { return a->State() == SerialModule::kConnected && b->State() == SerialModule::kConnected; },
                        5000));
  }
  static std::string Take(SerialModule* module, int timeoutMs = 5000) {
    char buffer[kRecord];
    // Recv answers a negative value while nothing is there, and 0 or more is a length. The text
    // "(nothing)" therefore keeps a timeout apart from an empty record.
    int length = -1;
    WaitFor([&] { return (length = module->Recv(buffer, sizeof buffer, nullptr)) >= 0; }, timeoutMs);
    return length < 0 ? std::string("(nothing)") : std::string(buffer, static_cast<size_t>(length));
  }
  static void SendAll(SerialModule* module, const std::vector<std::string>& records, size_t* next) {
    while (*next < records.size() &&
           module->Send(records[*next].data(), static_cast<int>(records[*next].size()), 0) > 0)
      ++*next;
  }

  PtyPair first;
  PtyPair second;
  SerialModule* a = nullptr;
  SerialModule* b = nullptr;
};

std::vector<std::string> randomRecords(uint32_t seed, int count, int longest) {
  std::mt19937 random(seed);
  std::vector<std::string> records;
  for (int i = 0; i < count; ++i) {
    // Lengths run from 1 to longest. Zero is left out because Send with length 0 only asks about
    // the ring and queues nothing.
    std::string record(1 + random() % static_cast<uint32_t>(longest), '\0');
    // Bytes take any value, so payloads can hold the letters and line ends that also mark frames.
    for (char& c : record) c = static_cast<char>(random());
    records.push_back(record);
  }
  return records;
}

// Sends both ways at once and checks every record arrives once and in order.
void exchange(SerialModule* left, SerialModule* right, int count, uint32_t seed, int longest, int timeoutMs) {
  // The fixed seeds make a failing run repeatable, and seed + 1 gives the two directions different
  // records. The longest record must fit in the buffer of kRecord bytes.
  const std::vector<std::string> toRight = randomRecords(seed, count, longest);
  const std::vector<std::string> toLeft = randomRecords(seed + 1, count, longest);
  // These counters live outside the lambda because WaitFor calls it repeatedly, and each pass goes
  // on where the last one stopped.
  size_t sentRight = 0, sentLeft = 0, gotRight = 0, gotLeft = 0;
  char buffer[kRecord];
  bool done = WaitFor(
      [&] {
        // Send answers 0 when the ring is full. The loop then leaves the record unsent, and the
        // same record is tried again on the next pass, after the receiving side has been drained.
        while (sentRight < toRight.size() &&
               left->Send(toRight[sentRight].data(), static_cast<int>(toRight[sentRight].size()), 0) > 0)
          ++sentRight;
        while (sentLeft < toLeft.size() &&
               right->Send(toLeft[sentLeft].data(), static_cast<int>(toLeft[sentLeft].size()), 0) > 0)
          ++sentLeft;
        int length;
        while ((length = right->Recv(buffer, sizeof buffer, nullptr)) >= 0) {
          EXPECT_LT(gotRight, toRight.size());
          // A surplus record fails the EXPECT above but must not index past the list. It still
          // raises the counter, which then can no longer equal the size, so the wait runs out as
          // well.
          if (gotRight < toRight.size()) {
            EXPECT_EQ(std::string(buffer, static_cast<size_t>(length)), toRight[gotRight]);
          }
          ++gotRight;
        }
        while ((length = left->Recv(buffer, sizeof buffer, nullptr)) >= 0) {
          EXPECT_LT(gotLeft, toLeft.size());
          if (gotLeft < toLeft.size()) {
            EXPECT_EQ(std::string(buffer, static_cast<size_t>(length)), toLeft[gotLeft]);
          }
          ++gotLeft;
        }
        return gotRight == toRight.size() && gotLeft == toLeft.size();
      },
      timeoutMs);
  EXPECT_TRUE(done) << "arrived " << gotRight << " and " << gotLeft << " of " << count;
}

TEST_F(SerialModuleTest, RecordsArriveOnceAndInOrderBothWays) {
  ConnectPair();
  exchange(a, b, 200, 11, kRecord, 20000);
}

TEST_F(SerialModuleTest, PortOptionsReachTheLine) {
  struct Case {
    const char* name;
    speed_t speed;
    bool hardwareFlow;
  };
  // termios has one flag, CRTSCTS, for both signals, so turning on either RTS or CTS is enough to
  // set it.
  const Case cases[] = {
      {"COM2:+RTS,-CTS,57600", B57600, true},
      {"COM2:-RTS,-CTS,9600", B9600, false},
      {"COM2:+CTS,115200", B115200, true},
  };
  for (const Case& test : cases) {
    a = SerialModule::Create(kRecord, 4, 4);
    // Nobody answers on COM2; Connect still gives 0 once the port is open, which is all this test
    // needs.
    ASSERT_EQ(a->Connect(test.name), 0) << test.name;
    termios settings{};
    ASSERT_EQ(tcgetattr(a->Descriptor(), &settings), 0);
    EXPECT_EQ(cfgetospeed(&settings), test.speed) << test.name;
    EXPECT_EQ((settings.c_cflag & CRTSCTS) != 0, test.hardwareFlow) << test.name;
    // Comparing both masks at once demands eight data bits and a single stop bit.
    EXPECT_EQ(settings.c_cflag & (CSIZE | CSTOPB), static_cast<tcflag_t>(CS8)) << test.name;
    EXPECT_EQ(settings.c_lflag & (ICANON | ECHO), 0u) << test.name;
    a->Destroy();
    a = nullptr;
  }
}

TEST_F(SerialModuleTest, PortsThatCannotOpenAnswerMinusFour) {
  a = SerialModule::Create(kRecord, 4, 4);
  // "COM1:" has 5 characters, so with this filler the name is kSerialPortNameBytes - 1 long, which
  // leaves one byte for the terminating zero. For 32 bytes that is 26 commas and 31 characters.
  // Commas make empty options, so only the length decides the answer.
  const std::string field(kSerialPortNameBytes - 6, ',');
  struct Case {
    std::string name;
    int answer;
  };
  const Case cases[] = {
      {"COM3", kSootwireNoSocket},                // mapped to a path that does not exist
      {"COM4", kSootwireNoSocket},                // not mapped
      {"COM2:+XYZ", kSootwireNoSocket},           // an option the line does not know
      {"COM2:12345", kSootwireNoSocket},          // a speed termios lacks
      {"TAPIx:", kSootwireNoSocket},              // no device handle
      {"COM1:" + field + ",", kSootwireNoSocket}, // 32 characters: longer than the field
      {"COM1:" + field, 0},                       // 31 characters fit
  };
  for (const Case& test : cases) {
    EXPECT_EQ(a->Listen(test.name.c_str()), test.answer) << test.name;
    // Runs after failures too, so that each case begins from a closed module.
    a->Unlisten();
  }
}

TEST_F(SerialModuleTest, SendAnswersByStateAndSize) {
  a = SerialModule::Create(100, 4, 4);
  const char record[101] = {};
  // Before any link exists the state decides, even though the size would fit.
  EXPECT_EQ(a->Send(record, 10, 0), kSootwireWrongState);
  b = SerialModule::Create(100, 4, 4);
  ASSERT_EQ(a->Listen("COM1"), 0);
  ASSERT_EQ(b->Connect(first.NearName().c_str()), 0);
  ASSERT_TRUE(WaitFor([&] { return a->State() == SerialModule::kConnected; }, 5000));
  EXPECT_EQ(a->Send(record, 101, 0), kSootwireRefused);
  EXPECT_EQ(a->Send(record, 100, 0) >= 1, true);
  // Paused, records wait: a ring of 4 slots holds 3.
  ASSERT_EQ(a->OpenPort(nullptr), 0);
  EXPECT_EQ(a->State(), SerialModule::kOpened);
  while (a->Send(record, 1, 0) > 0) {
  }
  EXPECT_EQ(a->Send(record, 1, 0), 0);
  // A length of 0 asks which place the next record would take; a full ring has none, so the answer
  // is 0.
  EXPECT_EQ(a->Send(record, 0, 0), 0);
}

TEST_F(SerialModuleTest, ResolveAnswers) {
  a = SerialModule::Create(kRecord, 4, 4);
  char out[64];
  // 64 bytes is the least size accepted: 63 is refused, although the answer would be far shorter,
  // and out then holds "*".
  EXPECT_EQ(a->Resolve("COM1", out, 63, ','), kSootwireRefused);
  EXPECT_STREQ(out, "*");
  EXPECT_EQ(a->Resolve("", out, sizeof out, ','), kSootwireFailed);
  // A port named directly is copied without being opened, so COM3 succeeds here although its path
  // does not exist.
  ASSERT_EQ(a->Resolve("COM3:9600", out, sizeof out, ','), 1);
  // The result ends in two zero bytes. Comparing 9 + 2 = 11 bytes with an explicit length checks
  // both, where a C string comparison would stop at the first.
  EXPECT_EQ(std::string(out, 11), std::string("COM3:9600\0\0", 11));
  // COM1 and COM2 open; COM3's path does not exist and COM4 is not set.
  ASSERT_EQ(a->Resolve("localhost", out, sizeof out, ';'), 1);
  EXPECT_EQ(std::string(out, 11), std::string("COM1;COM2\0\0", 11));
}

// The test speaks for the far end of COM1 with frames of its own.
class ScriptedPeer {
 public:
  // The descriptor is borrowed from the PtyPair and is not closed here.
  explicit ScriptedPeer(int descriptor) : descriptor(descriptor), reader(kRecord) {}
  void Write(uint32_t sequence, uint32_t acknowledgement, const std::string& payload, int damage = -1) {
    uint8_t bytes[kRecord + kSerialFrameOverhead];
    int length = WriteSerialFrame(bytes, sizeof bytes, sequence, acknowledgement,
                                  reinterpret_cast<const uint8_t*>(payload.data()), static_cast<int>(payload.size()));
    // damage is an offset into the finished frame, so the checksum was computed before the bit
    // flips and no longer matches. A negative value leaves the frame whole.
    if (damage >= 0) bytes[damage] ^= 0x10;
    ASSERT_EQ(::write(descriptor, bytes, static_cast<size_t>(length)), length);
  }
  // The next frame the module sends with the sequence word, skipping others.
  bool Await(uint32_t sequence, SerialFrame* frame, int timeoutMs = 3000) {
    return WaitFor(
        [&] {
          pollfd wait{descriptor, POLLIN, 0};
          // A poll timeout of 0 means read is called only when something is ready, so a pass does
          // not block and WaitFor keeps control of the time limit.
          while (::poll(&wait, 1, 0) > 0) {
            int got = static_cast<int>(::read(descriptor, reader.Space(), static_cast<size_t>(reader.Room())));
            if (got <= 0) break;
            reader.Added(got);
          }
          // Frames passed over are consumed for good, so a test must await frames in the order in
          // which the module sends them.
          while (reader.Next(frame))
            if (frame->sequence == sequence) return true;
          return false;
        },
        timeoutMs);
  }

 private:
  int descriptor;
  SerialFrameReader reader;
};

TEST_F(SerialModuleTest, DamagedFrameComesBackThroughAResendRequest) {
  a = SerialModule::Create(kRecord, 8, 8);
  ASSERT_EQ(a->Listen("COM1"), 0);
  ScriptedPeer peer(first.master);
  SerialFrame frame;
  peer.Write(kSerialRequest, 0x1234, "");
  ASSERT_TRUE(peer.Await(kSerialAccept, &frame));
  EXPECT_EQ(frame.acknowledgement, 0x1234u);
  EXPECT_EQ(a->State(), SerialModule::kConnected);
  // Offset 14 is the 'r' of "first", since the payload starts at 12.
  peer.Write(101, 100, "first", 14);  // a payload byte: the checksum fails
  peer.Write(102, 100, "second");
  ASSERT_TRUE(peer.Await(kSerialResend, &frame));
  EXPECT_EQ(frame.acknowledgement, 101u);
  // "second" arrived intact, but it may not be handed out before 101, so there is nothing to read
  // yet.
  EXPECT_EQ(a->Peek(nullptr, 0, nullptr), kSootwireOther);
  peer.Write(101, 100, "first");
  peer.Write(102, 100, "second");
  EXPECT_EQ(Take(a), "first");
  EXPECT_EQ(Take(a), "second");
  EXPECT_GE(a->DroppedFrames(), 1);
}

TEST_F(SerialModuleTest, RecordsDroppedOnAFullRingAreAskedForOnceThereIsRoom) {
  a = SerialModule::Create(kRecord, 3, 8);  // room for two records
  ASSERT_EQ(a->Listen("COM1"), 0);
  ScriptedPeer peer(first.master);
  SerialFrame frame;
  peer.Write(kSerialRequest, 55, "");
  ASSERT_TRUE(peer.Await(kSerialAccept, &frame));
  const std::vector<std::string> records = {"r1", "r2", "r3", "r4"};
  // One write, so the module reads all four together and must drop two.
  std::vector<uint8_t> bytes(4 * (kSerialFrameOverhead + 2));
  int at = 0;
  for (int i = 0; i < 4; ++i)
    at += WriteSerialFrame(bytes.data() + at, static_cast<int>(bytes.size()) - at, 101 + i, 100,
                           reinterpret_cast<const uint8_t*>(records[i].data()), 2);
  ASSERT_EQ(::write(first.master, bytes.data(), static_cast<size_t>(at)), at);
  EXPECT_EQ(Take(a), "r1");
  // The scripted sender sends nothing more: only the module's own request
  // can bring the dropped records back.
  ASSERT_TRUE(peer.Await(kSerialResend, &frame));
  // 101 and 102 filled the ring, so 103 is the first record missing.
  EXPECT_EQ(frame.acknowledgement, 103u);
  EXPECT_EQ(Take(a), "r2");
  peer.Write(103, 100, "r3");
  peer.Write(104, 100, "r4");
  EXPECT_EQ(Take(a), "r3");
  EXPECT_EQ(Take(a), "r4");
}

TEST_F(SerialModuleTest, WordsOutsideTheRecordsInFlightTouchNoRing) {
  a = SerialModule::Create(kRecord, 8, 8);
  ASSERT_EQ(a->Listen("COM1"), 0);
  ScriptedPeer peer(first.master);
  SerialFrame frame;
  peer.Write(kSerialRequest, 77, "");
  ASSERT_TRUE(peer.Await(kSerialAccept, &frame));
  ASSERT_EQ(a->Send("one", 3, 0), 1);
  ASSERT_EQ(a->Send("two", 3, 0), 2);
  // Waiting for 102 makes sure both records are on the line before the stray words arrive.
  ASSERT_TRUE(peer.Await(102, &frame));
  // An acknowledgement and a resend request past the last record sent, and a
  // record far ahead of the receive window.
  peer.Write(kSerialFirstSequence + 50, 5000, "");
  peer.Write(kSerialResend, 9000, "");
  peer.Write(100000, 100, "ahead");
  ASSERT_TRUE(peer.Await(kSerialResend, &frame));
  // No record has been accepted so far, so the module still asks for the first one.
  EXPECT_EQ(frame.acknowledgement, 101u);
  // The answer is the place the next record would take: two waiting records give 3, one gives 2,
  // and an empty ring gives 1.
  EXPECT_EQ(a->Send(nullptr, 0, 0), 3);  // both records still wait
  peer.Write(101, 101, "reply");         // acknowledges "one" only
  // Taken before the count is read, because the frame that brings "reply" also carries the
  // acknowledgement.
  EXPECT_EQ(Take(a), "reply");
  EXPECT_EQ(a->Send(nullptr, 0, 0), 2);
}

TEST_F(SerialModuleTest, PausedLinkSendsItsRecordsAfterResume) {
  ConnectPair();
  ASSERT_EQ(a->OpenPort(nullptr), 0);
  EXPECT_EQ(a->Descriptor(), -1);
  // Pausing gives up the descriptor but not the link: Status still says connected while State says
  // kOpened.
  EXPECT_EQ(a->Status(), kStatusConnected);
  for (const char* record : {"queued 1", "queued 2", "queued 3"}) ASSERT_GT(a->Send(record, 8, 0), 0);
  // Gives a record that slipped out in spite of the pause time to show up at b.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(b->Peek(nullptr, 0, nullptr), kSootwireOther);
  ASSERT_EQ(a->OpenPort("COM1"), 0);
  EXPECT_EQ(a->State(), SerialModule::kConnected);
  EXPECT_EQ(Take(b), "queued 1");
  EXPECT_EQ(Take(b), "queued 2");
  EXPECT_EQ(Take(b), "queued 3");
  EXPECT_TRUE(WaitFor([&] { return a->Send(nullptr, 0, 0) == 1; }, 5000));  // all acknowledged
}

TEST_F(SerialModuleTest, FortyFiveSecondsOfSilenceEndTheLink) {
  // Set before the link is made, so that its times are taken from the shifted clock from the
  // start.
  SootwireSetClock(shiftedClock);
  ConnectPair();
  // The far end stops speaking: b leaves without a word.
  ASSERT_EQ(b->OpenPort(nullptr), 0);
  // 44 seconds plus the short sleep stays under the limit of 45, and the 2 seconds added later
  // bring the total to 46, past it.
  clockOffset.fetch_add(44000);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(a->State(), SerialModule::kConnected);
  clockOffset.fetch_add(2000);
  EXPECT_TRUE(WaitFor([&] { return a->State() == SerialModule::kDisconnected; }, 3000));
  EXPECT_EQ(a->Status(), kStatusIdle);
}

TEST_F(SerialModuleTest, StopsReturnFromEveryState) {
  enum Stop { kUnconnect, kUnlisten, kDestroy };
  const int states[] = {SerialModule::kClosed,    SerialModule::kListening, SerialModule::kConnecting,
                        SerialModule::kConnected, SerialModule::kOpened,    SerialModule::kDisconnected};
  // Each of the 18 rounds builds fresh modules, brings a to the wanted state and times one way of
  // stopping it.
  for (int wanted : states) {
    for (Stop stop : {kUnconnect, kUnlisten, kDestroy}) {
      a = SerialModule::Create(kRecord, 8, 8);
      b = SerialModule::Create(kRecord, 8, 8);
      if (wanted == SerialModule::kListening) {
        ASSERT_EQ(a->Listen("COM1"), 0);
      }
      if (wanted == SerialModule::kConnecting) {
        ASSERT_EQ(a->Connect("COM1"), 0);
      }
      // Relies on the state values: kOpened and kDisconnected must not be below kConnected, since
      // both are reached from a connected pair in the steps that follow. The ASSERT on the state
      // before the stop catches a change in that order.
      if (wanted >= SerialModule::kConnected) {
        ASSERT_EQ(a->Listen("COM1"), 0);
        ASSERT_EQ(b->Connect(first.NearName().c_str()), 0);
        ASSERT_TRUE(WaitFor(
            [&] { return a->State() == SerialModule::kConnected && b->State() == SerialModule::kConnected; }, 5000));
      }
      if (wanted == SerialModule::kOpened) {
        ASSERT_EQ(a->OpenPort(nullptr), 0);
      }
      if (wanted == SerialModule::kDisconnected) {
        b->Unconnect();
        ASSERT_TRUE(WaitFor([&] { return a->State() == SerialModule::kDisconnected; }, 5000));
      }
      ASSERT_EQ(a->State(), wanted);
      auto begin = std::chrono::steady_clock::now();
      if (stop == kUnconnect) a->Unconnect();
      if (stop == kUnlisten) a->Unlisten();
      if (stop == kDestroy) a->Destroy();
      auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin);
      EXPECT_LT(took.count(), 3000) << "state " << wanted << ", stop " << stop;
      // Unconnect and Unlisten leave a closed module that can be examined and still has to be
      // destroyed. After Destroy the object must not be touched.
      if (stop != kDestroy) {
        EXPECT_EQ(a->State(), SerialModule::kClosed);
        EXPECT_EQ(a->Descriptor(), -1);
        a->Destroy();
      }
      // Null again, so that TearDown skips modules already gone; if an ASSERT leaves in the middle
      // of a round, the pointers are still set and TearDown destroys them.
      a = nullptr;
      b->Destroy();
      b = nullptr;
    }
  }
}

// Two simulator lines in a call; COM1 and COM2 name them.
class SerialThroughSimulator : public ::testing::TestWithParam<double> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(simulator.Start(modemsim::Options{}));
    host::SerialSettings settings{};
    std::strcpy(settings.paths[0], simulator.Path(0).c_str());
    std::strcpy(settings.paths[1], simulator.Path(1).c_str());
    host::SerialConfigure(&settings);
    // The call is set up by hand on plain descriptors, because the modules speak frames and not
    // modem commands.
    int answering = host::SerialOpen(settings.paths[1]);
    int calling = host::SerialOpen(settings.paths[0]);
    ASSERT_GE(answering, 0);
    ASSERT_GE(calling, 0);
    ASSERT_TRUE(host::SerialSetRaw(answering, nullptr) && host::SerialSetRaw(calling, nullptr));
    // S0=1 makes this modem answer at the first ring, so it has to be set before the other one
    // dials.
    ASSERT_EQ(host::SerialWrite(answering, "ATS0=1\r", 7), 7);
    ASSERT_EQ(host::SerialWrite(calling, "ATD5550002\r", 11), 11);
    ASSERT_TRUE(WaitFor([&] { return simulator.Connections() == 1; }, 5000));
    // The modules open the same paths afterwards, and the call has to outlast this close.
    host::SerialClose(answering);
    host::SerialClose(calling);
    // Errors begin only after the call is up, so they cannot garble the dialling commands.
    simulator.SetErrorRates(GetParam(), GetParam(), 99);
  }
  void TearDown() override {
    // googletest runs TearDown even when an ASSERT ended SetUp early, so the pointers may still be
    // null. The modules go before the simulator whose lines they hold open.
    for (SerialModule* module : {a, b})
      if (module) module->Destroy();
    simulator.Stop();
    host::SerialConfigure(nullptr);
  }
  modemsim::Simulator simulator;
  SerialModule* a = nullptr;
  SerialModule* b = nullptr;
};

TEST_P(SerialThroughSimulator, RecordsArriveOnceAndInOrder) {
  a = SerialModule::Create(kRecord, 32, 32);
  b = SerialModule::Create(kRecord, 32, 32);
  ASSERT_EQ(a->Listen("COM2"), 0);
  ASSERT_EQ(b->Connect("COM1"), 0);
  // The wait is longer than on a plain line, since frames of the handshake may be damaged and have
  // to be sent again.
  ASSERT_TRUE(WaitFor([&] { return a->State() == SerialModule::kConnected && b->State() == SerialModule::kConnected; },
                      15000));
  exchange(a, b, 150, 5, 120, 60000);
}

// The rate 0.0 is the baseline: a failure at the other rates alone points to the recovery of
// damaged frames.
INSTANTIATE_TEST_SUITE_P(Rates, SerialThroughSimulator, ::testing::Values(0.0, 0.01, 0.05));

}  // namespace
}  // namespace sootwire
