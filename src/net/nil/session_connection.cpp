/*
 * Links a two-user session's local streams to one connection. Opening a stream builds a second,
 * incoming stream here for messages from the other machine, while the peer listens on the local
 * stream and cuts each message into records. Records that come back in pass through Receive, which
 * gathers pieces per channel and sends the finished message into the incoming stream. When the
 * connection refuses a piece, the peer notes how far it got, and the idle item or a later wake of
 * that reader continues from there. ConnectionEvent drives presence, which in turn decides whether
 * an unsent message is kept or dropped.
 */
#include "net/nil/session_connection.h"

#include <algorithm>
#include <cstring>

#include "net/nil/nil.h"
#include "platform/runtime/byte_cursor.h"
#include "platform/runtime/print.h"

namespace {

constexpr uint8_t kEveryone = 255;
constexpr int32_t kNameType = 0;

}  // namespace

// A negative destination is written as 255, and the total goes out lowest byte first. For a first
// piece of 210 bytes from a 500-byte message, bytes 4 to 7 are F4 01 00 00 and the answer is 219,
// the record length to pass to SendData.
int32_t NILPutTransferHeader(uint8_t* record, int32_t channel, int32_t sender, int32_t destination, int32_t type,
                             int32_t total, int32_t pieceLength) {
  record[0] = static_cast<uint8_t>(channel);
  record[1] = static_cast<uint8_t>(sender);
  record[2] = destination < 0 ? kEveryone : static_cast<uint8_t>(destination);
  record[3] = static_cast<uint8_t>(type);
  for (int i = 0; i < 4; ++i) record[4 + i] = static_cast<uint8_t>(static_cast<uint32_t>(total) >> (8 * i));
  record[8] = static_cast<uint8_t>(pieceLength);
  return NILConnectionSession::kHeaderBytes + pieceLength;
}

NILConnectionSession::NILConnectionSession(NILConnection* connection, bool asHost, const char* localName)
    : connection(connection), localId(asHost ? 0 : 1), remoteId(asHost ? 1 : 0) {
  for (int32_t id = 0; id < 2; ++id) entries[id].address.id = id;
  entries[0].address.SetName("Host");
  entries[1].address.SetName("Guest");
  if (localName && *localName) {
    // The buffer starts zeroed and strncpy fills at most kNameChars of it, so a longer name is cut
    // and still ends in a terminator.
    char name[NILAddress::kNameChars + 1] = {};
    std::strncpy(name, localName, NILAddress::kNameChars);
    entries[localId].address.SetName(name);
  }
  entries[localId].state = NILUserEntry::kPresent;
  session.userCount = 1;
  session.userEntryCount = 2;
  session.users = entries;
  session.localAddress = &entries[localId].address;
  session.hostAddress = &entries[0].address;
  session.streams = &table;
  table.session = &session;
  table.peerCount = 1;
  table.peers = peers;
  table.observer = &observer;
  table.channelCount = kChannels;
  table.channels = channels;
  // The tables above are filled in before the connection and the idle task can reach this object,
  // and the lock is held while both are told of it.
  NILLockHold hold;
  if (connection) connection->owner = this;
  if (NILIdleTaskObject) NILIdleTaskObject->AddIdleItem(&retry);
}

NILConnectionSession::~NILConnectionSession() {
  NILLockHold hold;
  // Streams are closed first, while the peer and the assemblies still exist, because StreamClosed
  // on the peer works on both.
  for (NILXStreamTable::Channel& channel : channels)
    if (channel.stream) CloseStream(&table, channel.stream);
  if (NILIdleTaskObject && NILIdleTaskObject->Contains(&retry)) NILIdleTaskObject->RemoveIdleItem(&retry);
  // The connection may have been given another owner since, and that one must stay in place.
  if (connection && connection->owner == this) connection->owner = nullptr;
  for (Assembly& assembly : assemblies) Drop(&assembly);
}

int32_t NILConnectionSession::ConnectionEvent(int32_t code, const void* data, int32_t length) {
  switch (code) {
    case 0:
      return Receive(static_cast<const uint8_t*>(data), length);
    case -1:
      Joined();
      return 0;
    default:
      // Set before Left, so that listeners already find the session closed and SendPieces stops
      // holding messages back for a retry.
      closed = true;
      Left();
      return 0;
  }
}

// A repeated event changes nothing. Otherwise the presence state is set before the listeners hear
// of it, so a listener that sends at once finds the other user present.
void NILConnectionSession::Joined() {
  if (RemotePresent()) return;
  entries[remoteId].state = NILUserEntry::kPresent;
  session.userCount = 2;
  SendName();
  session.TellListeners(0, Remote());
}

void NILConnectionSession::Left() {
  if (!RemotePresent()) return;
  entries[remoteId].state = 0;
  session.userCount = 1;
  session.TellListeners(1, Remote());
}

void NILConnectionSession::SendName() {
  uint8_t record[kRecordBytes];
  // The terminator travels too, since Receive demands it: "Host" counts 5 bytes and makes a record
  // of 14.
  const int32_t length = static_cast<int32_t>(std::strlen(Local()->Name()) + 1);
  NILPutTransferHeader(record, 0, localId, remoteId, kNameType, length, length);
  std::memcpy(record + kHeaderBytes, Local()->Name(), static_cast<size_t>(length));
  if (!connection || !connection->SendData(record, kHeaderBytes + length))
    PRINT_print(PRINT_CONNECTION, "NILConnectionSession::SendName - the connection refused the name\n");
}

void NILConnectionSession::Drop(Assembly* assembly) {
  NILFree(assembly->bytes);
  *assembly = Assembly{};
}

int32_t NILConnectionSession::Receive(const uint8_t* data, int32_t length) {
  if (!data || length < kHeaderBytes) {
    PRINT_print(PRINT_CONNECTION, "NILConnectionSession::Receive - record of %d bytes has no transfer header\n", length);
    return 0;
  }
  const int32_t channel = data[0];
  const int32_t sender = data[1];
  const int32_t destination = data[2] == kEveryone ? -1 : data[2];
  // The cast brings the sign back: type -2 travels as 254 and is read as -2 again.
  const int32_t type = static_cast<int8_t>(data[3]);
  // A length above INT32_MAX turns negative here and fails the range check further down.
  const int32_t total = static_cast<int32_t>(GetLE32(data + 4));
  const int32_t piece = data[8];
  const uint8_t* bytes = data + kHeaderBytes;
  // Dropping a record also discards what its channel had gathered so far. The answer is 0, so a
  // bad record is not offered again. The channel byte can be as high as 255, hence the check
  // before indexing.
  auto drop = [&](const char* why) {
    PRINT_print(PRINT_CONNECTION, "NILConnectionSession::Receive - stream %d, type %d: %s; dropped\n", channel, type,
                why);
    if (channel < kChannels) Drop(&assemblies[channel]);
    return 0;
  };
  if (piece != length - kHeaderBytes) return drop("piece length differs from the record");
  if (sender != remoteId) return drop("sender is not the other machine");
  if (destination != -1 && destination != localId) return drop("receiver is not this machine");
  // Channel 0 bypasses the assemblies: a name has to arrive whole in one record, end in a zero
  // byte and fit the address's name.
  if (channel == 0) {
    if (type != kNameType || total != piece || piece < 1 || piece > NILAddress::kNameChars + 1 || bytes[piece - 1])
      return drop("not a user name");
    entries[remoteId].address.SetName(reinterpret_cast<const char*>(bytes));
    return 0;
  }
  // The incoming stream exists only after a local open found a receiver for the channel, so
  // records for other channels have nowhere to go.
  if (channel >= kChannels || !peer.incoming[channel]) return drop("stream not open here");
  if (total < 0 || total > kLargestMessage) return drop("total length out of range");
  Assembly& assembly = assemblies[channel];
  // An assembly with no bytes and zero counts is idle, and this piece starts a message. The header
  // carries no offset, so pieces are appended in arrival order and later ones must repeat the same
  // total, type and destination.
  if (!assembly.bytes && assembly.gathered == 0 && assembly.total == 0) {
    assembly.total = total;
    assembly.type = type;
    assembly.destination = destination;
    if (total > 0 && !(assembly.bytes = static_cast<uint8_t*>(NILAlloc("Network", total)))) return drop("no room");
  } else if (total != assembly.total || type != assembly.type || destination != assembly.destination) {
    return drop("piece of another message");
  }
  // Compared with the room left, so the copy cannot run past the block allocated for the total.
  if (piece > assembly.total - assembly.gathered) return drop("piece past its announced total");
  if (piece > 0) std::memcpy(assembly.bytes + assembly.gathered, bytes, static_cast<size_t>(piece));
  assembly.gathered += piece;
  if (assembly.gathered < assembly.total) return 0;
  NILAddress* to = destination == -1 ? NILAll() : Local();
  // The message is passed on as one whole piece, length equal to total, with no blocked owner: a
  // full queue is handled by answering 1 instead of by the stream's own resend.
  const int32_t result =
      peer.incoming[channel]->Send(Remote(), to, type, assembly.bytes, assembly.total, assembly.total, nullptr);
  if (result == kStoreNoRoom || result == kSendQueueFull) {
    // Offered again next tick: the last piece is taken again then.
    assembly.gathered -= piece;
    return 1;
  }
  if (result != kStoreWhole)
    PRINT_print(PRINT_CONNECTION, "NILConnectionSession::Receive - stream %d refused a %d-byte message (%d)\n",
                channel, total, result);
  Drop(&assembly);
  return 0;
}

NILConnectionSession::Peer::~Peer() {
  for (NILXStream*& stream : incoming) {
    delete stream;
    stream = nullptr;
  }
}

NILXStream* NILConnectionSession::Peer::StreamOpened(NILXStream* stream, NILXStreamCreator* creator, NILAddress*) {
  const int32_t channel = stream->Channel();
  NILXStreamCreator::Receiver receiver{};
  if (channel <= 0 || channel >= kChannels || !creator || !creator->CreateReceiver(Address(), &receiver))
    return stream;
  // The constructor refuses a queue size below 1, so a receiver that asks for none still gets one
  // slot.
  auto* in = new NILXStream(channel, stream->Kind(), receiver.buffer, std::max(receiver.bufferCount, 1), 1);
  if (!in) {
    // No stream took the buffer over, so an owned one is deleted here. On the failure path below,
    // deleting the stream does this.
    if (receiver.buffer && receiver.buffer->OwnedByStream()) delete receiver.buffer;
    return stream;
  }
  if (!in->Valid() || (receiver.owner && !in->CreateReader(owner->Local(), receiver.owner))) {
    delete in;
    return stream;
  }
  // Opening a channel again replaces its earlier incoming stream.
  delete incoming[channel];
  incoming[channel] = in;
  outgoing[channel] = stream;
  return stream;
}

void NILConnectionSession::Peer::StreamClosed(NILXStream* stream, NILXStreamCreator*) {
  // The slot is found by pointer, which still works after Close has overwritten the stream's
  // channel number.
  for (int32_t channel = 0; channel < kChannels; ++channel) {
    if (outgoing[channel] != stream) continue;
    delete incoming[channel];
    incoming[channel] = nullptr;
    outgoing[channel] = nullptr;
    // Retry must not come back to a reader of the closed stream, and half a message must not be
    // joined to the next stream on this channel.
    stalls[channel] = Stall{};
    owner->Drop(&owner->assemblies[channel]);
  }
}

bool NILConnectionSession::Peer::SendPieces(const NILXStream::Node& node, int32_t* sent) {
  const int32_t sender = node.sender ? node.sender->id : owner->localId;
  const int32_t destination = node.destination ? node.destination->id : -1;
  const auto* bytes = static_cast<const uint8_t*>(node.stored);
  uint8_t record[kRecordBytes];
  // The body runs at least once, so an empty message still goes out as a bare 9-byte header. A
  // 500-byte message goes out as pieces of 210, 210 and 80.
  do {
    const int32_t piece = std::min(kPieceBytes, node.total - *sent);
    const int32_t length =
        NILPutTransferHeader(record, node.channel, sender, destination, node.type, node.total, piece);
    if (piece > 0) std::memcpy(record + kHeaderBytes, bytes + *sent, static_cast<size_t>(piece));
    if (!owner->connection || !owner->connection->SendData(record, length)) {
      // With the other user present, the refusal means waiting, and *sent keeps the position.
      // Without one, the message counts as done, so that the local queue does not fill up behind
      // it.
      if (owner->RemotePresent() && !owner->closed) return false;
      PRINT_print(PRINT_CONNECTION, "NILConnectionSession - not connected: a message on stream %d dropped\n",
                  node.channel);
      return true;
    }
    *sent += piece;
  } while (*sent < node.total);
  return true;
}

int32_t NILConnectionSession::Peer::OnData(NILXStreamReader* reader) {
  if (!reader->HasMessage()) return 0;
  const NILXStream::Node& node = reader->Current();
  if (node.channel <= 0 || node.channel >= kChannels) return 0;
  Stall& stall = stalls[node.channel];
  // Sending resumes only for the reader that stalled; any other reader on the channel starts its
  // message from the first byte.
  int32_t sent = stall.reader == reader ? stall.sent : 0;
  if (SendPieces(node, &sent)) {
    stall = Stall{};
    return 0;
  }
  // The non-zero answer makes the reader's Wake stop on this message, which keeps its node in the
  // ring until the rest is sent.
  stall = {reader, sent};
  return 1;
}

// Called from the idle item and not from the reader's Wake, so the reader has to be moved on here
// after each message that went out. The loop ends when the reader runs dry or stalls again.
void NILConnectionSession::Peer::Retry() {
  for (Stall& stall : stalls) {
    NILXStreamReader* reader = stall.reader;
    if (!reader) continue;
    if (OnData(reader) != 0) continue;
    reader->Next();
    while (reader->HasMessage() && OnData(reader) == 0) reader->Next();
  }
}

NILXStream* NILConnectionSession::Observer::StreamOpened(NILXStream* stream, NILXStreamCreator* creator,
                                                         NILAddress* address) {
  NILXStreamCreator::Receiver receiver{};
  if (!creator || !creator->CreateReceiver(address, &receiver)) return nullptr;
  // Loopback messages are read straight from the opened stream, which has its own buffer, so the
  // receiver's one is not needed.
  if (receiver.buffer && receiver.buffer->OwnedByStream()) delete receiver.buffer;
  if (receiver.owner) KeepReader(stream->CreateReader(address, receiver.owner));
  return nullptr;
}
