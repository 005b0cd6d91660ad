/*
 * Checks the HTTP front end over real sockets, with the test itself driving the server through
 * Poll. The client sockets are non-blocking, and the helpers send or read a little and poll in
 * between. A request text built by get, bridge or events goes out through exchange or one, and
 * parse cuts the returned bytes into Reply values. Accepted bridge calls reach FakeControl, and
 * what it fires on its event table comes back through /events. Request texts hold the current port
 * and token, so they must be built after Restart and after the visit that starts the session.
 */
#include "host/components/http_front_end.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "host/com/dispatch.h"
#include "temp_home.h"

namespace {

using namespace host;
using namespace host::com;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The game's side: echoes, keeps an event table and calls it when asked.
class FakeControl final : public DispatchObject {
 public:
  static FakeControl* Create() { return new FakeControl(); }
  void Fire(const char* name, int32_t arg) {
    // Does nothing until a page has passed a table through SetGlobalEventTable.
    if (table) callMethod(table, name, {variantInt(arg)});
  }
  // Raised by both members before they look at their arguments, so a test can tell whether a
  // request reached the control at all.
  int calls = 0;

 private:
  FakeControl();
  ~FakeControl() override {
    if (table) table->Release();
  }
  static const Member kMembers[];
  IDispatch* table = nullptr;
};

const DispatchObject::Member FakeControl::kMembers[] = {
    {"Echo", 1, DISPATCH_METHOD,
     [](DispatchObject& self, uint16_t, const DispParams& params, Variant* result) {
       ++static_cast<FakeControl&>(self).calls;
       // Without an argument the result is left as it came in, and the call still succeeds.
       if (params.count && result) VariantCopy(result, &params.args[0]);
       return S_OK;
     }},
    {"SetGlobalEventTable", 2, DISPATCH_METHOD,
     [](DispatchObject& self, uint16_t, const DispParams& params, Variant*) {
       auto& me = static_cast<FakeControl&>(self);
       ++me.calls;
       IDispatch* table = nullptr;
       HRESULT read = argObject(params, 0, &table);
       if (FAILED(read)) return read;
       // The new table is held before the old one is released. If both are the same object, the
       // other order could drop its last reference in between.
       if (table) table->AddRef();
       if (me.table) me.table->Release();
       me.table = table;
       return S_OK;
     }},
};

FakeControl::FakeControl() : DispatchObject(IID_IDispatch, kMembers, std::size(kMembers)) {}

// The default status 0 stands for no reply at all; one returns such a Reply when the connection
// closes unanswered.
struct Reply {
  int status = 0;
  std::string headers;
  std::string body;
};

class HttpFrontEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = home.root / "fe";
    fs::create_directories(folder / "zyv");
    std::ofstream(folder / "zyv" / "title.html") << "<html><head><title>t</title></head><body>T</body></html>";
    std::ofstream(folder / "zyv" / "load.html") << "<html><head></head><body>L</body></html>";
    std::ofstream(folder / "zyv" / "app.js") << "export const a = 1;\n";
    // This file and the next two must stay out of reach: a type that is not served, a page outside
    // the folder, and a link inside the folder that leads to that page.
    std::ofstream(folder / "zyv" / "notes.txt") << "not served";
    std::ofstream(home.root / "secret.html") << "outside";
    fs::create_symlink(home.root / "secret.html", folder / "zyv" / "link.html");
    control = FakeControl::Create();
    Restart(HTTPFRONTEND_REQUEST_MILLISECONDS);
  }

  void Restart(int requestMilliseconds) {
    // The old server goes before the new one starts. Port 0 lets the system choose a free port, so
    // port and host are read afresh and texts built for the old server no longer fit.
    server.reset();
    server = HttpFrontEnd::Start(folder.string(), 0, 1, requestMilliseconds);
    ASSERT_TRUE(server);
    server->SetControl(control);
    port = server->Port();
    host = "127.0.0.1:" + std::to_string(port);
  }
  void TearDown() override {
    // The server is ended while the test still holds its reference to the control.
    server.reset();
    if (control) control->Release();
  }

  // A client of 127.0.0.1, or of another loopback address (127.0.0.from).
  int connectClient(int from = 1) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (from != 1) {
      sockaddr_in source{};
      source.sin_family = AF_INET;
      // With from at 2 the sum is 127.0.0.2. Binding before connecting makes the server see that
      // address as the client's.
      source.sin_addr.s_addr = htonl(INADDR_LOOPBACK - 1 + static_cast<uint32_t>(from));
      EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof(source)), 0);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The system completes the connection from the listening queue, so this returns although the
    // server has not been polled yet.
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    // Set after connecting, because from here on a blocking read would keep the test from calling
    // Poll, and the reply it waits for would never be made.
    fcntl(fd, F_SETFL, O_NONBLOCK);
    return fd;
  }

  // Sends each piece with server passes between them, then reads count
  // replies (or until the server closes or five seconds pass).
  std::vector<Reply> exchange(const std::vector<std::string>& pieces, size_t count = 1, bool close = false) {
    int fd = connectClient();
    for (const std::string& piece : pieces) {
      size_t sent = 0;
      // A send may take part of a piece or, with the buffer full, nothing. The Poll in the loop
      // lets the server drain the socket before the next try; an error other than EAGAIN gives the
      // piece up.
      while (sent < piece.size()) {
        // MSG_NOSIGNAL turns a send to a closed connection into an error. Without it the signal
        // would end the whole test program.
        ssize_t n = ::send(fd, piece.data() + sent, piece.size() - sent, MSG_NOSIGNAL);
        if (n > 0) sent += static_cast<size_t>(n);
        else if (n < 0 && errno != EAGAIN) break;
        server->Poll();
      }
      server->Poll();
    }
    if (close) {
      ::close(fd);
      // Gives the server passes in which to notice that the client has gone.
      for (int i = 0; i < 5; ++i) server->Poll();
      return {};
    }
    std::vector<Reply> replies = receive(fd, count);
    ::close(fd);
    return replies;
  }

  // Reads count replies from fd (or until the server closes or five seconds
  // pass), with server passes between.
  std::vector<Reply> receive(int fd, size_t count = 1) {
    std::string received;
    std::vector<Reply> replies;
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (replies.size() < count && Clock::now() < deadline) {
      server->Poll();
      char buffer[4096];
      ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
      // Zero means the server closed. A negative result mostly means that nothing has arrived yet,
      // so the loop polls again until the deadline.
      if (n == 0) break;
      if (n > 0) received.append(buffer, static_cast<size_t>(n));
      parse(received, replies);
    }
    return replies;
  }

  // Takes whole replies off the front of received and leaves an unfinished one there, so it can be
  // called again after more bytes have arrived.
  static void parse(std::string& received, std::vector<Reply>& replies) {
    for (;;) {
      size_t end = received.find("\r\n\r\n");
      if (end == std::string::npos) return;
      Reply reply;
      // Two of the four end bytes are kept, so the last header also ends in CR LF and a search for
      // a whole header line finds it.
      reply.headers = received.substr(0, end + 2);
      // The status follows the nine characters of "HTTP/1.1 ".
      reply.status = std::atoi(received.c_str() + 9);
      size_t length = 0;
      size_t at = reply.headers.find("Content-Length: ");
      // The name with its colon and space is 16 characters long. A reply without this header is
      // taken to have no body.
      if (at != std::string::npos) length = std::stoul(reply.headers.substr(at + 16));
      // The body is still incomplete; nothing has been removed, so the next call starts again from
      // this reply's first byte.
      if (received.size() < end + 4 + length) return;
      reply.body = received.substr(end + 4, length);
      received.erase(0, end + 4 + length);
      replies.push_back(reply);
    }
  }

  Reply one(const std::string& request) {
    // Opens a new connection for each request, so whatever carries over between two calls does so
    // by token, cookie or page number.
    auto replies = exchange({request});
    return replies.empty() ? Reply{} : replies[0];
  }

  std::string get(const std::string& path, const std::string& extra = "") {
    // extra must consist of whole lines ending in CR LF, because the empty line that closes the
    // headers follows directly.
    return "GET " + path + " HTTP/1.1\r\nHost: " + host + "\r\n" + extra + "\r\n";
  }

  std::string bridge(const std::string& body, int page, const std::string& extra = "",
                     const std::string& type = "application/json") {
    // The token is read while the text is built, so a text kept from before a new session carries
    // the old token. Content-Length counts the bytes of body, which makes the text correct for any
    // body passed in.
    return "POST /bridge HTTP/1.1\r\nHost: " + host + "\r\nContent-Type: " + type + "\r\nX-Gelvaro-Token: " +
           server->Token() + "\r\nX-Gelvaro-Page: " + std::to_string(page) + "\r\n" + extra +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  }

  std::string events(int page) {
    return "GET /events HTTP/1.1\r\nHost: " + host + "\r\nX-Gelvaro-Token: " + server->Token() +
           "\r\nX-Gelvaro-Page: " + std::to_string(page) + "\r\n\r\n";
  }

  // The session's cookie, as the player's browser sends it.
  std::string cookie() { return "Cookie: gelvaro_session=" + server->Token() + "\r\n"; }

  // Serves a page to the player's tab; its number from the page's <meta>.
  int openPage() {
    Reply page =
        one(get("/fe/zyv/title.html", "Sec-Fetch-Site: same-origin\r\nSec-Fetch-Mode: navigate\r\n" + cookie()));
    EXPECT_EQ(page.status, 200);
    // The text searched for is 29 characters long, so the number begins 29 past its start. A page
    // without it gives 0, a number that bridge calls are refused for.
    size_t at = page.body.find("name=\"gelvaro-page\" content=\"");
    return at == std::string::npos ? 0 : std::atoi(page.body.c_str() + at + 29);
  }

  TempHome home;
  fs::path folder;
  std::unique_ptr<HttpFrontEnd> server;
  FakeControl* control = nullptr;
  uint16_t port = 0;
  std::string host;
};

TEST_F(HttpFrontEndTest, TheStartRedirectsToTheShownPageWithTheSessionCookie) {
  server->ShowPage("zyv/main.html");
  Reply start = one(get("/"));
  EXPECT_EQ(start.status, 302);
  EXPECT_NE(start.headers.find("Location: /fe/zyv/main.html"), std::string::npos) << start.headers;
  // Other tests rely on this length when they put a different token of 32 characters in its place.
  ASSERT_EQ(server->Token().size(), 32u);
  EXPECT_NE(start.headers.find("gelvaro_session=" + server->Token() + "; Path=/; HttpOnly; SameSite=Strict"),
            std::string::npos);
  Reply page = one(get("/fe/zyv/title.html", cookie()));
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.headers.find("Content-Type: text/html; charset=utf-8"), std::string::npos);
  EXPECT_NE(page.headers.find("Cache-Control: no-store"), std::string::npos);
  EXPECT_NE(page.body.find("<head><meta name=\"gelvaro-token\" content=\"" + server->Token() + "\">"),
            std::string::npos);
  // Copied, because the visit below comes without the cookie and replaces the session's token.
  const std::string first = server->Token();
  one(get("/"));
  EXPECT_NE(server->Token(), first) << "a new visit starts a new session";
}

TEST_F(HttpFrontEndTest, NoOtherSiteMayFrameAPageAndTheLoadPageOnlyItself) {
  one(get("/"));
  struct Row {
    const char* path;
    const char* policy;
    const char* frames;
  };
  // Error replies must carry the same two headers as served files, so the list has a path that
  // does not exist. load.html alone may be framed, and then just by this origin.
  const Row rows[] = {
      {"/fe/zyv/title.html", "default-src 'self'; frame-ancestors 'none'", "DENY"},
      {"/fe/zyv/app.js", "default-src 'self'; frame-ancestors 'none'", "DENY"},
      {"/nowhere", "default-src 'self'; frame-ancestors 'none'", "DENY"},
      {"/fe/zyv/load.html", "default-src 'self'; frame-ancestors 'self'", "SAMEORIGIN"},
  };
  for (const Row& row : rows) {
    Reply reply = one(get(row.path, cookie()));
    // The CR LF at the end of the searched text makes the policy match to its last character; a
    // longer policy that begins the same way would fail.
    EXPECT_NE(reply.headers.find(std::string("Content-Security-Policy: ") + row.policy + "\r\n"), std::string::npos)
        << row.path << "\n"
        << reply.headers;
    EXPECT_NE(reply.headers.find(std::string("X-Frame-Options: ") + row.frames + "\r\n"), std::string::npos)
        << row.path << "\n"
        << reply.headers;
  }
}

TEST_F(HttpFrontEndTest, AnotherSitesRequestsNeitherEndNorOpenThePlayersSession) {
  // What a browser sends when the player types the address: no site started the navigation.
  const std::string typed = "Sec-Fetch-Site: none\r\nSec-Fetch-Mode: navigate\r\n";
  ASSERT_EQ(one(get("/", typed)).status, 302);
  const std::string token = server->Token();
  const int page = openPage();
  const std::string call = R"({"op":"call","handle":1,"name":"Echo","args":[7]})";
  ASSERT_EQ(one(bridge(call, page)).status, 200);
  // What another page in the browser makes it send; the cookie goes along
  // here, though SameSite keeps it from most, to show it is not enough.
  const std::string image = "Sec-Fetch-Site: cross-site\r\nSec-Fetch-Mode: no-cors\r\nSec-Fetch-Dest: image\r\n";
  struct Row {
    const char* what;
    std::string request;
    int status;
  };
  // Two kinds of refusal: 403 for a request that another page or a script started, and 302 for a
  // plain page load that lacks the session's cookie. The Origin and Referer rows leave out the
  // Sec-Fetch headers, so those two headers must be enough for a refusal by themselves.
  const Row rows[] = {
      {"an image of another site", get("/", image + cookie()), 403},
      {"an image of another site, no cookie", get("/", image), 403},
      {"an image of another port", get("/", "Sec-Fetch-Site: same-site\r\nSec-Fetch-Mode: no-cors\r\n"), 403},
      {"a script of this origin", get("/", "Sec-Fetch-Site: same-origin\r\nSec-Fetch-Mode: cors\r\n"), 403},
      {"another site's form", get("/", "Origin: http://evil.example\r\n"), 403},
      {"an old browser's image", get("/", "Referer: http://evil.example/page.html\r\n"), 403},
      {"a frame of another site",
       get("/fe/zyv/title.html", "Sec-Fetch-Site: cross-site\r\nSec-Fetch-Mode: navigate\r\n" + cookie()), 403},
      {"a page without the cookie", get("/fe/zyv/title.html", "Sec-Fetch-Site: same-origin\r\n"), 302},
      {"a page with another cookie",
       get("/fe/zyv/title.html", "Cookie: gelvaro_session=" + std::string(32, '0') + "\r\n"), 302},
  };
  for (const Row& row : rows) EXPECT_EQ(one(row.request).status, row.status) << row.what;
  // Twice as many refused loads as there may be pages. If a refused load still took a page number,
  // the player's page could be pushed out; the count of 1 below shows that none did.
  for (int i = 0; i < 2 * int(HTTPFRONTEND_MAX_PAGES); ++i)
    EXPECT_EQ(one(get("/fe/zyv/title.html", image)).status, 403);
  EXPECT_EQ(server->Token(), token);
  EXPECT_EQ(server->Pages(), 1u);
  EXPECT_EQ(one(bridge(call, page)).status, 200) << "the player's tab still works";
  // The player's own navigations keep the session: a reload of the start
  // and another page of the tab.
  EXPECT_EQ(one(get("/", typed + cookie())).status, 302);
  EXPECT_EQ(server->Token(), token);
  // Opening a second page must leave the first one's number valid, so both are called.
  const int next = openPage();
  EXPECT_EQ(one(bridge(call, page)).status, 200);
  EXPECT_EQ(one(bridge(call, next)).status, 200);
}

// 20 clients that send their requests a byte at a time from 127.0.0.1 and
// four other loopback addresses: the player's request is answered while they
// trickle, and each of them is closed once its time is up.
TEST_F(HttpFrontEndTest, SlowClientsLeaveThePlayerRoomAndAreClosedInTime) {
  // The loop below runs for 1200 ms, four times the 300 ms a request may take.
  Restart(300);
  // One byte goes out about every 10 ms, so a client sends at most some 120 bytes in the loop. The
  // padding alone is 200, so no slow request is ever finished.
  const std::string slowRequest = get("/fe/zyv/app.js", "X-Pad: " + std::string(200, 'a') + "\r\n");
  std::vector<int> slow;
  for (int i = 0; i < 20; ++i) slow.push_back(connectClient(i < 4 ? 1 : 2 + i % 4));
  std::vector<Reply> good;
  size_t most = 0;
  const auto start = Clock::now();
  for (size_t sent = 0; Clock::now() - start < std::chrono::milliseconds(1200); ++sent) {
    // The result is ignored, as a client that the server has already closed can no longer send.
    for (int fd : slow) ::send(fd, slowRequest.data() + sent % slowRequest.size(), 1, MSG_NOSIGNAL);
    server->Poll();
    most = std::max(most, server->Connections());
    // Asked on the sixth round, while the slow clients are still well within their time.
    if (sent == 5) good = exchange({get("/fe/zyv/app.js")});
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(good.size(), 1u) << "the player's request was answered";
  EXPECT_EQ(good[0].status, 200);
  EXPECT_LE(most, size_t{HTTPFRONTEND_MAX_CONNECTIONS});
  for (int i = 0; i < 10; ++i) server->Poll();
  for (int fd : slow) {
    char byte;
    ssize_t n = recv(fd, &byte, 1, 0);
    // Zero or a real error means that the server has closed. EAGAIN would mean that the connection
    // is still open with nothing to read.
    EXPECT_TRUE(n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) << "a slow client still connected";
    ::close(fd);
  }
  EXPECT_EQ(server->Connections(), 0u);
}

// A client whose first request is answered at once, and which then keeps
// its connection by trickling the next request a byte at a time: it is
// closed a request's time after that request's line.
TEST_F(HttpFrontEndTest, AKeptConnectionThatTricklesItsNextRequestIsClosedInTime) {
  Restart(300);
  const int fd = connectClient();
  const std::string first = get("/fe/zyv/app.js");
  // The request is small enough to go out in one send, so the tests that need no pieces check for
  // its full size and skip the loop that exchange uses.
  ASSERT_EQ(::send(fd, first.data(), first.size(), MSG_NOSIGNAL), static_cast<ssize_t>(first.size()));
  const std::vector<Reply> replies = receive(fd);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].status, 200);
  char buffer[4096];
  // The complete request line goes out at once and just the headers trickle, so arriving bytes
  // must not keep extending the time.
  const std::string line = "GET /fe/zyv/app.js HTTP/1.1\r\n";
  ASSERT_EQ(::send(fd, line.data(), line.size(), MSG_NOSIGNAL), static_cast<ssize_t>(line.size()));
  // With 400 bytes of padding and at most about 150 sends in 1500 ms, the request cannot finish
  // before the loop ends.
  const std::string rest = "Host: " + host + "\r\nX-Pad: " + std::string(400, 'a') + "\r\n\r\n";
  bool closed = false;
  const auto start = Clock::now();
  for (size_t sent = 0; !closed && Clock::now() - start < std::chrono::milliseconds(1500); ++sent) {
    ::send(fd, rest.data() + sent % rest.size(), 1, MSG_NOSIGNAL);
    server->Poll();
    const ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
    // A close may show as an end of file or as an error such as a reset, when a byte was sent
    // after the server had closed.
    closed = n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(closed) << "the trickling client is still connected";
  ::close(fd);
  for (int i = 0; i < 5; ++i) server->Poll();
  EXPECT_EQ(server->Connections(), 0u);
}

// A browser opens connections ahead and keeps them idle until it has a
// request for them: they outlive a request's time and then serve.
TEST_F(HttpFrontEndTest, AnIdleConnectionOpenedAheadIsKeptAndServes) {
  // The client stays silent for 500 ms, five times the request time. Nothing has been sent, so no
  // request has begun whose time could run out.
  Restart(100);
  const int fd = connectClient();
  const auto start = Clock::now();
  while (Clock::now() - start < std::chrono::milliseconds(500)) {
    server->Poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const std::string request = get("/fe/zyv/app.js");
  ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
  const std::vector<Reply> replies = receive(fd);
  ::close(fd);
  ASSERT_EQ(replies.size(), 1u) << "the idle connection was closed";
  EXPECT_EQ(replies[0].status, 200);
}

TEST_F(HttpFrontEndTest, AnAddressHoldsAtMostItsShareOfConnections) {
  std::vector<int> clients;
  for (int i = 0; i < 12; ++i) clients.push_back(connectClient(2));
  for (int i = 0; i < 40; ++i) server->Poll();
  EXPECT_EQ(server->Connections(), size_t{HTTPFRONTEND_MAX_PER_ADDRESS});
  for (int i = 0; i < 24; ++i) clients.push_back(connectClient(3 + i % 3));
  for (int i = 0; i < 40; ++i) server->Poll();
  EXPECT_EQ(server->Connections(), size_t{HTTPFRONTEND_MAX_CONNECTIONS - HTTPFRONTEND_PLAYER_CONNECTIONS});
  for (int i = 0; i < int(HTTPFRONTEND_PLAYER_CONNECTIONS); ++i) clients.push_back(connectClient());
  for (int i = 0; i < 40; ++i) server->Poll();
  EXPECT_EQ(server->Connections(), size_t{HTTPFRONTEND_MAX_CONNECTIONS}) << "127.0.0.1 keeps its connections";
  for (int fd : clients) ::close(fd);
  for (int i = 0; i < 40; ++i) server->Poll();
  // With the clients gone their places must be free again, so an ordinary request is served.
  Reply page = one(get("/fe/zyv/app.js"));
  EXPECT_EQ(page.status, 200);
}

// Requests fed without the network, as the fuzz target feeds them: many in a
// row, none needing a port.
TEST_F(HttpFrontEndTest, ASocketPairsEndIsServedAsAClientOf127001) {
  // Many rounds on one server, so that a connection or descriptor left behind in each would add
  // up.
  for (int round = 0; round < 200; ++round) {
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    // Serve takes over this end: the test closes ends[0] and leaves ends[1] to the server.
    ASSERT_TRUE(server->Serve(ends[1]));
    // Asks the server to close after its reply, which is what ends the reading loop below before
    // its deadline.
    const std::string request = get("/fe/zyv/app.js", "Connection: close\r\n");
    ASSERT_EQ(::send(ends[0], request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    std::string received;
    char buffer[1024];
    fcntl(ends[0], F_SETFL, O_NONBLOCK);
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    for (ssize_t n = 0; Clock::now() < deadline;) {
      server->Poll();
      n = recv(ends[0], buffer, sizeof(buffer), 0);
      if (n > 0) received.append(buffer, static_cast<size_t>(n));
      if (n == 0) break;
    }
    ::close(ends[0]);
    std::vector<Reply> replies;
    parse(received, replies);
    ASSERT_EQ(replies.size(), 1u) << round;
    EXPECT_EQ(replies[0].status, 200);
  }
  for (int i = 0; i < 5; ++i) server->Poll();
  EXPECT_EQ(server->Connections(), 0u);
}

TEST_F(HttpFrontEndTest, RequestLinesAndHeadersAreCheckedBeforeAnythingIsServed) {
  // A request that gets no reply compares as 0, the status of the empty Reply that one returns.
  struct Row {
    std::string request;
    int status;  // 0: the connection closes unanswered
  };
  // The Host must name this server with its own port, so a right address with port 1 is refused.
  // Paths are tried with dots plain and encoded, a doubled slash, an unserved type and the link
  // out of the folder. The row with 66560, which is 65 times 1024, sends no body: it is refused on
  // the declared length alone.
  const Row rows[] = {
      {get("/fe/zyv/app.js"), 200},
      {"GET /fe/zyv/app.js HTTP/1.1\r\nHost: evil.example:" + std::to_string(port) + "\r\n\r\n", 403},
      {"GET /fe/zyv/app.js HTTP/1.1\r\nHost: 127.0.0.1:1\r\n\r\n", 403},
      {"GET /fe/zyv/app.js HTTP/1.1\r\n\r\n", 403},
      {"GARBAGE\r\n\r\n", 0},
      {"GET /fe/zyv/app.js HTTP/1.1\r\nHost " + host + "\r\n\r\n", 403},  // the line without a colon is no Host
      {"GET /fe/zyv/app.js HTTP/7.0\r\nHost: " + host + "\r\n\r\n", 505},
      {get("/fe/zyv/app.js", "X-Big: " + std::string(9 * 1024, 'a') + "\r\n"), 431},
      {get("/fe/../secret.html"), 404},
      {get("/fe/%2e%2e/secret.html"), 404},
      {get("/fe/zyv/notes.txt"), 404},
      {get("/fe/zyv/link.html"), 404},
      {get("/fe//zyv/app.js"), 404},
      {get("/fe/zyv/missing.js"), 404},
      {get("/nowhere"), 404},
      {"POST /bridge HTTP/1.1\r\nHost: " + host + "\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 411},
      {"POST /bridge HTTP/1.1\r\nHost: " + host + "\r\nContent-Length: 66560\r\n\r\n", 413},
  };
  // The request is cut to 80 characters in the message because one row carries a header of 9 KB.
  for (const Row& row : rows) EXPECT_EQ(one(row.request).status, row.status) << row.request.substr(0, 80);
}

TEST_F(HttpFrontEndTest, KeepAliveServesTwoRequestsOfOneWrite) {
  // Both requests arrive together, so the bytes after the first one's end must be kept and served
  // as the second, with the replies in the same order.
  auto replies = exchange({get("/fe/zyv/app.js") + get("/fe/zyv/title.html")}, 2);
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[0].body, "export const a = 1;\n");
  EXPECT_NE(replies[0].headers.find("text/javascript"), std::string::npos);
  EXPECT_NE(replies[1].body.find("<body>T</body>"), std::string::npos);
}

TEST_F(HttpFrontEndTest, ARequestSentOneByteAtATimeIsServed) {
  std::vector<std::string> bytes;
  // Each piece is one character, and exchange polls after every piece, so the server sees the
  // request grow in the smallest steps.
  for (char c : get("/fe/zyv/app.js")) bytes.emplace_back(1, c);
  auto replies = exchange(bytes);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].status, 200);
}

TEST_F(HttpFrontEndTest, AClientLeavingMidBodyLeavesTheServerServing) {
  one(get("/"));
  const int page = openPage();
  std::string request = bridge(R"({"op":"call","handle":1,"name":"Echo","args":[5]})", page);
  // The headers are complete but the body lacks its last 10 bytes when the client closes. The
  // server must drop the request, and the count of 0 shows that the control was not called.
  exchange({request.substr(0, request.size() - 10)}, 0, true);
  EXPECT_EQ(control->calls, 0);
  // The same text sent whole, on a new connection, to show that the page and its session survived.
  Reply reply = one(request);
  EXPECT_EQ(reply.status, 200);
  EXPECT_NE(reply.body.find("\"result\":5"), std::string::npos) << reply.body;
}

TEST_F(HttpFrontEndTest, BridgeCallsNeedTheSessionsHeaders) {
  one(get("/"));
  const int page = openPage();
  const int other = openPage();
  const std::string call = R"({"op":"call","handle":1,"name":"Echo","args":["hi"]})";
  struct Row {
    std::string request;
    int status;
  };
  std::string wrongToken = bridge(call, page);
  // Replaced in place by a token of the same length, so the request differs from the good one in
  // nothing but the token.
  wrongToken.replace(wrongToken.find(server->Token()), 32, std::string(32, '0'));
  std::string noToken = bridge(call, page);
  // Renames the header at equal length, which leaves a request with no token header at all.
  noToken.replace(noToken.find("X-Gelvaro-Token"), 15, "X-Gelvaro-Other");
  // 403 is for a request that fails the session checks: foreign Origin, wrong or absent token,
  // another content type, a page number that was not handed out. "application/jsonp" shows that
  // the type must match whole and not by its beginning. 400 is for a body that cannot be used: 17
  // nested brackets, or a handle this page does not have.
  const Row rows[] = {
      {bridge(call, page), 200},
      {bridge(call, page, "Origin: http://" + host + "\r\n"), 200},
      {bridge(call, page, "Origin: http://localhost:" + std::to_string(port) + "\r\n"), 200},
      {bridge(call, page, "Origin: http://evil.example\r\n"), 403},
      {wrongToken, 403},
      {noToken, 403},
      {bridge(call, page, "", "text/plain"), 403},
      {bridge(call, page, "", "application/jsonp"), 403},
      {bridge(call, 99), 403},
      {bridge(call, 0), 403},
      {bridge(std::string(17, '[') + std::string(17, ']'), page), 400},
      {bridge(R"({"op":"readObject","handle":2})", page), 400},
  };
  // Measured as a difference: the first three rows are the good ones and call Echo once each.
  const int before = control->calls;
  for (const Row& row : rows) EXPECT_EQ(one(row.request).status, row.status) << row.request;
  EXPECT_EQ(control->calls - before, 3) << "only the good calls reached the control";
  // A page object of one page is no handle of another.
  Reply made = one(bridge(R"({"op":"newObject","properties":{"a":1}})", other));
  ASSERT_EQ(made.status, 200);
  // The object got handle 2 on its own page, the next after the control's 1. The same number on
  // the other page is refused, so handles are looked up per page.
  EXPECT_EQ(one(bridge(R"({"op":"readObject","handle":2})", other)).status, 200);
  EXPECT_EQ(one(bridge(R"({"op":"readObject","handle":2})", page)).status, 400);
}

TEST_F(HttpFrontEndTest, EventsReachTheirOwnPageInOrderAndTheFarewellEndsThem) {
  one(get("/"));
  const int main = openPage();
  const int other = openPage();
  Reply table = one(bridge(R"({"op":"newEventTable","handlers":["FrontEndLoaded","Score"]})", main));
  ASSERT_EQ(table.status, 200);
  // The new table has handle 2 on this page, and the call passes it to the control as an argument
  // by that number. The later Fire calls go through it.
  one(bridge(R"({"op":"call","handle":1,"name":"SetGlobalEventTable","args":[{"handle":2}]})", main));
  // Fired while no event request waits: the next one takes them, in order.
  control->Fire("FrontEndLoaded", 1);
  control->Fire("Score", 2);
  Reply first = one(events(main));
  EXPECT_EQ(first.body, R"({"events":[{"args":[1],"event":"FrontEndLoaded"},{"args":[2],"event":"Score"}]})");
  // The other page has none: its request waits out its second.
  const auto start = Clock::now();
  // Held open until the wait is over and then answered with an empty list. The check asks for 900
  // ms, not the full second, to leave room for timing.
  Reply none = one(events(other));
  EXPECT_EQ(none.body, R"({"events":[]})");
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(900));
  // A waiting request is answered as soon as its page has an event.
  int fd = connectClient();
  const std::string waiting = events(main);
  ASSERT_EQ(::send(fd, waiting.data(), waiting.size(), MSG_NOSIGNAL), static_cast<ssize_t>(waiting.size()));
  // These passes let the server read the request and set it waiting. If the event were fired
  // earlier, this would be the queued case tested above.
  for (int i = 0; i < 5; ++i) server->Poll();
  control->Fire("Score", 3);
  std::string received;
  std::vector<Reply> replies;
  // Half the waiting time: an answer within it must come from the event and not from the wait
  // running out.
  const auto deadline = Clock::now() + std::chrono::milliseconds(500);
  while (replies.empty() && Clock::now() < deadline) {
    server->Poll();
    char buffer[1024];
    ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
    if (n > 0) received.append(buffer, static_cast<size_t>(n));
    parse(received, replies);
  }
  ::close(fd);
  ASSERT_EQ(replies.size(), 1u) << "answered before the second was up";
  EXPECT_EQ(replies[0].body, R"({"events":[{"args":[3],"event":"Score"}]})");
  // Closing answers a waiting request with the farewell; nothing follows.
  fd = connectClient();
  ASSERT_EQ(::send(fd, waiting.data(), waiting.size(), MSG_NOSIGNAL), static_cast<ssize_t>(waiting.size()));
  // The request must already be waiting when Close runs, since no Poll follows that could read it.
  for (int i = 0; i < 5; ++i) server->Poll();
  server->Close("goodbye");
  received.clear();
  replies.clear();
  char buffer[1024];
  // Close has written the farewell itself. The socket is non-blocking, so the loop ends when the
  // server has closed or nothing is left to read.
  for (ssize_t n; (n = recv(fd, buffer, sizeof(buffer), 0)) > 0;) received.append(buffer, static_cast<size_t>(n));
  parse(received, replies);
  ::close(fd);
  ASSERT_EQ(replies.size(), 1u) << received;
  EXPECT_EQ(replies[0].body, R"({"events":[],"farewell":"goodbye"})");
  EXPECT_EQ(server->Pages(), 0u);
}

TEST_F(HttpFrontEndTest, TheFarewellIsJsonWhateverItsText) {
  one(get("/"));
  const int page = openPage();
  // Holds what JSON must escape, a quote, a backslash and control characters, and then a two-byte
  // UTF-8 character that must come through whole.
  const std::string farewell = "say \"bye\"\\ \n\t\x01 \xC3\xA9";
  int fd = connectClient();
  const std::string waiting = events(page);
  ASSERT_EQ(::send(fd, waiting.data(), waiting.size(), MSG_NOSIGNAL), static_cast<ssize_t>(waiting.size()));
  for (int i = 0; i < 5; ++i) server->Poll();
  server->Close(farewell);
  std::string received;
  std::vector<Reply> replies;
  char buffer[1024];
  for (ssize_t n; (n = recv(fd, buffer, sizeof(buffer), 0)) > 0;) received.append(buffer, static_cast<size_t>(n));
  parse(received, replies);
  ::close(fd);
  ASSERT_EQ(replies.size(), 1u) << received;
  // With exceptions switched off, a malformed body gives a discarded value, so the test fails with
  // the body shown instead of throwing.
  const nlohmann::json reply = nlohmann::json::parse(replies[0].body, nullptr, false);
  ASSERT_FALSE(reply.is_discarded()) << replies[0].body;
  EXPECT_EQ(reply.value("farewell", ""), farewell);
  EXPECT_EQ(reply["events"], nlohmann::json::array());
}

TEST(HttpFrontEndPort, ComesFromTheEnvironment) {
  struct Row {
    const char* value;
    uint16_t port;
  };
  // 0 is a valid choice and is kept. 65536 is one more than 16 bits can hold and falls back to
  // 47810; simply cutting it to 16 bits would give 0.
  const Row rows[] = {{nullptr, 47810}, {"0", 0}, {"5000", 5000}, {"65536", 47810}, {"x1", 47810}, {"", 47810}};
  for (const Row& row : rows) {
    if (row.value) setenv("GELVARO_HTTP_PORT", row.value, 1);
    else unsetenv("GELVARO_HTTP_PORT");
    EXPECT_EQ(httpFrontEndPort(), row.port) << (row.value ? row.value : "unset");
  }
  // The environment belongs to the whole process, so the last row's value must not reach later
  // tests.
  unsetenv("GELVARO_HTTP_PORT");
}

TEST(HttpFrontEndStart, AMissingFolderOrABusyPortIsRefused) {
  TempHome home;
  EXPECT_FALSE(HttpFrontEnd::Start((home.root / "none").string(), 0));
  auto first = HttpFrontEnd::Start(home.root.string(), 0);
  ASSERT_TRUE(first);
  // first is still alive here and holds the port, which is what makes it busy.
  EXPECT_FALSE(HttpFrontEnd::Start(home.root.string(), first->Port()));
}

}  // namespace

// A 3 x 2 frame the preview's source hands out while a test sets it.
bool g_previewFrameShown = false;
// Returning false means there is no frame, and the outputs are then left untouched. The flag is a
// global because a plain function has no other state to look at. The six pixels fill two rows of
// three.
bool threeByTwoFrame(std::vector<uint32_t>* pixels, int* width, int* height) {
  if (!g_previewFrameShown) return false;
  *pixels = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFF000000, 0xFFFFFFFF, 0xFF808080};
  *width = 3;
  *height = 2;
  return true;
}

TEST_F(HttpFrontEndTest, ThePreviewFrameIsAPngForTheSessionsTabOnly) {
  // The source is set by a free function and not on the server, so it stays until it is replaced;
  // the test takes it out again near its end.
  HTTPFRONTEND_SetPreviewSource(threeByTwoFrame);
  g_previewFrameShown = false;
  openPage();
  EXPECT_EQ(one(get("/frame/preview.png", cookie())).status, 404) << "no frame yet";
  g_previewFrameShown = true;
  // The source is asked on the request, so the frame appears as soon as the flag is set, without a
  // restart.
  const Reply frame = one(get("/frame/preview.png", cookie()));
  EXPECT_EQ(frame.status, 200);
  EXPECT_NE(frame.headers.find("Content-Type: image/png"), std::string::npos) << frame.headers;
  EXPECT_NE(frame.headers.find("Cache-Control: no-store"), std::string::npos);
  // Guards the two cuts below, which reach up to byte 24.
  ASSERT_GE(frame.body.size(), 24u);
  EXPECT_EQ(frame.body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // A PNG starts with 8 signature bytes, then 4 of length and 4 of chunk type, so width and height
  // stand at 16 to 23, high byte first. The explicit length 8 is needed because the text contains
  // zero bytes, at which a plain literal would end.
  EXPECT_EQ(frame.body.substr(16, 8), std::string("\0\0\0\3\0\0\0\2", 8)) << "width 3, height 2";
  // The session is checked before the frame: a frame exists at this moment, yet the answer is 403
  // and not the picture.
  EXPECT_EQ(one(get("/frame/preview.png")).status, 403) << "without the session's cookie";
  EXPECT_EQ(one(get("/frame/preview.png", "Cookie: gelvaro_session=" + std::string(32, '0') + "\r\n")).status, 403);
  HTTPFRONTEND_SetPreviewSource(nullptr);
  // Without a source the answer is the same 404 as for a source that has no frame.
  EXPECT_EQ(one(get("/frame/preview.png", cookie())).status, 404);
}
