// The browser front end's server on any bytes: one connection's input, fed
// through a socket pair to the server and its router (through the HTTP
// library), over a fake control object. "@TOKEN@" in the input becomes the
// session's token, "@PAGE@" its live page's number and "@HOST@" the server's
// address, so that the bridge and the event routes are reached past their
// checks. Every request is answered or the connection closed; nothing reads
// or writes outside its buffers. No input needs the network: a socket pair
// cannot fail to connect, and one that cannot be made skips the input.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "host/com/dispatch.h"
#include "host/components/http_front_end.h"

namespace {

using namespace host::com;

class FakeControl final : public DispatchObject {
 public:
  static FakeControl* Create() { return new FakeControl(); }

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
     [](DispatchObject&, uint16_t, const DispParams& params, Variant* result) {
       if (params.count && result) VariantCopy(result, &params.args[0]);
       return S_OK;
     }},
    {"SetGlobalEventTable", 2, DISPATCH_METHOD,
     [](DispatchObject& self, uint16_t, const DispParams& params, Variant*) {
       auto& me = static_cast<FakeControl&>(self);
       IDispatch* table = nullptr;
       HRESULT read = argObject(params, 0, &table);
       if (FAILED(read)) return read;
       if (table) table->AddRef();
       if (me.table) me.table->Release();
       me.table = table;
       if (table) callMethod(table, "FrontEndLoaded", {variantInt(1)});
       return S_OK;
     }},
};

FakeControl::FakeControl() : DispatchObject(IID_IDispatch, kMembers, std::size(kMembers)) {}

struct Fixture {
  std::unique_ptr<host::HttpFrontEnd> server;
  std::string host;
  std::string page;

  Fixture() {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "gelvaro_http_fuzz" / "fe";
    std::filesystem::create_directories(folder / "zyv");
    std::ofstream(folder / "zyv" / "title.html") << "<html><head></head><body>t</body></html>";
    std::ofstream(folder / "zyv" / "app.js") << "export const a = 1;\n";
    // Events wait no time: a waiting request never holds a connection.
    server = host::HttpFrontEnd::Start(folder.string(), 0, 0);
    if (!server) std::abort();
    FakeControl* control = FakeControl::Create();
    server->SetControl(control);
    control->Release();
    host = "127.0.0.1:" + std::to_string(server->Port());
    OpenSession();
  }

  // A session and its page, again whenever an input ended them, so that
  // every input finds one.
  void OpenSession() {
    if (server->Pages() > 0 && !page.empty()) return;
    if (server->Token().empty()) Send("GET / HTTP/1.1\r\nHost: " + host + "\r\n\r\n");
    const std::string reply = Send("GET /fe/zyv/title.html HTTP/1.1\r\nHost: " + host +
                                   "\r\nCookie: gelvaro_session=" + server->Token() + "\r\n\r\n");
    const std::string mark = "name=\"gelvaro-page\" content=\"";
    const size_t at = reply.find(mark);
    page = at == std::string::npos
               ? ""
               : reply.substr(at + mark.size(), reply.find('"', at + mark.size()) - at - mark.size());
  }

  // One connection's input, then the server runs until it closes it; what
  // it answered.
  std::string Send(const std::string& input) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return {};
    const int fd = ends[0];
    if (!server->Serve(ends[1])) {
      close(fd);
      return {};
    }
    fcntl(fd, F_SETFL, O_NONBLOCK);
    size_t sent = 0;
    std::string received;
    char buffer[16384];
    for (int pass = 0; pass < 2000; ++pass) {
      if (sent < input.size()) {
        ssize_t n = ::send(fd, input.data() + sent, input.size() - sent, MSG_NOSIGNAL);
        if (n > 0) sent += static_cast<size_t>(n);
        if (sent == input.size()) shutdown(fd, SHUT_WR);
      } else if (pass == 0) {
        shutdown(fd, SHUT_WR);
      }
      server->Poll();
      ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
      if (n > 0) received.append(buffer, static_cast<size_t>(n));
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) break;
    }
    close(fd);
    server->Poll();
    return received;
  }
};

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Fixture fixture;
  if (size > 80 * 1024) return 0;
  std::string input(reinterpret_cast<const char*>(data), size);
  fixture.OpenSession();
  replaceAll(input, "@TOKEN@", fixture.server->Token());
  replaceAll(input, "@PAGE@", fixture.page);
  replaceAll(input, "@HOST@", fixture.host);
  fixture.Send(input);
  return 0;
}
