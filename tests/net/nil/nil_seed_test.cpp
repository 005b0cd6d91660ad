// The nil_messages fuzz target's seeds: what a client's chat and start
// barrier send to the host, as the host's connections would hand it in.
#include <gtest/gtest.h>

#include "fuzz_seed.h"
#include "net/nil/chat.h"
#include "net/nil/sync.h"
#include "nil_messages_input.h"
#include "nil_test_session.h"

namespace {

struct Ignore final : NILXSyncCallback {
  void Done(int32_t) override {}
};

}  // namespace

TEST(NilSeeds, TheFuzzSeedsAreWhatAClientSends) {
  NilTestSession client(2, 1);
  NILXUtilChat chat(&client.table, 3, 0, 80, 4);
  NILXUtilSyncClient barrier(&client.table, 4, 0);
  Ignore done;
  ASSERT_TRUE(chat.SendText(client.address(1), 0, "Good game"));
  ASSERT_EQ(barrier.Begin(&done), 0);
  barrier.Cancel();
  ASSERT_EQ(barrier.Begin(&done), NILXUtilSyncClient::kCancelling) << "waits for the host's answer";
  ASSERT_EQ(client.sent[1].size(), 3u);
  std::vector<NilFuzzMessage> messages;
  for (const NilTestSession::Sent& sent : client.sent[1]) {
    // On the host, the host is user 0 and this client one of the others.
    EXPECT_EQ(sent.destination, 1);
    messages.push_back({sent.channel == 4, 2, 0, static_cast<int8_t>(sent.type),
                        static_cast<uint16_t>(sent.bytes.size()), sent.bytes});
  }
  ExpectFuzzSeed("nil_messages", "client_chat_ready_cancel", NilMessagesInput(messages));
  std::vector<NilFuzzMessage> everyoneReady;
  for (int8_t user = 1; user <= 3; ++user) everyoneReady.push_back({true, user, 0, 0, 0, ""});
  ExpectFuzzSeed("nil_messages", "three_clients_ready", NilMessagesInput(everyoneReady));
}
