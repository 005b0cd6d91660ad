/*
 * Carries one network session from set-up to tear-down for the game. A CZYVComm attaches its flag
 * word, hands out the session for its kind, and builds the chat, start barrier and executor port
 * on that session's streams. A hosting part has no session until its listener reports a machine,
 * which it wraps in a connection session. Closing therefore runs in the opposite direction:
 * whatever uses the streams goes first, then the joined connection, then the hosting part. The
 * online flags are reached through a global pointer into the comm object, so they exist only while
 * one is attached.
 */
#include "net/play/comm.h"

#include <cstring>

#include "net/nil/connection.h"
#include "net/nil/nil.h"
#include "net/nil/session_connection.h"
#include "net/nil/sync.h"
#include "net/play/chat_script.h"
#include "net/play/message_port.h"
#include "platform/app/ctrl.h"
#include "platform/runtime/debug_break.h"
#include "platform/runtime/print.h"
#include "platform/text/str.h"
#include "replay/auto_replay_manager.h"

namespace {

CZYVComm* installedComm = nullptr;
// Points into a comm object's own flagWord, so it must be detached before that object goes. While
// it is null, setting and clearing do nothing and TestOnlineFlags answers false.
uint32_t* onlineFlags = nullptr;
uint8_t onlineMode = 0;

// The context is the link OpenExecutorPort gave the port; blocks without a link are dropped.
void portBlock(void* context, const uint8_t* block, int size) {
  if (auto* link = static_cast<CExecutorLink*>(context)) link->OnExecutorMessages(block, size);
}

}  // namespace

uint32_t* NetOnlineFlags() { return onlineFlags; }

void NetOnlineFlags_Attach(uint32_t* word) { onlineFlags = word; }

void NetOnlineFlags_Set(uint32_t bit) {
  if (!onlineFlags) return;
  if (*onlineFlags & bit) DebugBreakIfDebugged("NetOnlineFlags_Set - flag %u is set already\n", bit);
  *onlineFlags |= bit;
}

void NetOnlineFlags_Clear(uint32_t bit) {
  if (!onlineFlags) return;
  if (!(*onlineFlags & bit)) DebugBreakIfDebugged("NetOnlineFlags_Clear - flag %u is clear already\n", bit);
  *onlineFlags &= ~bit;
}

uint8_t GetOnlineModeFlag() { return onlineMode; }

void SetOnlineModeFlag(uint8_t value) { onlineMode = value; }

void NET_NameChannel() { PRINT_namechannel(PRINT_NET, "net"); }

CNetChat::CNetChat(NILXStreamTable* table, int32_t kept) : capacity(kept) {
  chat = new NILXUtilChat(table, kChannel, kKind, kLength, kept);
  if (chat) chat->SetObserver(this);
}

CNetChat::~CNetChat() { delete chat; }

// Counts up to capacity and stays there: with 16 kept, a 17th message leaves the count at 16. With
// capacity -1 the test 0 < -1 fails at once, so a chat that only sends stays at 0.
void CNetChat::OnEntry(const NILXUtilChat::Entry&) {
  if (received < capacity) ++received;
}

CZYVHostingPart* CZYVHostingPart::Listen(int32_t port, const char* name) {
  if (!NILConfig) {
    PRINT_print(PRINT_NET, "CZYVHostingPart::Listen - the network layer is not started\n");
    return nullptr;
  }
  NILLockHold hold;
  auto* part = new CZYVHostingPart();
  if (!part) return nullptr;
  // The buffer is zeroed and one byte longer than the copy limit, so a name cut at kNameChars
  // still ends in a zero.
  if (name) std::strncpy(part->name, name, NILAddress::kNameChars);
  part->listener = NILConfig->CreateListener(nullptr, 0);
  // The owner is set before listening starts, so that a connection has somewhere to be reported
  // from the first moment.
  if (part->listener) part->listener->owner = part;
  if (!part->listener || !part->listener->Listen(port)) {
    PRINT_print(PRINT_NET, "CZYVHostingPart::Listen - cannot listen on port %d\n", port);
    delete part;
    return nullptr;
  }
  return part;
}

CZYVHostingPart::~CZYVHostingPart() {
  NILLockHold hold;
  delete joined;
  delete listener;
}

bool CZYVHostingPart::NewConnection(NILConnection* connection) {
  // One machine per hosting part: while a joined session exists, further connections are turned
  // down.
  if (joined) return false;
  joined = new NILConnectionSession(connection, true, name);
  if (joined && onJoined) onJoined(joinedContext, joined->Session());
  return joined != nullptr;
}

NILSession* CZYVHostingPart::Session() const { return joined ? joined->Session() : session; }

CZYVComm* CZYVComm::Instance() { return installedComm; }

void CZYVComm::Install(CZYVComm* comm) { installedComm = comm; }

// The global is cleared before the delete, so code reached from the destructor already sees no
// comm object.
void CZYVComm::Destroy() {
  CZYVComm* comm = installedComm;
  installedComm = nullptr;
  delete comm;
}

CZYVComm::CZYVComm(int32_t kind, NILSession* connection, NILConnectionSession* owned, CZYVHostingPart* hosting)
    : hosting(hosting), connection(connection), ownedConnection(owned), kind(kind) {
  // Attaching comes first because NetOnlineFlags_Set ignores the bit when no word is attached.
  NetOnlineFlags_Attach(&flagWord);
  if (hosting) NetOnlineFlags_Set(ONLINEFLAG_HOSTING);
}

CZYVComm::~CZYVComm() {
  // A bare kind 0 object skips the close, which would otherwise destroy every configured
  // connection.
  if (kind != COMM_NONE || hosting || chat || matchLink) CloseSession();
  OpenExecutorPort(nullptr);
  // Detached only after the close, which still clears flags through this word, and only if no
  // other comm object has attached its own since.
  if (NetOnlineFlags() == &flagWord) NetOnlineFlags_Attach(nullptr);
  if (installedComm == this) installedComm = nullptr;
}

// In kind 1 the hosting part is asked each time, since its session appears only when a machine
// joins; until then this is null.
NILSession* CZYVComm::Session() const {
  if (kind == COMM_HOSTING && hosting) return hosting->Session();
  return connection;
}

void CZYVComm::Poll() { PollIdle(); }

bool CZYVComm::IsConnected() { return kind != COMM_NONE; }

void CZYVComm::GetMatchLink() {
  if (matchLink) matchLink->Start();
  NETCHAT_StartScript(nullptr);
}

bool CZYVComm::TestOnlineFlags(int mask) {
  return onlineFlags && (*onlineFlags & static_cast<uint32_t>(mask)) != 0;
}

void CZYVComm::OnTimeJump(int value) {
  if (matchLink) matchLink->OnTimeJump(value);
}

// The early return keeps a second call from clearing a flag that is already clear, which would
// trigger the debug break.
void CZYVComm::DeleteChats() {
  if (!chat && !secondChat) return;
  NetOnlineFlags_Clear(ONLINEFLAG_CHAT);
  delete chat;
  delete secondChat;
  chat = secondChat = nullptr;
}

void CZYVComm::CloseHosting() {
  if (!hosting) return;
  NetOnlineFlags_Clear(ONLINEFLAG_HOSTING);
  delete reporter;
  reporter = nullptr;
  delete hosting;
  hosting = nullptr;
}

// The port, link, barrier and chats go before the connections whose streams they were built on.
// Pointers and kind are reset, so the destructor's later port close finds nothing left.
void CZYVComm::CloseSession() {
  NILLockHold hold;
  OpenExecutorPort(nullptr);
  delete matchLink;
  matchLink = nullptr;
  delete synchroniser;
  synchroniser = nullptr;
  DeleteChats();
  if (kind == COMM_JOINED || kind == COMM_JOINED_HOSTING) {
    delete ownedConnection;
    ownedConnection = nullptr;
  }
  if (kind == COMM_HOSTING || kind == COMM_JOINED_HOSTING || hosting) CloseHosting();
  if (NILConfig) NILConfig->DestroyConnections();
  kind = COMM_NONE;
  connection = nullptr;
}

void CZYVComm::SetInGameFlag(int32_t value) {
  inGameFlag = value;
  // A running automatic replay is not ended here: the replay manager has no replay to end yet.
  if (value != 0 && CAutoReplayManager::Get()) CTRL_request(1);
}

bool CZYVComm::CreateChat() {
  NILSession* session = Session();
  if (!session) return false;
  if (kind == COMM_JOINED_HOSTING && hosting && hosting->Session())
    secondChat = new CNetChat(hosting->Session()->streams, -1);
  chat = new CNetChat(session->streams, CNetChat::kKept);
  NetOnlineFlags_Set(ONLINEFLAG_CHAT);
  return chat && chat->Valid() && (kind != COMM_JOINED_HOSTING || (secondChat && secondChat->Valid()));
}

bool CZYVComm::CreateSynchroniser() {
  NILSession* session = Session();
  // Kind 1 lands in the error branch too while no machine has joined, because Session() is still
  // null then.
  if (kind == COMM_HOSTING && session) {
    synchroniser = new NILXUtilSyncServer(session->streams, kSyncChannel, 1, true);
  } else if (kind == COMM_JOINED && session) {
    synchroniser = new NILXUtilSyncClient(session->streams, kSyncChannel, 1);
  } else {
    DebugBreakIfDebugged("Unsupported Synchronizer\n");
    return false;
  }
  return synchroniser && synchroniser->Valid();
}

void CZYVComm::RestartAsServer() {
  if (kind != COMM_JOINED_HOSTING || !hosting) {
    DebugBreakIfDebugged("CZYVComm::RestartAsServer - kind %d is not joined while hosting\n", kind);
    return;
  }
  // The kind and connection change only after everything on the joined session is gone, and before
  // CreateChat and CreateSynchroniser, which both choose by kind. The executor port stays closed
  // until OpenExecutorPort is called again.
  NILLockHold hold;
  OpenExecutorPort(nullptr);
  delete synchroniser;
  synchroniser = nullptr;
  DeleteChats();
  delete ownedConnection;
  ownedConnection = nullptr;
  connection = hosting->Session();
  kind = COMM_HOSTING;
  CreateChat();
  CreateSynchroniser();
}

int32_t CZYVComm::GetChatUsers(int32_t* ids, char (*names)[16], uint32_t* pings, int32_t max) {
  NILSession* session = Session();
  if (!session || max <= 0 || session->userEntryCount <= 0) return 0;
  const int32_t entries = session->userEntryCount;
  auto** users = static_cast<NILAddress**>(
      NILAlloc("CZYVComm::GetChatUsers() users", static_cast<int32_t>(sizeof(NILAddress*)) * entries));
  if (!users) return 0;
  const int32_t present = session->GetUsers(users, entries);
  // Without a host address -1 stands in, so that no real player id is meant to match.
  const int32_t host = session->hostAddress ? session->hostAddress->id : -1;
  int32_t written = 0;
  // Rows are packed: with users 7, 0, 9 and host 0, rows 0 and 1 get 7 and 9 and the result is 2.
  // The host does not use up any of max.
  for (int32_t i = 0; i < present && written < max; ++i) {
    if (users[i]->id == host) continue;
    if (ids) ids[written] = users[i]->id;
    if (names) STR_copy(names[written], sizeof names[written], users[i]->Name());
    if (pings) pings[written] = session->GetLatency(users[i]);
    ++written;
  }
  NILFree(users);
  return written;
}

// The old port is closed in every case, even when no new one can be opened. The port keeps the
// link as its callback context, so the link must outlive it or be replaced here first.
void CZYVComm::OpenExecutorPort(CExecutorLink* link) {
  delete port;
  port = nullptr;
  portLink = link;
  NILSession* session = Session();
  if (!link || !session) return;
  port = new CNetMessagePort(session->streams, kPortChannel, kPortKind, portBlock, link);
  if (port && !port->Valid()) {
    PRINT_print(PRINT_NET, "CZYVComm::OpenExecutorPort - the port's stream cannot be opened\n");
    delete port;
    port = nullptr;
  }
}

bool CZYVComm::SendExecutorMessages(const uint8_t* block, int size) {
  return port && port->SendEncoded(block, size);
}

// The confirmations and the set-up stage travel with the set-up session's
// messages, which do not carry them yet: nothing is confirmed or advanced.
void CZYVComm::RequestExecutorConfirm() {}

void CZYVComm::AdvanceSetupStage() {}

bool CZYVComm::MayChangeOtherTeam() { return false; }
