#pragma once
// The front end served to a real browser: an HTTP/1.1 server on 127.0.0.1
// (libmicrohttpd in its external-select mode, so it runs only when Poll is
// called from the message loop and every automation call stays on the main
// thread). Routes:
//   GET  /          starts the tab's session (a random token in a SameSite
//                   cookie and in every page served) and redirects to the
//                   shown page; a browser that already holds the cookie keeps
//                   its session
//   GET  /fe/NAME   a file of the front-end folder (html, css, js, gif, png,
//                   svg, json; no "..", nothing outside the folder); a page
//                   opens a page session, and only for a navigation of this
//                   server's own pages that carries the session's cookie
//                   (another site's request, image or script opens none, ends
//                   none, and may not frame a page)
//   POST /bridge    one page-bridge request (page_bridge.h), its JSON reply
//   GET  /events    the page's queued events, at once or after 25 s
//   GET  /frame/preview.png
//                   the create-player preview's last frame as a PNG, to the
//                   session's tab (its cookie) only; 404 without a frame
// /bridge and /events need the Host and any Origin of this server, the
// session's token in X-Gelvaro-Token and the page's number in X-Gelvaro-Page;
// /bridge also a JSON Content-Type. Request line and headers are at most
// 8 KiB, a body at most 64 KiB by Content-Length (no chunked bodies); a
// request must be whole within 15 s of its request line and within 15 s past
// the idle time (the event wait and 30 s) after the connection's start or
// its last reply; a connection idle that long is closed, and a refused
// request closes its connection. At most 32 connections are
// open (a browser keeps a pool of them for each kind of request, and more
// would be cut as they come); an address other than 127.0.0.1 (the address of the player's browser and every page in it) holds
// at most 8, and the other addresses together leave 6 to 127.0.0.1.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/com/com.h"

namespace host {

constexpr uint16_t HTTPFRONTEND_DEFAULT_PORT = 47810;
constexpr size_t HTTPFRONTEND_MAX_HEADERS = 8 * 1024;
constexpr size_t HTTPFRONTEND_MAX_BODY = 64 * 1024;
constexpr unsigned HTTPFRONTEND_MAX_CONNECTIONS = 32;
constexpr unsigned HTTPFRONTEND_MAX_PER_ADDRESS = 8;
constexpr unsigned HTTPFRONTEND_PLAYER_CONNECTIONS = 6;
constexpr unsigned HTTPFRONTEND_MAX_PAGES = 16;
constexpr int HTTPFRONTEND_POLL_SECONDS = 25;
constexpr int HTTPFRONTEND_REQUEST_MILLISECONDS = 15000;
static_assert(HTTPFRONTEND_PLAYER_CONNECTIONS <= HTTPFRONTEND_MAX_PER_ADDRESS &&
              HTTPFRONTEND_MAX_PER_ADDRESS <= HTTPFRONTEND_MAX_CONNECTIONS - HTTPFRONTEND_PLAYER_CONNECTIONS);

// Where the preview's frames come from: the last frame's pixels (0xXXRRGGBB,
// rows top first) and size; false without one.
using PreviewFrameSource = bool (*)(std::vector<uint32_t>* pixels, int* width, int* height);
void HTTPFRONTEND_SetPreviewSource(PreviewFrameSource source);
// The source's frame encoded as a PNG (opaque); false without a frame.
bool HTTPFRONTEND_PreviewPng(std::string* png);

class HttpFrontEnd {
 public:
  // Listens on 127.0.0.1:port (0 takes a free port) and serves the files of
  // folder. Null (printed) when the server cannot start. An event request
  // waits pollSeconds; a connection whose request (its headers and body) is
  // not whole requestMilliseconds after its request line, or that long past
  // the idle time after the connection's start or its last reply, is closed.
  static std::unique_ptr<HttpFrontEnd> Start(const std::string& folder, uint16_t port,
                                             int pollSeconds = HTTPFRONTEND_POLL_SECONDS,
                                             int requestMilliseconds = HTTPFRONTEND_REQUEST_MILLISECONDS);
  ~HttpFrontEnd();
  HttpFrontEnd(const HttpFrontEnd&) = delete;
  HttpFrontEnd& operator=(const HttpFrontEnd&) = delete;

  uint16_t Port() const;
  // The object the pages' sessions reach as handle 1 (one reference kept);
  // the pages served before start new sessions.
  void SetControl(com::IDispatch* control);
  // Serves a connected stream socket, which it then owns, as a client of
  // 127.0.0.1: requests fed without the network (a socket pair's end). False
  // when the server cannot take it (the socket is closed then too).
  bool Serve(int socket);
  // Serves what is ready without waiting; answers waiting event requests
  // whose page has events or whose time is up.
  void Poll();
  // The page "/" sends the tab to, a name inside the folder ("zyv/title.html").
  void ShowPage(const std::string& page);
  // Answers every waiting event request with {"events": [], "farewell": text}
  // (any text: the reply is JSON made by the JSON library),
  // gives the answers a moment to leave, and stops serving.
  void Close(const std::string& farewell);
  // The session token (empty before "/" was served), the live page sessions
  // and the open connections.
  const std::string& Token() const;
  size_t Pages() const;
  size_t Connections() const;

  struct Server;

 private:
  explicit HttpFrontEnd(std::unique_ptr<Server> server);
  std::unique_ptr<Server> server;
};

// The port GELVARO_HTTP_PORT names (0 to 65535), else the default.
uint16_t httpFrontEndPort();

}  // namespace host
