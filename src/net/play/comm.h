#pragma once
// The comm object of network play: the one object through which the game sees
// a network session. It holds the session in use (hosting, joined, or joined
// while also hosting), the chat with its message counter, the start barrier
// and the in-game peer's link, and it answers whether this is a network match.
// Beside it live the comm layer's globals: the online flags, the online-mode
// byte and the executors' message port on channel 4.

#include <cstdint>

#include "net/nil/chat.h"
#include "net/nil/nil_alloc.h"
#include "net/nil/session.h"
#include "net/nil/net_config.h"
#include "net/play/online_session.h"

class CNetMessagePort;
class NILConnectionSession;
class NILXUtilSyncClient;

// What the executor's network proxy receives through the comm object.
class CExecutorLink {
 public:
  // One block of executor messages from a peer (the message port's format).
  virtual void OnExecutorMessages(const uint8_t* block, int size) = 0;
  // The peers confirmed the proxy's reset or ready change: code 2 or 3.
  virtual void OnExecutorConfirmed(int code) = 0;

 protected:
  ~CExecutorLink() = default;
};

// The in-game peer's link, as the comm object and the match see it.
class CNetMatchLink {
 public:
  virtual ~CNetMatchLink() = default;
  // The match starts over the link (the last loading step).
  virtual void Start() = 0;
  // The match clock jumped (controller command 24, with 0).
  virtual void OnTimeJump(int value) = 0;
  // The match is over (its end, through the link): the link stops taking
  // part in the match and tells the other machine so.
  virtual void End() = 0;
  // The game flow tells the link: 1 a match-deciding stoppage, 2 the local
  // side waits for the players (at every faceoff), 3 and 4 goalie changes.
  virtual void Tell(int) {}
  // True once the other machine is done with the match too (its end came, or
  // it left), so that leaving the session strands nothing it still needs.
  virtual bool Finished() { return true; }
};

// Comm kinds.
enum CommKind : int32_t { COMM_NONE = 0, COMM_HOSTING = 1, COMM_JOINED = 2, COMM_JOINED_HOSTING = 3 };

// Online flags: bit 2 while the chat exists, bit 5 while the hosting part
// exists. Setting a set bit or clearing a clear one is a programming error.
constexpr uint32_t ONLINEFLAG_CHAT = 4;
constexpr uint32_t ONLINEFLAG_HOSTING = 32;
// The flag word (null: no online state) and its bits.
uint32_t* NetOnlineFlags();
void NetOnlineFlags_Attach(uint32_t* word);
void NetOnlineFlags_Set(uint32_t bit);
void NetOnlineFlags_Clear(uint32_t bit);

// The online-mode byte the game audio reads.
uint8_t GetOnlineModeFlag();
void SetOnlineModeFlag(uint8_t value);

// The one-byte request flag of a network object (set by the executor code).
struct NetRequestFlag {
  uint8_t flag = 0;
  void Set() { flag = 1; }
};

// The "net" print channel: states, typed messages, fingerprint, report.
constexpr int PRINT_NET = 16;
void NET_NameChannel();

// A chat on channel 1 (kind 3, texts of at most 80 bytes) and the count of
// messages received, which stops at the number kept.
class CNetChat final : public NILXUtilChat::Observer, public NILCounted<CNetChat> {
 public:
  static constexpr const char* kTag = "CNetChat";
  static constexpr int32_t kChannel = 1;
  static constexpr int32_t kKind = 3;
  static constexpr int32_t kLength = 80;
  static constexpr int32_t kKept = 16;

  // capacity -1: the chat only sends and keeps nothing. Check Valid().
  CNetChat(NILXStreamTable* table, int32_t capacity);
  ~CNetChat();
  bool Valid() const { return chat && chat->Valid(); }
  void OnEntry(const NILXUtilChat::Entry& entry) override;
  NILXUtilChat* Chat() const { return chat; }
  int32_t Received() const { return received; }
  void ResetCounter() { received = 0; }

 private:
  NILXUtilChat* chat = nullptr;
  int32_t capacity;
  int32_t received = 0;
};

// The hosting part: a listener on a port and the session of the machine
// that joins through it (one joined machine), or, in tests, a session given.
class CZYVHostingPart final : public NILListenerOwner, public NILCounted<CZYVHostingPart> {
 public:
  static constexpr const char* kTag = "CZYVHostingPart";

  // Listens on port; null (reported) when the listener cannot be had.
  static CZYVHostingPart* Listen(int32_t port, const char* name);
  // Hosts over a session made elsewhere (not owned).
  explicit CZYVHostingPart(NILSession* given) : session(given) {}
  ~CZYVHostingPart();
  bool NewConnection(NILConnection* connection) override;
  // Told once the joined machine's session exists, before any of its messages
  // arrive, so that the host's streams are open in time.
  using JoinedHandler = void (*)(void* context, NILSession* session);
  void SetJoinedHandler(JoinedHandler handler, void* context) {
    onJoined = handler;
    joinedContext = context;
  }
  // The hosting session; null until a machine has joined.
  NILSession* Session() const;
  NILConnectionSession* Joined() const { return joined; }

 private:
  CZYVHostingPart() = default;
  NILListener* listener = nullptr;
  NILConnectionSession* joined = nullptr;
  NILSession* session = nullptr;
  JoinedHandler onJoined = nullptr;
  void* joinedContext = nullptr;
  char name[NILAddress::kNameChars + 1] = {};
};

class CZYVComm : public NILCounted<CZYVComm> {
 public:
  static constexpr const char* kTag = "CZYVComm";
  // The synchroniser's channel and stream kind.
  static constexpr int32_t kSyncChannel = 5;
  // The executors' message port: channel 4, kind 2.
  static constexpr int32_t kPortChannel = 4;
  static constexpr int32_t kPortKind = 2;

  // The comm object, or none when no network session exists.
  static CZYVComm* Instance();
  // Makes comm the comm object (null: none).
  static void Install(CZYVComm* comm);
  // Deletes the installed comm object (made with new) and clears it.
  static void Destroy();

  // Kind 0, no session.
  CZYVComm() = default;
  // A comm object of kind over connection (not owned). owned, when given, is
  // the joined session deleted with the connection; hosting, when given, is
  // the hosting part (owned; its session is the connection in kind 1). The
  // online flags come to exist with it; flag 32 is set while hosting exists.
  CZYVComm(int32_t kind, NILSession* connection, NILConnectionSession* owned, CZYVHostingPart* hosting);
  // Closes the session first.
  virtual ~CZYVComm();
  CZYVComm(const CZYVComm&) = delete;
  CZYVComm& operator=(const CZYVComm&) = delete;

  // Keeps the session alive; the loading steps call it after every step.
  virtual void Poll();
  // True when the kind is not 0.
  virtual bool IsConnected();
  // Starts the in-game peer's link (the last loading step when connected).
  virtual void GetMatchLink();
  // True when online flags exist and any bit of mask is set.
  virtual bool TestOnlineFlags(int mask);
  // Passes a time jump to the in-game peer's link.
  virtual void OnTimeJump(int value);

  // Ends the session: synchroniser, chats (flag 4), the connection by kind,
  // the hosting part (flag 32, its reporter), every configured connection.
  void CloseSession();
  // 1: the in-game peer saw the opponent leave; 2: the in-game menus set it.
  // A non-zero value records an in-game menu request for position 1 while a
  // replay manager exists.
  void SetInGameFlag(int32_t value);
  int32_t InGameFlag() const { return inGameFlag; }
  // Chats: in kind 3 first the hosting part's (keeping nothing), then the
  // main chat on the connection; sets flag 4. False when either cannot be had.
  bool CreateChat();
  // Kind 1 the server barrier (the host counted), kind 2 the client's, on
  // channel 5; another kind is a programming error. False when not made.
  bool CreateSynchroniser();
  // Kind 3 only: the joined connection goes, the hosting part's session
  // becomes the connection (kind 1), chat and synchroniser are made again.
  void RestartAsServer();
  // Up to max present users other than the session's host: player id, name
  // (16-byte entries) and latency in milliseconds, each output optional. The
  // number written.
  int32_t GetChatUsers(int32_t* ids, char (*names)[16], uint32_t* pings, int32_t max);
  // The comm object owns the link from here on (deleted when the session closes).
  void SetMatchLink(CNetMatchLink* link) { matchLink = link; }
  CNetMatchLink* MatchLink() const { return matchLink; }

  int32_t Kind() const { return kind; }
  // The session in use (the hosting part's in kind 1); null when none.
  NILSession* Session() const;
  CNetChat* MainChat() const { return chat; }
  NILXUtilSyncClient* Synchroniser() const { return synchroniser; }
  CZYVHostingPart* Hosting() const { return hosting; }
  // The hosting part's online session (match reports); the comm object owns it.
  void SetReporter(COnlineSession* session) { reporter = session; }
  CNetMessagePort* ExecutorPort() const { return port; }

  // The executor's message port and the set-up session's confirmations, for
  // the executor's network proxy.
  // Opens the port on channel 4 for link (null closes it).
  virtual void OpenExecutorPort(CExecutorLink* link);
  // Sends one encoded executor message to every peer; true when sent or held for a retry.
  virtual bool SendExecutorMessages(const uint8_t* block, int size);
  // Asks the peers to confirm a reset or ready change (the link hears the code).
  virtual void RequestExecutorConfirm();
  // Moves the set-up session from its first stage to the second and sends the
  // stage message; nothing in another stage.
  virtual void AdvanceSetupStage();
  // True when the session's player index is at least 1 and that player's lock byte is clear.
  virtual bool MayChangeOtherTeam();

 private:
  void DeleteChats();
  void CloseHosting();

  CZYVHostingPart* hosting = nullptr;
  NILSession* connection = nullptr;
  NILConnectionSession* ownedConnection = nullptr;
  CNetChat* chat = nullptr;
  CNetChat* secondChat = nullptr;
  int32_t inGameFlag = 0;
  NILXUtilSyncClient* synchroniser = nullptr;
  int32_t kind = COMM_NONE;
  COnlineSession* reporter = nullptr;
  CNetMatchLink* matchLink = nullptr;
  CNetMessagePort* port = nullptr;
  CExecutorLink* portLink = nullptr;
  uint32_t flagWord = 0;
};
