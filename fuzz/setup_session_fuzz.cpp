// Messages of any type and length on the set-up channels, as the host of a
// networked set-up could send them, into a joining set-up session started
// in each state: every packed block, record, team record, bundle and typed
// payload is checked against its size before it is used.
// Input: byte 0 picks the state; then messages, each a channel bit and type
// byte, a length byte and that many payload bytes (a length of 255 takes
// the rest); the session polls after each.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "net/play/comm.h"
#include "net/play/con_client.h"
#include "nil_test_session.h"
#include "platform/runtime/print.h"

namespace {

void quiet(const char*, ...) {}
void noEvent(const char*) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static NilTestSession session(2, 1);
  static CZYVComm comm(COMM_JOINED, &session.session, nullptr, nullptr);
  static std::unique_ptr<GameSetupBlock> block = std::make_unique<GameSetupBlock>();
  PRINT_seterroroutput(quiet);
  CZYVComm::Install(&comm);
  if (size < 1) return 0;
  static const int32_t kStates[] = {CONSTATE_JOINING, CONSTATE_IDLE, CONSTATE_START_REQUESTED, CONSTATE_HANDSHAKE,
                                    CONSTATE_HOME_FETCH, CONSTATE_AWAY_FETCH, CONSTATE_CLOSED};
  *block = GameSetupBlock{};
  const uint8_t creator[] = {1, 2, 1, 0};
  if (!ConClient::Create(CONCLIENT_NETWORKED, block.get(), creator, noEvent)) return 0;
  ConClient* client = ConClient::Instance();
  const int32_t state = kStates[data[0] % (sizeof kStates / sizeof kStates[0])];
  if (state != CONSTATE_JOINING) client->SetState(state);
  client->Poll();
  for (size_t at = 1; at + 2 <= size;) {
    const int32_t channel = data[at] & 0x80 ? CONCLIENT_TYPED_CHANNEL : CONCLIENT_SETUP_CHANNEL;
    const int32_t type = static_cast<int8_t>(data[at] << 1) >> 1;
    size_t length = data[at + 1];
    at += 2;
    if (length == 255 || length > size - at) length = size - at;
    // The exact bytes of the message, so that a read past them is caught.
    std::vector<uint8_t> payload(data + at, data + at + length);
    at += length;
    session.Deliver(channel, 1, session.address(0), type, payload.data(), static_cast<int32_t>(length));
    client->Poll();
  }
  ConClient::Destroy();
  return 0;
}
