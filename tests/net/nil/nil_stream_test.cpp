// Streams: the node ring and its release from the tail, readers and their
// address filter, the writer, the four buffers, and the session's opening and
// closing of streams.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "debug_breaks.h"
#include "net/nil/nil_alloc.h"
#include "net/nil/session.h"
#include "net/nil/stream.h"
#include "captured_prints.h"
#include "nil_test_session.h"

namespace {

// Notify clears pending, so after a resend the owner no longer offers the message. The message
// lives inside the object, so a Sender has to outlast the time a stream holds it as blocked.
struct Sender final : NILXBlockedOwner {
  void Notify() override {
    ++notified;
    pending = nullptr;
  }
  NILXPendingMessage message{};
  int notified = 0;
};

// Blocks and bytes are compared as one value, so a test that frees the right number of blocks but
// the wrong number of bytes still fails.
struct Counted {
  int32_t count, bytes;
  bool operator==(const Counted&) const = default;
};
// Gives the counters as they stand and resets nothing. A test takes one reading before it makes
// its stream and one after deleting it, so allocations already held elsewhere cancel out.
Counted live() { return {NILAllocCount.load(), NILAllocBytes.load()}; }

// These stand at file scope because streams and readers are given pointers to them.
NILAddress hostUser("Host", 0), user2("Second", 2), user3("Third", 3);
// All 36 characters differ, so a piece copied from the wrong offset cannot pass as the right one.
// The longest message taken from here is 25 bytes.
const char kBytes[] = "0123456789abcdefghijklmnopqrstuvwxyz";

// Passes length both as the piece and as the total, so the message is whole in one call. With the
// default null owner, a full queue just returns its code and nobody waits for room.
int32_t send(NILXStream* stream, NILAddress* to = NILAll(), int32_t length = 4, NILXBlockedOwner* owner = nullptr) {
  return stream->Send(&hostUser, to, 1, kBytes, length, length, owner);
}

// Takes one message and leaves the ones queued behind it: Read answers false with the last piece,
// which ends the loop. HasMessage is asked before each Read, so an idle reader gives an empty
// string instead of a stale length.
std::string readWhole(NILXStreamReader* reader) {
  std::string text;
  char chunk[64];
  int32_t length = 0;
  bool more = true;
  while (more && reader->HasMessage()) {
    more = reader->Read(chunk, sizeof(chunk), &length);
    text.append(chunk, static_cast<size_t>(length));
  }
  return text;
}

}  // namespace

// With one reader, four nodes fill the queue and the fifth message stays with its owner. One Next
// frees the tail and the stream sends the waiting message itself, so Queued goes 4 - 1 + 1 = 4.
// Three more steps pass the old messages and reach the resent one.
TEST(NilStream, AFullQueueBlocksTheSenderUntilTheTailMoves) {
  auto* stream = new NILXStream(1, 0, NILXStreamBufferPassThrough::Shared(), 4, 2);
  NILXStreamReader* reader = stream->CreateReader(NILAll());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(send(stream), 0);
  Sender sender;
  // Type 7 differs from the type 1 that send() passes, so finding 7 at the end shows that the
  // resend took the owner's message and not the arguments of the refused call.
  sender.message = {&hostUser, NILAll(), 7, kBytes, 3};
  sender.pending = &sender.message;
  EXPECT_EQ(send(stream, NILAll(), 3, &sender), kSendQueueFull);
  EXPECT_EQ(stream->Blocked(), &sender);
  EXPECT_EQ(stream->Queued(), 4);
  reader->Next();
  EXPECT_EQ(sender.notified, 1) << "resent once the tail moved";
  EXPECT_EQ(stream->Blocked(), nullptr);
  EXPECT_EQ(stream->Queued(), 4);
  for (int i = 0; i < 3; ++i) reader->Next();
  ASSERT_TRUE(reader->HasMessage());
  EXPECT_EQ(reader->Current().type, 7);
  delete stream;
}

// Both orders are run, because a node's release must depend on how many readers passed it and not
// on which of them was created first.
TEST(NilStream, ANodeIsReleasedOnlyWhenEveryReaderPassedIt) {
  for (int firstReader : {0, 1}) {
    auto* stream = new NILXStream(1, 0, NILXStreamBufferPassThrough::Shared(), 4, 2);
    NILXStreamReader* readers[2] = {stream->CreateReader(NILAll()), stream->CreateReader(NILAll())};
    ASSERT_EQ(send(stream), 0);
    readers[firstReader]->Next();
    EXPECT_EQ(stream->Queued(), 1) << "first reader " << firstReader;
    // Picks the other reader: 1 - 0 = 1 and 1 - 1 = 0.
    readers[1 - firstReader]->Next();
    EXPECT_EQ(stream->Queued(), 0) << "first reader " << firstReader;
    delete stream;
  }
}

// The late reader must not be counted for the three nodes already queued. If it were, they would
// wait for a reader that never sees them, and the queue would not drain when the early one passes.
TEST(NilStream, AReaderMadeLaterNeverSeesOlderMessages) {
  auto* stream = new NILXStream(1, 0, NILXStreamBufferPassThrough::Shared(), 4, 2);
  NILXStreamReader* early = stream->CreateReader(NILAll());
  for (int i = 0; i < 3; ++i) send(stream);
  NILXStreamReader* late = stream->CreateReader(NILAll());
  EXPECT_FALSE(late->HasMessage());
  for (int i = 0; i < 3; ++i) early->Next();
  EXPECT_EQ(stream->Queued(), 0) << "released without the later reader";
  stream->Send(&hostUser, NILAll(), 9, kBytes, 1, 1, nullptr);
  ASSERT_TRUE(late->HasMessage());
  EXPECT_EQ(late->Current().type, 9);
  delete stream;
}

TEST(NilStream, ReadersSeeOnlyMessagesForTheirAddress) {
  auto* stream = new NILXStream(1, 0, NILXStreamBufferPassThrough::Shared(), 4, 3);
  NILXStreamReader* second = stream->CreateReader(&user2);
  NILXStreamReader* third = stream->CreateReader(&user3);
  NILXStreamReader* all = stream->CreateReader(NILAll());
  ASSERT_EQ(send(stream, &user2), 0);
  EXPECT_TRUE(second->HasMessage());
  EXPECT_TRUE(all->HasMessage());
  EXPECT_FALSE(third->HasMessage()) << "skipped";
  // Read before the other two readers move on, so the count of 1 can come only from the reader
  // that skipped the message.
  EXPECT_EQ(stream->NodeAt(stream->Tail()).consumed, 1) << "and counted as consumed by user 3's reader";
  // These two steps and the skip make three, the number of readers on the stream, and that
  // releases the node.
  second->Next();
  all->Next();
  EXPECT_EQ(stream->Queued(), 0);
  delete stream;
}

// The queue has room for ten messages but the buffer has eight blocks, so the ninth send fails for
// want of a block (kStoreNoRoom) and not with kSendQueueFull. Passing one message gives its block
// back.
TEST(NilStream, AFixedBufferOfEightBlocksRefusesTheNinthMessage) {
  auto* stream = new NILXStream(1, 0, new NILXStreamBufferFixedSize(8, 16), 10, 1);
  NILXStreamReader* reader = stream->CreateReader(NILAll());
  for (int i = 0; i < 8; ++i) EXPECT_EQ(send(stream), 0);
  EXPECT_EQ(send(stream), kStoreNoRoom);
  reader->Next();
  EXPECT_EQ(send(stream), 0) << "a released block is reused";
  delete stream;
}

// 25 bytes asked for in tens come as 10, 10 and 5. The read that empties the message also passes
// it, so no Next is called here; an extra Next would step over a following message.
TEST(NilStream, ReadGivesAMessageInPiecesOfTheSizeAsked) {
  auto* stream = new NILXStream(1, 0, NILXStreamBufferPassThrough::Shared(), 4, 1);
  NILXStreamReader* reader = stream->CreateReader(NILAll());
  ASSERT_EQ(send(stream, NILAll(), 25), 0);
  char out[10];
  int32_t length = 0;
  struct Step {
    bool more;
    int32_t length;
  };
  std::string text;
  for (Step step : {Step{true, 10}, Step{true, 10}, Step{false, 5}}) {
    EXPECT_EQ(reader->Read(out, 10, &length), step.more);
    EXPECT_EQ(length, step.length);
    text.append(out, static_cast<size_t>(length));
  }
  EXPECT_EQ(text, std::string(kBytes, 25));
  EXPECT_EQ(stream->Queued(), 0) << "read whole, the message is passed";
  // Read answers false both for a last piece and for an empty queue. The length tells them apart:
  // 5 above, 0 here.
  EXPECT_FALSE(reader->Read(out, 10, &length));
  EXPECT_EQ(length, 0);
  delete stream;
}

// The order of the steps matters: the writer sends once before a reader exists, once with a
// reader, and once after Close. The first of these must leave nothing in the queue, as no reader
// would ever release it.
TEST(NilStream, OneWriterNoReadersAndClosedStreamsAreRefused) {
  capturePrints(PRINT_CONNECTION);
  auto* stream = new NILXStream(1, 0, NILXStreamBufferPassThrough::Shared(), 4, 1);
  NILXStreamWriter* writer = stream->CreateWriter(&hostUser);
  ASSERT_NE(writer, nullptr);
  EXPECT_EQ(stream->CreateWriter(&hostUser), nullptr);
  EXPECT_TRUE(printedLine("Error: A writer has already been created\n"));
  EXPECT_EQ(writer->Send(NILAll(), 1, kBytes, 3), kSendNoReaders);
  EXPECT_EQ(stream->Queued(), 0);
  stream->CreateReader(NILAll());
  EXPECT_EQ(writer->Send(NILAll(), 1, kBytes, 3), 0);
  stream->Close();
  EXPECT_EQ(writer->Send(NILAll(), 1, kBytes, 3), kSendClosed);
  delete stream;
}

// A stream refused at construction is still an object that can be called: Send answers
// kSendClosed, and the destructor runs on it at the end of the test.
TEST(NilStream, AQueueSizeOfZeroIsRefused) {
  DebugBreakCapture breaks;
  NILXStream stream(1, 0, NILXStreamBufferPassThrough::Shared(), 0, 1);
  EXPECT_FALSE(stream.Valid());
  EXPECT_EQ(debugBreaks().size(), 1u);
  EXPECT_EQ(stream.Send(&hostUser, NILAll(), 0, kBytes, 1, 1, nullptr), kSendClosed);
}

// 10 + 10 + 5 reaches the announced 25. Until then Send answers kStorePiece and the reader sees
// nothing, so a reader cannot meet half a message.
TEST(NilStream, PiecesAreGatheredToTheAnnouncedTotal) {
  const Counted before = live();
  auto* stream = new NILXStream(1, 0, new NILXStreamBufferAlloc, 4, 1);
  NILXStreamReader* reader = stream->CreateReader(NILAll());
  EXPECT_EQ(stream->Send(&hostUser, NILAll(), 1, kBytes, 10, 25, nullptr), kStorePiece);
  EXPECT_EQ(stream->Send(&hostUser, NILAll(), 1, kBytes + 10, 10, 25, nullptr), kStorePiece);
  EXPECT_FALSE(reader->HasMessage());
  EXPECT_EQ(stream->Send(&hostUser, NILAll(), 1, kBytes + 20, 5, 25, nullptr), 0);
  EXPECT_EQ(readWhole(reader), std::string(kBytes, 25));
  delete stream;
  EXPECT_EQ(live(), before) << "the gathered block is freed once read";
}

// Pieces and totals come from the network: a piece past its total, a total
// past a block, a piece where a whole message belongs, all are dropped.
TEST(NilStream, PiecesThatDoNotFitTheirTotalAreDropped) {
  capturePrints(PRINT_CONNECTION);
  // Taken before the rows are built, because their buffers are allocated there and go with their
  // streams.
  const Counted before = live();
  // A secondTotal of 0 means that the row has no second piece.
  struct Row {
    NILXStreamBuffer* buffer;
    int32_t firstLength, firstTotal, secondLength, secondTotal;
  };
  // In the first row 10 + 5 = 15 passes the total of 12. In the fifth the total of 17 is one byte
  // more than the 16-byte block.
  const Row rows[] = {
      {new NILXStreamBufferAlloc, 10, 12, 5, 12},            // past the total
      {new NILXStreamBufferAlloc, 10, 20, 5, 30},            // the total changes
      {new NILXStreamBufferAlloc, 10, 5, 0, 0},              // a piece above its total
      {new NILXStreamBufferFixedSize(2, 16), 10, 12, 5, 12}, // past the total
      {new NILXStreamBufferFixedSize(2, 16), 10, 17, 0, 0},  // a total above the block
      {NILXStreamBufferAllocNoPartials::Shared(), 5, 10, 0, 0},
      {NILXStreamBufferPassThrough::Shared(), 5, 10, 0, 0},
      {NILXStreamBufferPassThrough::Shared(), -1, -1, 0, 0},
  };
  int row = 0;
  for (const Row& r : rows) {
    auto* stream = new NILXStream(1, 0, r.buffer, 4, 1);
    NILXStreamReader* reader = stream->CreateReader(NILAll());
    int32_t first = stream->Send(&hostUser, NILAll(), 1, kBytes, r.firstLength, r.firstTotal, nullptr);
    int32_t second = r.secondTotal
                         ? stream->Send(&hostUser, NILAll(), 1, kBytes, r.secondLength, r.secondTotal, nullptr)
                         : kStoreRefused;
    EXPECT_TRUE(first == kStoreRefused || second == kStoreRefused) << "row " << row;
    EXPECT_FALSE(reader->HasMessage()) << "row " << row;
    // A whole message of six bytes must go through right after the drop. Bytes or a total left
    // over from the dropped message would spoil it.
    EXPECT_EQ(stream->Send(&hostUser, NILAll(), 2, kBytes, 6, 6, nullptr), 0) << "row " << row;
    EXPECT_EQ(readWhole(reader), std::string(kBytes, 6)) << "row " << row;
    delete stream;
    ++row;
  }
  EXPECT_EQ(live(), before);
  EXPECT_TRUE(printedLine("refused"));
}

// An empty first piece of a message that announces bytes keeps gathering: a
// node never announces bytes it does not hold.
TEST(NilStream, AnEmptyFirstPieceStartsGathering) {
  const Counted before = live();
  auto* stream = new NILXStream(1, 0, new NILXStreamBufferAlloc, 4, 1);
  NILXStreamReader* reader = stream->CreateReader(NILAll());
  // A null pointer is passed with a length of 0. The total of 10 keeps the message open, so the
  // answer is kStorePiece and not 0.
  EXPECT_EQ(stream->Send(&hostUser, NILAll(), 1, nullptr, 0, 10, nullptr), kStorePiece);
  EXPECT_FALSE(reader->HasMessage());
  EXPECT_EQ(stream->Send(&hostUser, NILAll(), 1, kBytes, 10, 10, nullptr), 0);
  EXPECT_EQ(readWhole(reader), std::string(kBytes, 10));
  // Here the total is 0 as well, so nothing is left to wait for and the message is complete at
  // once.
  EXPECT_EQ(stream->Send(&hostUser, NILAll(), 1, nullptr, 0, 0, nullptr), 0) << "an empty message";
  EXPECT_EQ(readWhole(reader), "");
  delete stream;
  EXPECT_EQ(live(), before);
}

// Neither message is read, so their copied bytes can be freed only by the deletion of the stream.
TEST(NilStream, CopyingBuffersFreeWhatNoReaderPassed) {
  const Counted before = live();
  auto* stream = new NILXStream(1, 0, NILXStreamBufferAllocNoPartials::Shared(), 4, 1);
  stream->CreateReader(NILAll());
  EXPECT_EQ(send(stream, NILAll(), 20), 0);
  EXPECT_EQ(send(stream, NILAll(), 20), 0);
  delete stream;
  EXPECT_EQ(live(), before);
}

// Random sends to random addresses through a reused fixed buffer, random
// reads, readers leaving and joining: each reader sees exactly the messages
// for it sent while it existed, with their bytes intact (a block released too
// early would be overwritten by a later message).
TEST(NilStream, RandomTrafficMatchesAModelOfEveryReader) {
  // The fixed seed makes a failing round and step come up again in the next run.
  std::mt19937 random(61);
  NILAddress* destinations[] = {&hostUser, &user2, &user3, NILAll()};
  for (int round = 0; round < 20; ++round) {
    // Six blocks against eight nodes: with one block to a message the blocks run out first, so
    // they are reused often. A message of 8 bytes fills its block to the end.
    auto* stream = new NILXStream(1, 0, new NILXStreamBufferFixedSize(6, 8), 8, 3);
    // The expected texts stand in sending order, so the front is what the reader must give next.
    struct Model {
      NILAddress* address;
      NILXStreamReader* reader;
      std::deque<std::string> expected;
    };
    std::vector<Model> models;
    for (NILAddress* address : {&user2, &user3, NILAll()}) models.push_back({address, stream->CreateReader(address), {}});
    int sequence = 0;
    for (int step = 0; step < 400; ++step) {
      // Of ten values, 0 to 4 send, 5 to 8 read, and 9 replaces a reader.
      const int action = static_cast<int>(random() % 10);
      if (action < 5) {
        char message[16];
        // One letter, six digits and the terminator make exactly 8 bytes: sequence 12 gives
        // "m000012". The modulo keeps the number from growing past six digits.
        std::snprintf(message, sizeof(message), "m%06d", sequence++ % 1000000);
        NILAddress* to = destinations[random() % 4];
        const int32_t result = stream->Send(&hostUser, to, 1, message, 8, 8, nullptr);
        ASSERT_TRUE(result == 0 || result == kSendQueueFull || result == kStoreNoRoom) << result;
        // A refused message was never queued, so no model may expect it.
        if (result != 0) continue;
        // The match is asked both ways because either side can be the address for everyone. The
        // text is stored with its terminator, 8 bytes, as the reader returns it.
        for (Model& model : models)
          if (to->Matches(model.address) || model.address->Matches(to)) model.expected.emplace_back(message, 8);
      } else if (action < 9) {
        Model& model = models[random() % models.size()];
        if (model.expected.empty()) {
          ASSERT_FALSE(model.reader->HasMessage());
          continue;
        }
        ASSERT_TRUE(model.reader->HasMessage());
        ASSERT_EQ(readWhole(model.reader), model.expected.front()) << "round " << round << " step " << step;
        model.expected.pop_front();
      } else {
        // The reader may leave with messages unread. Its replacement starts behind everything
        // queued so far, so the model's list is emptied with it.
        Model& model = models[random() % models.size()];
        stream->RemoveReader(model.reader);
        model.reader = stream->CreateReader(model.address);
        model.expected.clear();
      }
      ASSERT_LE(stream->Queued(), 8);
    }
    delete stream;
  }
}

TEST(NilStream, CloseStreamDetachesEveryPeerAndDeletesTheCreator) {
  // The flag lies outside the object, since it is looked at after CloseStream has deleted the
  // creator. DeleteWithStream answering true is what asks for that deletion.
  struct Creator final : NILXStreamCreator {
    explicit Creator(bool* deleted) : deleted(deleted) {}
    ~Creator() override { *deleted = true; }
    bool CreateReceiver(NILAddress*, Receiver*) override { return false; }
    bool AcceptsSender(NILAddress*) override { return true; }
    bool DeleteWithStream() override { return true; }
    bool* deleted;
  };
  const Counted before = live();
  {
    NilTestSession session(4);
    bool deleted = false;
    NILXStreamWriter* writer =
        OpenStream(&session.table, 2, 0, NILXStreamBufferPassThrough::Shared(), 4, new Creator(&deleted));
    ASSERT_NE(writer, nullptr);
    for (int user = 1; user < 4; ++user) EXPECT_EQ(session.peer(user)->ReaderCount(), 1) << user;
    // Three readers for four users: the local user 0 gets none, the peers 1 to 3 one each.
    EXPECT_EQ(writer->stream->ReaderCount(), 3);
    EXPECT_EQ(writer->Send(session.address(3), 5, kBytes, 4), 0);
    ASSERT_EQ(session.sent[3].size(), 1u);
    EXPECT_EQ(session.sent[3][0].type, 5);
    EXPECT_TRUE(session.sent[2].empty());
    // From here on the test looks at the session and no longer at the writer or its stream.
    CloseStream(&session.table, writer->stream);
    for (int user = 1; user < 4; ++user) EXPECT_EQ(session.peer(user)->ReaderCount(), 0) << user;
    EXPECT_TRUE(deleted);
    EXPECT_EQ(session.channels[2].stream, nullptr);
  }
  EXPECT_EQ(live(), before);
}

// Channel 0, the channel count itself and -1 are out of range. With the negative third argument
// and the second opening of channel 1 that makes five breaks; the opening that succeeds adds none.
TEST(NilStream, OpeningAChannelOutOfRangeOrTwiceIsRefused) {
  DebugBreakCapture breaks;
  NilTestSession session(2);
  for (int32_t channel : {0, NilTestSession::kChannels, -1})
    EXPECT_EQ(OpenStream(&session.table, channel, 0, NILXStreamBufferPassThrough::Shared(), 4, nullptr), nullptr);
  EXPECT_EQ(OpenStream(&session.table, 1, -1, NILXStreamBufferPassThrough::Shared(), 4, nullptr), nullptr);
  EXPECT_NE(OpenStream(&session.table, 1, 0, NILXStreamBufferPassThrough::Shared(), 4, nullptr), nullptr);
  EXPECT_EQ(OpenStream(&session.table, 1, 0, NILXStreamBufferPassThrough::Shared(), 4, nullptr), nullptr);
  EXPECT_EQ(debugBreaks().size(), 5u);
}

TEST(NilStream, GetLatencyAnswersZeroOutsideTheUserEntries) {
  NilTestSession session(4);
  // The id equals the number of user entries, so it is the first one past their end.
  NILAddress outside("Outside", NilTestSession::kMaxUsers);
  EXPECT_EQ(session.session.GetLatency(session.address(2)), 30u);
  EXPECT_EQ(session.session.GetLatency(NILAll()), 0u);
  EXPECT_EQ(session.session.GetLatency(&outside), 0u);
  EXPECT_EQ(session.session.GetLatency(nullptr), 0u);
}

namespace {

// An event is kept as code * 100 + id: code 1 for user 2 becomes 102, and the users announced on
// adding, with code 0, become 0, 1 and 2.
struct Listening final : NILXSessionListener {
  Listening(NILSession* session, bool leaves) : session(session), leaves(leaves) {}
  void UserEvent(int32_t code, NILAddress* address) override {
    events.push_back(code * 100 + address->id);
    // The listener removes itself from inside the call, so the session's list changes while the
    // session is going through it.
    if (leaves && code == 1) session->RemoveListener(this);
  }
  NILSession* session;
  bool leaves;
  std::vector<int32_t> events;
};

}  // namespace

// Listeners hear every present user when added; one that leaves while it is
// told does not make the next one miss the event.
TEST(NilStream, SessionListenersMayLeaveWhileTheyAreTold) {
  NilTestSession session(3);
  Listening first(&session.session, true), second(&session.session, false);
  // The leaving listener is added first, so its removal can shift the place of the one still to be
  // told.
  ASSERT_TRUE(session.session.AddListener(&first));
  ASSERT_TRUE(session.session.AddListener(&second));
  EXPECT_EQ(first.events, (std::vector<int32_t>{0, 1, 2}));
  session.RemoveUser(2);
  EXPECT_EQ(first.events.back(), 102);
  EXPECT_EQ(second.events.back(), 102);
  session.RemoveUser(1);
  EXPECT_EQ(first.events.back(), 102) << "it left";
  EXPECT_EQ(second.events.back(), 101);
  // The session was given a pointer to this local object, which is destroyed before the session
  // is, so it is taken off by hand.
  session.session.RemoveListener(&second);
}
