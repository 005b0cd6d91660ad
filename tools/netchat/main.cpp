// gelvaro-netchat: two copies of the program chat over the network layer. One
// listens, the other connects (or both find each other through the LAN
// advertiser); each side opens a session over the NIL connection with the
// program's handshake and a chat on it, sends every input line as a chat text
// and prints every text the other side sends.
//
//   gelvaro-netchat --listen PORT | --connect HOST:PORT | --auto :PORT
//                   [--advert-port P] [--advert-to ADDRESS] [--advert-address ADDRESS]
//                   [--name NAME] [--lines N] [--timeout SECONDS] [--hold MS]
//   gelvaro-netchat --link modem --dial DEVICE:NUMBER | --answer DEVICE
//                   [--name NAME] [--lines N] [--timeout SECONDS]
//
// --link modem races the connection utility with the modem alone (the modems
// are those of the settings, GELVARO_MODEMS) and sends each line as one
// record over the winning module; a dropped call is dialled or answered
// again and the lines typed meanwhile follow once it is back.
// --auto advertises ":PORT" as the name; the machine with the lower address
// connects to the partner's address and PORT, the other listens on PORT.
// --lines N sends N numbered lines, waits for the other side's N and exits.
// --hold MS prints nothing for MS milliseconds after the link while the layer
// goes on receiving (a reader slow to look; what arrived meanwhile follows).
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "net/nil/chat.h"
#include "net/nil/connection.h"
#include "net/nil/handshake.h"
#include "net/nil/nil.h"
#include "net/nil/nil_alloc.h"
#include "net/nil/session_connection.h"
#include "net/racing/gm_util.h"
#include "net/racing/lan_advertiser.h"

namespace {

constexpr int32_t kChatChannel = 3;
constexpr int32_t kChatLength = 200;
constexpr int32_t kChatEntries = 64;
constexpr int kLingerMs = 1000;

struct Options {
  enum Mode { kNone, kListen, kConnect, kAuto, kDial, kAnswer } mode = kNone;
  bool modemLink = false;
  std::string modemAddress;
  std::string host;
  int port = 0;
  std::string name = "user";
  int lines = -1;
  int timeoutSeconds = 0;
  int holdMs = 0;
  sootwire::AdvertiserSettings advertiser = sootwire::AdvertiserCurrentSettings();
};

int usage() {
  std::fprintf(stderr,
               "usage: gelvaro-netchat --listen PORT | --connect HOST:PORT | --auto :PORT\n"
               "       [--advert-port P] [--advert-to ADDRESS] [--advert-address ADDRESS]\n"
               "       [--name NAME] [--lines N] [--timeout SECONDS] [--hold MS]\n"
               "       gelvaro-netchat --link modem --dial DEVICE:NUMBER | --answer DEVICE\n"
               "       [--name NAME] [--lines N] [--timeout SECONDS]\n");
  return 2;
}

bool parsePort(const char* text, int* port) {
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  if (!*text || *end || value < 1 || value > 65535) return false;
  *port = static_cast<int>(value);
  return true;
}

bool copyAddress(const char* text, char (&field)[16]) {
  if (std::strlen(text) >= sizeof field) return false;
  std::strcpy(field, text);
  return true;
}

bool parse(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (i + 1 >= argc) return false;
    const char* value = argv[++i];
    if (flag == "--listen") {
      options->mode = Options::kListen;
      if (!parsePort(value, &options->port)) return false;
    } else if (flag == "--connect") {
      options->mode = Options::kConnect;
      const char* colon = std::strrchr(value, ':');
      if (!colon || !parsePort(colon + 1, &options->port)) return false;
      options->host.assign(value, colon);
    } else if (flag == "--auto") {
      options->mode = Options::kAuto;
      if (value[0] != ':' || !parsePort(value + 1, &options->port)) return false;
    } else if (flag == "--link") {
      if (std::string(value) != "modem") return false;
      options->modemLink = true;
    } else if (flag == "--dial" || flag == "--answer") {
      options->mode = flag == "--dial" ? Options::kDial : Options::kAnswer;
      options->modemAddress = value;
    } else if (flag == "--advert-port") {
      int port = 0;
      if (!parsePort(value, &port)) return false;
      options->advertiser.port = static_cast<uint16_t>(port);
    } else if (flag == "--advert-to") {
      if (!copyAddress(value, options->advertiser.destination)) return false;
    } else if (flag == "--advert-address") {
      if (!copyAddress(value, options->advertiser.source)) return false;
    } else if (flag == "--name") {
      options->name = value;
    } else if (flag == "--lines") {
      options->lines = std::atoi(value);
      if (options->lines < 0) return false;
    } else if (flag == "--timeout") {
      options->timeoutSeconds = std::atoi(value);
    } else if (flag == "--hold") {
      options->holdMs = std::atoi(value);
      if (options->holdMs < 0) return false;
    } else {
      return false;
    }
  }
  bool modemMode = options->mode == Options::kDial || options->mode == Options::kAnswer;
  return options->mode != Options::kNone && modemMode == options->modemLink;
}

// One side of the chat: the session over the connection and the chat on it.
// Every text of the other side is queued as it arrives: the chat's ring is
// for display and would forget the oldest of a burst longer than itself.
struct ChatSide final : NILXUtilChat::Observer {
  ChatSide(NILConnection* connection, bool asHost, const char* name)
      : session(new NILConnectionSession(connection, asHost, name)) {
    if (session) chat = new NILXUtilChat(session->Streams(), kChatChannel, 0, kChatLength, kChatEntries);
    if (chat) chat->SetObserver(this);
  }
  ~ChatSide() {
    delete chat;
    delete session;
  }
  bool Valid() const { return session && chat && chat->Valid(); }
  void OnEntry(const NILXUtilChat::Entry& entry) override {
    if (entry.sender != session->Local()->id) arrived.emplace_back(entry.text ? entry.text : "");
  }
  NILConnectionSession* session = nullptr;
  NILXUtilChat* chat = nullptr;
  std::deque<std::string> arrived;  // under the network lock
  int received = 0;
};

// Accepts the first connection as the host's side of the chat.
struct Host final : NILListenerOwner {
  explicit Host(const char* name) : name(name) {}
  bool NewConnection(NILConnection* connection) override {
    if (side) return false;
    side = new ChatSide(connection, true, name);
    return side && side->Valid();
  }
  const char* name;
  ChatSide* side = nullptr;
};

// Prints the other side's texts that arrived since the last call; the number printed.
int printNew(ChatSide* side) {
  int count = 0;
  for (; !side->arrived.empty(); side->arrived.pop_front(), ++count)
    std::printf("%s: %s\n", side->session->Remote()->Name(), side->arrived.front().c_str());
  std::fflush(stdout);
  return count;
}

// Whether the other side has acknowledged every record this side sent: until
// then the last lines may still need sending again (after a pause of the other
// side, say), and closing would lose them.
bool allAcknowledged(ChatSide* side) {
  auto* connection = dynamic_cast<NILConnectionSootwire*>(side->session->Connection());
  sootwire::SootwireLink* link = connection ? connection->Link() : nullptr;
  return !link || !link->module || link->module->Send(nullptr, 0, 0) <= 1;
}

// A whole line from standard input when one is waiting; false at end of input.
bool readInput(std::string* pending, std::deque<std::string>* lines) {
  pollfd input{0, POLLIN, 0};
  while (::poll(&input, 1, 0) > 0) {
    char buffer[512];
    ssize_t got = ::read(0, buffer, sizeof buffer);
    if (got <= 0) return false;
    pending->append(buffer, static_cast<size_t>(got));
    size_t newline;
    while ((newline = pending->find('\n')) != std::string::npos) {
      lines->push_back(pending->substr(0, std::min<size_t>(newline, kChatLength)));
      pending->erase(0, newline + 1);
    }
  }
  return true;
}

// Lines as records over the modem module that wins the race; the exit status.
int modemChat(const Options& options) {
  sootwire::GmUtil* race = sootwire::GmUtilCreate();
  const int32_t flags =
      sootwire::kGmUtilModem | (options.mode == Options::kDial ? sootwire::kGmUtilConnect : sootwire::kGmUtilListen);
  if (!race || sootwire::GmUtilStart(race, flags, options.modemAddress.c_str()) != 0) {
    std::fprintf(stderr, "gelvaro-netchat: could not start the modem\n");
    sootwire::GmUtilDestroy(race);
    return 1;
  }
  sootwire::CommModule* link = nullptr;
  std::deque<std::string> outgoing;
  std::string pending;
  bool inputOpen = options.lines < 0;
  int sent = 0, received = 0, status = -1;
  long doneAt = -1;
  const auto begin = std::chrono::steady_clock::now();
  auto elapsedMs = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count();
  };
  while (status < 0) {
    if (!link && (link = sootwire::GmUtilPoll(race))) {
      std::printf("connected\n");
      std::fflush(stdout);
    }
    if (inputOpen && !readInput(&pending, &outgoing)) inputOpen = false;
    if (link) {
      while (options.lines >= 0 && sent < options.lines)
        outgoing.push_back("line " + std::to_string(++sent) + " from " + options.name);
      while (!outgoing.empty() &&
             link->Send(outgoing.front().data(), static_cast<int>(outgoing.front().size()), 0) > 0)
        outgoing.pop_front();
      char record[kChatLength + 1];
      int length;
      while ((length = link->Recv(record, kChatLength, nullptr)) >= 0) {
        record[std::min(length, static_cast<int>(kChatLength))] = '\0';
        std::printf("peer: %s\n", record);
        ++received;
      }
      std::fflush(stdout);
      if (link->Status() == sootwire::kStatusIdle) {
        std::printf("the other side left\n");
        status = options.lines < 0 || received >= options.lines ? 0 : 1;
      }
    }
    const bool finished = options.lines >= 0 ? link && received >= options.lines && outgoing.empty()
                                             : !inputOpen && outgoing.empty();
    if (finished && doneAt < 0) doneAt = elapsedMs();
    // The last records need their acknowledgement before the call ends.
    if (doneAt >= 0 && elapsedMs() - doneAt >= kLingerMs && (!link || link->Send(nullptr, 0, 0) <= 1)) status = 0;
    if (options.timeoutSeconds > 0 && elapsedMs() > options.timeoutSeconds * 1000L) {
      std::fprintf(stderr, "gelvaro-netchat: timed out\n");
      status = 3;
    }
    ::usleep(2000);
  }
  sootwire::GmUtilDestroy(race);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, &options)) return usage();
  if (options.modemLink) return modemChat(options);
  if (!sootwire::AdvertiserConfigure(&options.advertiser)) {
    std::fprintf(stderr, "gelvaro-netchat: unusable advertiser address\n");
    return 2;
  }
  NILStartUp();
  if (!NILIsStarted()) {
    std::fprintf(stderr, "gelvaro-netchat: the network layer did not start\n");
    return 1;
  }
  NILInstallHandshakeCheck();

  Host host(options.name.c_str());
  NILListener* listener = nullptr;
  ChatSide* guest = nullptr;
  sootwire::LanAdvertiser* advertiser = nullptr;
  std::string advertName(1, ':');
  advertName += std::to_string(options.port);
  auto listen = [&] {
    NILLockHold hold;
    listener = NILConfig->CreateListener(nullptr, 0);
    if (!listener) return false;
    listener->owner = &host;
    return listener->Listen(options.port);
  };
  auto connect = [&](const std::string& address) {
    NILLockHold hold;
    NILConnection* connection = NILConfig->CreateConnection();
    if (!connection) return false;
    guest = new ChatSide(connection, false, options.name.c_str());
    return guest && guest->Valid() && connection->Connect(address.c_str(), options.port);
  };
  bool started = true;
  if (options.mode == Options::kListen) started = listen();
  if (options.mode == Options::kConnect) started = connect(options.host);
  if (options.mode == Options::kAuto) {
    NILLockHold hold;
    advertiser = sootwire::AdvertiserAcquire(8);
    started = advertiser && sootwire::Advertise(advertiser, sootwire::kGmUtilKind, advertName.c_str(), "",
                                                sootwire::kGmUtilAdvertisedText, 0) == 0;
  }

  int status = started ? -1 : 1;
  if (!started) std::fprintf(stderr, "gelvaro-netchat: could not start\n");
  std::deque<std::string> outgoing;
  std::string pending;
  bool inputOpen = options.lines < 0;
  int sent = 0;
  const auto begin = std::chrono::steady_clock::now();
  auto elapsedMs = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count();
  };
  long doneAt = -1, linkedAt = -1;
  while (status < 0) {
    PollIdle();
    if (advertiser && !listener && !guest) {
      uint32_t local = 0;
      uint32_t partner = sootwire::FindAdvertisement(advertiser, sootwire::kGmUtilKind, advertName.c_str(), &local, 0);
      char address[sootwire::kGmUtilTextBytes];
      int32_t role = partner ? sootwire::GmUtilMatchRole(partner, local, "", address) : 0;
      if (role == sootwire::kGmUtilConnect) {
        std::printf("partner %s found: connecting\n", address);
        if (!connect(address)) status = 1;
      } else if (role == sootwire::kGmUtilListen) {
        std::printf("partner found: listening on %d\n", options.port);
        if (!listen()) status = 1;
      }
      std::fflush(stdout);
    }
    ChatSide* side = guest ? guest : host.side;
    if (inputOpen && !readInput(&pending, &outgoing)) inputOpen = false;
    if (side && side->session->RemotePresent()) {
      if (linkedAt < 0) {
        std::printf("connected\n");
        linkedAt = elapsedMs();
      }
      NILLockHold hold;
      while (options.lines >= 0 && sent < options.lines)
        outgoing.push_back("line " + std::to_string(++sent) + " from " + options.name);
      while (!outgoing.empty() && side->chat->SendText(NILAll(), 0, outgoing.front().c_str())) outgoing.pop_front();
      if (elapsedMs() - linkedAt >= options.holdMs) side->received += printNew(side);
    }
    if (side && linkedAt >= 0 && side->session->Closed()) {
      {
        NILLockHold hold;  // what came in before the close is shown, held or not
        side->received += printNew(side);
      }
      std::printf("the other side left\n");
      status = options.lines < 0 || side->received >= options.lines ? 0 : 1;
    }
    const bool finished = options.lines >= 0 ? side && side->received >= options.lines && outgoing.empty()
                                             : !inputOpen && outgoing.empty();
    if (finished && doneAt < 0) doneAt = elapsedMs();
    if (doneAt >= 0 && elapsedMs() - doneAt >= kLingerMs) {
      NILLockHold hold;
      if (!side || allAcknowledged(side)) status = 0;
    }
    if (options.timeoutSeconds > 0 && elapsedMs() > options.timeoutSeconds * 1000L) {
      std::fprintf(stderr, "gelvaro-netchat: timed out\n");
      status = 3;
    }
    NILSleep(2);
  }

  {
    NILLockHold hold;
    delete guest;
    delete host.side;
    delete listener;
    if (advertiser) sootwire::AdvertiserRelease(advertiser);
  }
  NILShutDown();
  std::printf("%d live allocations\n", NILAllocCount.load());
  return status == 0 && NILAllocCount.load() != 0 ? 4 : status;
}
