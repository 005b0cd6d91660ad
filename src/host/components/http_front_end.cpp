// The JSON is made without exceptions: nothing here may call a member that
// would throw (it would end the program).
#define JSON_NOEXCEPTION
#include "host/components/http_front_end.h"

#include <png.h>

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string_view>
#include <thread>
#include <unordered_map>

#include "host/components/page_bridge.h"
#include "host/system/system.h"

namespace host {

namespace {
PreviewFrameSource g_previewSource = nullptr;
}  // namespace

void HTTPFRONTEND_SetPreviewSource(PreviewFrameSource source) { g_previewSource = source; }

bool HTTPFRONTEND_PreviewPng(std::string* png) {
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  if (!png || !g_previewSource || !g_previewSource(&pixels, &width, &height) || width <= 0 || height <= 0 ||
      pixels.size() != size_t(width) * size_t(height))
    return false;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(width);
  image.height = png_uint_32(height);
  // The frame's words are 0xXXRRGGBB: BGRA bytes whose alpha is not kept.
  image.format = PNG_FORMAT_BGRA;
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr)) return false;
  png->assign(size, '\0');
  if (!png_image_write_to_memory(&image, png->data(), &size, 0, pixels.data(), 0, nullptr)) return false;
  png->resize(size);
  return true;
}

namespace {

using Clock = std::chrono::steady_clock;
using json = nlohmann::json;

constexpr size_t kMaxFile = 4 * 1024 * 1024;
constexpr const char* kPagePrefix = "/fe/";
constexpr const char* kCookie = "gelvaro_session";
// A connection idle this long past an event request's wait is closed.
constexpr int kIdleSecondsPastPoll = 30;
// The load pages frame themselves (two load browsers are two frames of one
// tab); every other page may be framed by nothing.
constexpr const char* kSecurityPolicy = "default-src 'self'; frame-ancestors 'none'";
constexpr const char* kSelfFramedPolicy = "default-src 'self'; frame-ancestors 'self'";

// A connection as the limits see it: its address, and by when the request
// it waits for must be whole.
struct Link {
  uint32_t address = 0;  // IPv4, host order
  Clock::time_point deadline{};
  bool served = false;  // its request is answered (or being answered)
  bool cut = false;     // closed for taking too long
};

// The per-request state libmicrohttpd keeps for us between calls.
struct Request {
  bool tooLarge = false;  // the body passed its bound
  bool waiting = false;   // an event request suspended until events come
  bool resumed = false;
  int page = 0;
  std::string body;
};

struct PageSession {
  explicit PageSession(com::IDispatch* control) : bridge(control) {}
  PageBridge bridge;
  MHD_Connection* waiting = nullptr;
  Request* waitingRequest = nullptr;
  Clock::time_point deadline{};
  uint64_t order = 0;
};

const char* contentTypeOf(std::string_view name) {
  static const std::pair<const char*, const char*> kTypes[] = {
      {".html", "text/html; charset=utf-8"}, {".css", "text/css; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"}, {".gif", "image/gif"},
      {".png", "image/png"}, {".svg", "image/svg+xml"},
      {".json", "application/json"}};
  for (const auto& [extension, type] : kTypes)
    if (name.size() > std::strlen(extension) && name.ends_with(extension)) return type;
  return nullptr;
}

// A name inside the front-end folder: components of letters, digits, '_',
// '-' and '.', none empty, "." or "..".
bool safeRelativeName(std::string_view name) {
  if (name.empty() || name.size() > 255) return false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view part = name.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    for (char c : part)
      if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
            c == '.'))
        return false;
    start = end + 1;
  }
  return true;
}

bool equalInConstantTime(const std::string& a, const char* b) {
  if (!b || a.empty() || std::strlen(b) != a.size()) return false;
  unsigned char differ = 0;
  for (size_t i = 0; i < a.size(); ++i) differ |= static_cast<unsigned char>(a[i] ^ b[i]);
  return differ == 0;
}

std::string randomToken() {
  unsigned char bytes[16];
  size_t got = 0;
  while (got < sizeof(bytes)) {
    ssize_t n = getrandom(bytes + got, sizeof(bytes) - got, 0);
    if (n <= 0) return {};
    got += static_cast<size_t>(n);
  }
  static const char kHex[] = "0123456789abcdef";
  std::string token;
  for (unsigned char b : bytes) {
    token += kHex[b >> 4];
    token += kHex[b & 15];
  }
  return token;
}

MHD_Result countHeader(void* total, MHD_ValueKind, const char* key, const char* value) {
  *static_cast<size_t*>(total) += std::strlen(key) + (value ? std::strlen(value) : 0) + 4;
  return MHD_YES;
}

}  // namespace

struct HttpFrontEnd::Server {
  com::IDispatch* control = nullptr;
  std::string folder;  // the front-end folder, resolved, ending in '/'
  MHD_Daemon* daemon = nullptr;
  uint16_t port = 0;
  std::chrono::seconds pollTime{HTTPFRONTEND_POLL_SECONDS};
  std::string token;
  std::string shownPage = "zyv/title.html";
  std::map<int, std::unique_ptr<PageSession>> pages;
  int nextPage = 1;
  uint64_t nextOrder = 0;
  std::string farewell;  // set once the server is closing
  std::chrono::milliseconds requestTime{HTTPFRONTEND_REQUEST_MILLISECONDS};
  std::chrono::seconds idleTime{HTTPFRONTEND_POLL_SECONDS + kIdleSecondsPastPoll};
  std::unordered_map<MHD_Connection*, Link> links;

  ~Server() {
    for (auto& [number, page] : pages) wake(*page);
    if (daemon) MHD_stop_daemon(daemon);
    pages.clear();
    if (control) control->Release();
  }

  static MHD_Result Answer(void* context, MHD_Connection* connection, const char* url, const char* method,
                           const char*, const char* upload, size_t* uploadSize, void** state) {
    return static_cast<Server*>(context)->answer(connection, url, method, upload, uploadSize, state);
  }

  static void Completed(void* context, MHD_Connection* connection, void** state, MHD_RequestTerminationCode code) {
    auto* self = static_cast<Server*>(context);
    if (code == MHD_REQUEST_TERMINATED_COMPLETED_OK) self->awaitNext(connection);
    auto* request = static_cast<Request*>(*state);
    if (!request) return;
    self->forgetWaiting(connection);
    delete request;
    *state = nullptr;
  }

  unsigned connectionsFrom(uint32_t address) const {
    unsigned count = 0;
    for (const auto& [connection, link] : links) count += link.address == address;
    return count;
  }

  // A new connection of another address than 127.0.0.1, the player's
  // browser's (and every page's in it): refused past 8 of its address, or
  // when the other addresses would take the connections kept for the player.
  static MHD_Result Accept(void* context, const sockaddr* address, socklen_t length) {
    auto* self = static_cast<Server*>(context);
    if (!address || address->sa_family != AF_INET || length < static_cast<socklen_t>(sizeof(sockaddr_in)))
      return MHD_NO;
    const uint32_t from = ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr);
    if (from == INADDR_LOOPBACK) return MHD_YES;
    const unsigned others = static_cast<unsigned>(self->links.size()) - self->connectionsFrom(INADDR_LOOPBACK);
    if (self->connectionsFrom(from) >= HTTPFRONTEND_MAX_PER_ADDRESS ||
        others >= HTTPFRONTEND_MAX_CONNECTIONS - HTTPFRONTEND_PLAYER_CONNECTIONS) {
      componentLog("HttpFrontEnd::Accept - refused a connection of %u.%u.%u.%u: its addresses hold their share\n",
                   from >> 24, (from >> 16) & 255, (from >> 8) & 255, from & 255);
      return MHD_NO;
    }
    return MHD_YES;
  }

  static void Connected(void* context, MHD_Connection* connection, void**, MHD_ConnectionNotificationCode code) {
    auto* self = static_cast<Server*>(context);
    if (code == MHD_CONNECTION_NOTIFY_CLOSED) {
      self->links.erase(connection);
      return;
    }
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    Link link;
    if (info && info->client_addr && info->client_addr->sa_family == AF_INET)
      link.address = ntohl(reinterpret_cast<const sockaddr_in*>(info->client_addr)->sin_addr.s_addr);
    self->links[connection] = link;
    self->awaitNext(connection);
  }

  void markServed(MHD_Connection* connection) {
    if (auto link = links.find(connection); link != links.end()) link->second.served = true;
  }

  // A connection new or kept alive after a reply: its next request must be
  // whole within the idle time and a request's time, and within a request's
  // time of its request line. An idle connection (a browser opens a pool of
  // them ahead) sends no byte and is closed by the library's idle timeout
  // first; one that trickles its request, each byte restarting that
  // timeout, is cut.
  void awaitNext(MHD_Connection* connection) {
    if (auto link = links.find(connection); link != links.end()) {
      link->second.served = false;
      link->second.deadline = Clock::now() + idleTime + requestTime;
    }
  }

  // A request line is whole (the library's URI log): the rest of its
  // request has a request's time. Null: the request's state begins empty.
  static void* RequestLine(void* context, const char*, MHD_Connection* connection) {
    auto* self = static_cast<Server*>(context);
    if (auto link = self->links.find(connection); link != self->links.end())
      link->second.deadline = std::min(link->second.deadline, Clock::now() + self->requestTime);
    return nullptr;
  }

  // Closes the connections whose request is not whole in time: the socket
  // is shut, so the library sees its end on the next run and frees it.
  void cutSlowRequests(Clock::time_point now) {
    for (auto& [connection, link] : links) {
      if (link.served || link.cut || now < link.deadline) continue;
      const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
      if (!info) continue;
      componentLog("HttpFrontEnd::Poll - closed a connection whose request was not whole in time\n");
      shutdown(info->connect_fd, SHUT_RDWR);
      link.cut = true;
    }
  }

  void forgetWaiting(MHD_Connection* connection) {
    for (auto& [number, page] : pages)
      if (page->waiting == connection) {
        page->waiting = nullptr;
        page->waitingRequest = nullptr;
      }
  }

  MHD_Result send(MHD_Connection* connection, unsigned status, const std::string& body, const char* type,
                  const char* location = nullptr, const std::string& cookie = {}, bool selfFramed = false,
                  bool close = false) {
    markServed(connection);
    MHD_Response* response =
        MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY);
    if (!response) return MHD_NO;
    if (type) MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, type);
    MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
    MHD_add_response_header(response, "Content-Security-Policy", selfFramed ? kSelfFramedPolicy : kSecurityPolicy);
    MHD_add_response_header(response, "X-Frame-Options", selfFramed ? "SAMEORIGIN" : "DENY");
    MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
    if (location) MHD_add_response_header(response, MHD_HTTP_HEADER_LOCATION, location);
    if (!cookie.empty()) MHD_add_response_header(response, MHD_HTTP_HEADER_SET_COOKIE, cookie.c_str());
    if (close) MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
    MHD_Result queued = MHD_queue_response(connection, status, response);
    MHD_destroy_response(response);
    return queued;
  }

  MHD_Result refuse(MHD_Connection* connection, unsigned status, const char* why) {
    componentLog("HttpFrontEnd::answer - refused (%u): %s\n", status, why);
    json reply = json::object();
    reply["error"] = why;
    // A refused client keeps no connection of the player's share.
    return send(connection, status, reply.dump(), "application/json", nullptr, {}, false, true);
  }

  static const char* header(MHD_Connection* connection, const char* name) {
    return MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
  }

  // Whether a URL is of this server: its origin, alone or before a path.
  bool sameServerUrl(const char* value) const {
    if (!value) return false;
    const char* path = std::strchr(value + (std::strncmp(value, "http://", 7) == 0 ? 7 : 0), '/');
    const std::string origin = path ? std::string(value, path) : std::string(value);
    return sameServer(origin.c_str(), true);
  }

  // Why a request may not start a session or open a page; null when it is a
  // navigation of this server's own pages or one the player typed. A browser
  // says with its fetch metadata when another site, an image, a frame's
  // parent or a script asks; where it sends none, the Origin or Referer
  // tells another site's request.
  const char* navigationRefusal(MHD_Connection* connection) const {
    const char* site = header(connection, "Sec-Fetch-Site");
    if (site && std::strcmp(site, "same-origin") != 0 && std::strcmp(site, "none") != 0)
      return "a request of another site";
    const char* mode = header(connection, "Sec-Fetch-Mode");
    if (mode && std::strcmp(mode, "navigate") != 0) return "a page is opened only by a navigation";
    const char* origin = header(connection, MHD_HTTP_HEADER_ORIGIN);
    if (origin && !sameServer(origin, true)) return "foreign origin";
    const char* referer = header(connection, MHD_HTTP_HEADER_REFERER);
    if (!site && referer && !sameServerUrl(referer)) return "a request of another site";
    return nullptr;
  }

  bool holdsSessionCookie(MHD_Connection* connection) const {
    return equalInConstantTime(token, MHD_lookup_connection_value(connection, MHD_COOKIE_KIND, kCookie));
  }

  std::string sessionCookie() const {
    return std::string(kCookie) + "=" + token + "; Path=/; HttpOnly; SameSite=Strict";
  }

  bool sameServer(const char* value, bool withScheme) const {
    if (!value) return false;
    char suffix[8];
    std::snprintf(suffix, sizeof(suffix), ":%u", static_cast<unsigned>(port));
    const char* const hosts[] = {"127.0.0.1", "localhost"};
    for (const char* host : hosts) {
      std::string expected = withScheme ? "http://" : "";
      expected.append(host).append(suffix);
      if (expected == value) return true;
    }
    return false;
  }

  // The headers every bridge and event request carries; the page's number.
  const char* bridgeRefusal(MHD_Connection* connection, bool post, int* page) {
    const char* origin = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_ORIGIN);
    if (origin && !sameServer(origin, true)) return "foreign origin";
    if (post) {
      const char* type = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_TYPE);
      if (!type || std::strncmp(type, "application/json", 16) != 0 || (type[16] != 0 && type[16] != ';'))
        return "the body must be application/json";
    }
    if (!equalInConstantTime(token, MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "X-Gelvaro-Token")))
      return "no session token";
    const char* number = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "X-Gelvaro-Page");
    char* end = nullptr;
    long value = number ? std::strtol(number, &end, 10) : 0;
    if (!number || *number == 0 || *end != 0 || value <= 0 || value >= nextPage || !pages.count(int(value)))
      return "no such page";
    *page = int(value);
    return nullptr;
  }

  MHD_Result answer(MHD_Connection* connection, const char* url, const char* method, const char* upload,
                    size_t* uploadSize, void** state) {
    auto* request = static_cast<Request*>(*state);
    if (!request) {
      request = new (std::nothrow) Request;
      if (!request) return MHD_NO;
      *state = request;
      return checkHeaders(connection, url, method, request);
    }
    if (*uploadSize > 0) {
      if (request->body.size() + *uploadSize > HTTPFRONTEND_MAX_BODY) request->tooLarge = true;
      else request->body.append(upload, *uploadSize);
      *uploadSize = 0;
      return MHD_YES;
    }
    if (request->tooLarge) return refuse(connection, MHD_HTTP_CONTENT_TOO_LARGE, "a body is at most 64 KiB");
    if (request->waiting) return answerEvents(connection, request);
    const std::string_view path(url);
    if (std::strcmp(method, "POST") == 0 && path == "/bridge") return answerBridge(connection, request);
    if (std::strcmp(method, "GET") == 0 && path == "/events") return answerEvents(connection, request);
    if (std::strcmp(method, "GET") == 0 && path == "/") return answerStart(connection);
    if (std::strcmp(method, "GET") == 0 && path == "/frame/preview.png") return answerPreview(connection);
    if (std::strcmp(method, "GET") == 0 && path.starts_with(kPagePrefix))
      return answerFile(connection, path.substr(std::strlen(kPagePrefix)));
    return refuse(connection, MHD_HTTP_NOT_FOUND, "no such address");
  }

  // Bounds and origin of every request before its body is read.
  MHD_Result checkHeaders(MHD_Connection* connection, const char* url, const char* method, Request* request) {
    size_t headers = std::strlen(url) + std::strlen(method) + 16;
    MHD_get_connection_values(connection, MHD_HEADER_KIND, countHeader, &headers);
    if (headers > HTTPFRONTEND_MAX_HEADERS)
      return refuse(connection, MHD_HTTP_REQUEST_HEADER_FIELDS_TOO_LARGE, "the header block is at most 8 KiB");
    if (!sameServer(MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_HOST), false))
      return refuse(connection, MHD_HTTP_FORBIDDEN, "foreign host");
    if (MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_TRANSFER_ENCODING))
      return refuse(connection, MHD_HTTP_LENGTH_REQUIRED, "a body is sent with its Content-Length");
    const char* length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
    if (length) {
      char* end = nullptr;
      unsigned long long bytes = std::strtoull(length, &end, 10);
      if (*length == 0 || *end != 0 || bytes > HTTPFRONTEND_MAX_BODY)
        return refuse(connection, MHD_HTTP_CONTENT_TOO_LARGE, "a body is at most 64 KiB");
    }
    if (std::strcmp(url, "/bridge") == 0 || std::strcmp(url, "/events") == 0) {
      const char* why = bridgeRefusal(connection, std::strcmp(url, "/bridge") == 0, &request->page);
      if (why) return refuse(connection, MHD_HTTP_FORBIDDEN, why);
    }
    return MHD_YES;
  }

  MHD_Result answerStart(MHD_Connection* connection) {
    if (const char* why = navigationRefusal(connection)) return refuse(connection, MHD_HTTP_FORBIDDEN, why);
    if (!holdsSessionCookie(connection)) {
      std::string fresh = randomToken();
      if (fresh.empty()) return refuse(connection, MHD_HTTP_INTERNAL_SERVER_ERROR, "no random token");
      // A new tab session: the old pages stop being served.
      for (auto& [number, page] : pages) wake(*page);
      pages.clear();
      token = fresh;
    }
    const std::string location = std::string(kPagePrefix) + shownPage;
    return send(connection, MHD_HTTP_FOUND, "", "text/plain", location.c_str(), sessionCookie());
  }

  // The last preview frame as a PNG, for the session's own tab only.
  MHD_Result answerPreview(MHD_Connection* connection) {
    if (!holdsSessionCookie(connection)) return refuse(connection, MHD_HTTP_FORBIDDEN, "no session");
    std::string png;
    if (!HTTPFRONTEND_PreviewPng(&png)) return refuse(connection, MHD_HTTP_NOT_FOUND, "no preview frame");
    return send(connection, MHD_HTTP_OK, png, "image/png");
  }

  MHD_Result answerFile(MHD_Connection* connection, std::string_view name) {
    const char* type = contentTypeOf(name);
    if (!safeRelativeName(name) || !type) return refuse(connection, MHD_HTTP_NOT_FOUND, "no such file");
    char* resolved = realpath((folder + std::string(name)).c_str(), nullptr);
    std::string path = resolved ? resolved : "";
    std::free(resolved);
    struct stat info {};
    if (path.compare(0, folder.size(), folder) != 0 || stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<size_t>(info.st_size) > kMaxFile)
      return refuse(connection, MHD_HTTP_NOT_FOUND, "no such file");
    const bool page = name.ends_with(".html");
    std::string cookie;
    if (page) {
      if (const char* why = navigationRefusal(connection)) return refuse(connection, MHD_HTTP_FORBIDDEN, why);
      if (token.empty()) {
        token = randomToken();
        if (token.empty()) return refuse(connection, MHD_HTTP_INTERNAL_SERVER_ERROR, "no random token");
        cookie = sessionCookie();
      } else if (!holdsSessionCookie(connection)) {
        // A browser without the session's cookie starts one first.
        return send(connection, MHD_HTTP_FOUND, "", "text/plain", "/");
      }
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::string body = bytes.str();
    if (page) {
      const int number = openPage();
      const std::string meta = "<meta name=\"gelvaro-token\" content=\"" + token +
                               "\"><meta name=\"gelvaro-page\" content=\"" + std::to_string(number) + "\">";
      size_t head = body.find("<head>");
      body.insert(head == std::string::npos ? 0 : head + 6, meta);
    }
    return send(connection, MHD_HTTP_OK, body, type, nullptr, cookie, name.ends_with("/load.html"));
  }

  // A bridge session for a page being served; the oldest goes past the bound.
  int openPage() {
    if (pages.size() >= HTTPFRONTEND_MAX_PAGES) {
      auto oldest = pages.begin();
      for (auto at = pages.begin(); at != pages.end(); ++at)
        if (at->second->order < oldest->second->order) oldest = at;
      wake(*oldest->second);
      pages.erase(oldest);
    }
    const int number = nextPage++;
    pages[number] = std::make_unique<PageSession>(control);
    pages[number]->order = nextOrder++;
    return number;
  }

  MHD_Result answerBridge(MHD_Connection* connection, Request* request) {
    auto found = pages.find(request->page);
    if (found == pages.end()) return refuse(connection, MHD_HTTP_FORBIDDEN, "no such page");
    found->second->order = nextOrder++;
    const std::string reply = found->second->bridge.Handle(request->body);
    const bool refused = reply.starts_with("{\"error\"");
    return send(connection, refused ? MHD_HTTP_BAD_REQUEST : MHD_HTTP_OK, reply, "application/json");
  }

  MHD_Result answerEvents(MHD_Connection* connection, Request* request) {
    auto found = pages.find(request->page);
    PageSession* page = found == pages.end() ? nullptr : found->second.get();
    if (!farewell.empty() || !page || page->bridge.HasEvents() || request->resumed) {
      if (page && page->waiting == connection) {
        page->waiting = nullptr;
        page->waitingRequest = nullptr;
      }
      std::string body;
      if (page) {
        body = page->bridge.TakeEvents(farewell);
      } else {
        json reply = json::object();
        reply["events"] = json::array();
        if (!farewell.empty()) reply["farewell"] = farewell;
        body = reply.dump(-1, ' ', false, json::error_handler_t::replace);
      }
      return send(connection, MHD_HTTP_OK, body, "application/json");
    }
    // One waiting request a page: a second replaces the first, answered empty.
    wake(*page);
    page->waiting = connection;
    page->waitingRequest = request;
    page->deadline = Clock::now() + pollTime;
    request->waiting = true;
    markServed(connection);
    MHD_suspend_connection(connection);
    return MHD_YES;
  }

  // Lets a suspended event request answer on the next run.
  static void wake(PageSession& page) {
    if (!page.waiting) return;
    page.waitingRequest->resumed = true;
    MHD_resume_connection(page.waiting);
    page.waiting = nullptr;
    page.waitingRequest = nullptr;
  }

  void poll() {
    if (!daemon) return;
    const Clock::time_point now = Clock::now();
    for (auto& [number, page] : pages)
      if (page->waiting && (page->bridge.HasEvents() || now >= page->deadline)) wake(*page);
    cutSlowRequests(now);
    MHD_run(daemon);
  }
};

HttpFrontEnd::HttpFrontEnd(std::unique_ptr<Server> server) : server(std::move(server)) {}

HttpFrontEnd::~HttpFrontEnd() = default;

std::unique_ptr<HttpFrontEnd> HttpFrontEnd::Start(const std::string& folder, uint16_t port, int pollSeconds,
                                                  int requestMilliseconds) {
  auto server = std::make_unique<Server>();
  char* resolved = realpath(folder.c_str(), nullptr);
  if (!resolved) {
    componentLog("HttpFrontEnd::Start - no front-end folder %s\n", folder.c_str());
    return nullptr;
  }
  server->folder = std::string(resolved) + "/";
  std::free(resolved);
  server->pollTime = std::chrono::seconds(pollSeconds);
  server->requestTime = std::chrono::milliseconds(requestMilliseconds);
  server->idleTime = std::chrono::seconds(pollSeconds + kIdleSecondsPastPoll);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // 32 KiB of connection memory holds an 8 KiB header block and its parsing,
  // so the bound is ours to answer.
  server->daemon = MHD_start_daemon(
      MHD_ALLOW_SUSPEND_RESUME, port, &Server::Accept, server.get(), &Server::Answer, server.get(),
      MHD_OPTION_SOCK_ADDR, reinterpret_cast<sockaddr*>(&address), MHD_OPTION_CONNECTION_LIMIT,
      HTTPFRONTEND_MAX_CONNECTIONS, MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<size_t>(32 * 1024),
      MHD_OPTION_CONNECTION_TIMEOUT, static_cast<unsigned>(server->idleTime.count()), MHD_OPTION_NOTIFY_COMPLETED,
      &Server::Completed, server.get(), MHD_OPTION_NOTIFY_CONNECTION, &Server::Connected, server.get(),
      MHD_OPTION_URI_LOG_CALLBACK, &Server::RequestLine, server.get(), MHD_OPTION_END);
  if (!server->daemon) {
    componentLog("HttpFrontEnd::Start - cannot listen on 127.0.0.1:%u\n", static_cast<unsigned>(port));
    return nullptr;
  }
  const MHD_DaemonInfo* info = MHD_get_daemon_info(server->daemon, MHD_DAEMON_INFO_BIND_PORT);
  server->port = info ? info->port : port;
  return std::unique_ptr<HttpFrontEnd>(new HttpFrontEnd(std::move(server)));
}

uint16_t HttpFrontEnd::Port() const { return server->port; }

void HttpFrontEnd::SetControl(com::IDispatch* control) {
  if (control) control->AddRef();
  for (auto& [number, page] : server->pages) Server::wake(*page);
  server->pages.clear();
  if (server->control) server->control->Release();
  server->control = control;
}

bool HttpFrontEnd::Serve(int socket) {
  if (!server->daemon) {
    close(socket);
    return false;
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return MHD_add_connection(server->daemon, socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == MHD_YES;
}

void HttpFrontEnd::Poll() { server->poll(); }

void HttpFrontEnd::ShowPage(const std::string& page) { server->shownPage = page; }

const std::string& HttpFrontEnd::Token() const { return server->token; }

size_t HttpFrontEnd::Pages() const { return server->pages.size(); }

size_t HttpFrontEnd::Connections() const { return server->links.size(); }

void HttpFrontEnd::Close(const std::string& farewell) {
  if (!server->daemon) return;
  server->farewell = farewell.empty() ? "goodbye" : farewell;
  for (auto& [number, page] : server->pages) Server::wake(*page);
  // The answers leave on the next runs; a client that does not read them
  // does not hold the program.
  for (int run = 0; run < 20; ++run) {
    MHD_run(server->daemon);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  MHD_stop_daemon(server->daemon);
  server->daemon = nullptr;
  server->pages.clear();
}

uint16_t httpFrontEndPort() {
  const char* text = environment("GELVARO_HTTP_PORT");
  if (!text || !*text) return HTTPFRONTEND_DEFAULT_PORT;
  char* end = nullptr;
  long port = std::strtol(text, &end, 10);
  if (*end != 0 || port < 0 || port > 65535) {
    componentLog("httpFrontEndPort - GELVARO_HTTP_PORT \"%s\" is no port: %u is used\n", text,
                 static_cast<unsigned>(HTTPFRONTEND_DEFAULT_PORT));
    return HTTPFRONTEND_DEFAULT_PORT;
  }
  return static_cast<uint16_t>(port);
}

}  // namespace host
