/*
 * Appends match reports to a text log, and makes the client and companion objects through factory
 * functions. A report passes from ReportMatch or ReportResult through sanitised, which keeps each
 * text inside its field, to append, which writes one line. The objects are reference counted and
 * delete themselves in Release, so their destructors are private.
 */
#include "host/components/online_client.h"

#include <cstdio>
#include <new>

#include "host/system/folders.h"

namespace host {

namespace {

using namespace com;

// Texts from the network go into one line each: control characters and the
// separator become blanks, so no report can forge another.
std::string sanitised(const char* text) {
  // A null text becomes an empty field. Bytes from 0x80 up stay, so UTF-8 letters survive.
  std::string line = text ? text : "";
  for (char& c : line)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '|') c = ' ';
  return line;
}

class OnlineClient final : public IOnlineClient {
 public:
  HRESULT QueryInterface(InterfaceId id, void** object) override {
    return answerInterface(static_cast<IOnlineClient*>(this), id, {IID_IUnknown, IID_IOnlineClient}, object);
  }
  uint32_t AddRef() override { return refs.addRef(); }
  uint32_t Release() override {
    if (!refs.release()) return refs.value();
    delete this;
    return 0;
  }

  HRESULT ReportMatch(const char* homeTeam, int32_t homeScore, const char* awayTeam,
                      int32_t awayScore) override {
    // A 2 to 1 win gives "match|Home|2|Away|1".
    return append("match|" + sanitised(homeTeam) + "|" + std::to_string(homeScore) + "|" +
                  sanitised(awayTeam) + "|" + std::to_string(awayScore));
  }

  HRESULT ReportResult(const char* key, const char* value) override {
    return append("result|" + sanitised(key) + "|" + sanitised(value));
  }

 private:
  ~OnlineClient() = default;

  static HRESULT append(const std::string& line) {
    std::FILE* log = std::fopen(onlineReportPath().c_str(), "a");
    if (!log) return E_FAIL;
    // The file is opened and closed for each line. Buffered text may reach the disk as late as
    // fclose, so its failure also counts as a failed write.
    bool written = std::fprintf(log, "%s\n", line.c_str()) > 0;
    if (std::fclose(log) != 0) written = false;
    return written ? S_OK : E_FAIL;
  }

  RefCount refs;
};

class OnlineCompanion final : public IUnknown {
 public:
  HRESULT QueryInterface(InterfaceId id, void** object) override {
    return answerInterface(static_cast<IUnknown*>(this), id, {IID_IUnknown}, object);
  }
  uint32_t AddRef() override { return refs.addRef(); }
  uint32_t Release() override {
    if (!refs.release()) return refs.value();
    delete this;
    return 0;
  }

 private:
  ~OnlineCompanion() = default;
  RefCount refs;
};

template <typename Object>
HRESULT create(InterfaceId id, void** object) {
  auto* made = new (std::nothrow) Object();
  if (!made) return E_OUTOFMEMORY;
  // Release gives up the maker's reference: after success the caller's own keeps the object alive,
  // after an unknown id the object is deleted.
  HRESULT result = made->QueryInterface(id, object);
  made->Release();
  return result;
}

}  // namespace

std::string onlineReportPath() { return userDataFolder() + "online_reports.log"; }

HRESULT createOnlineClient(InterfaceId id, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // fopen makes the file but not its folder, so the folder has to exist before a client can
  // report.
  if (!makeFolders(userDataFolder())) return E_FAIL;
  return create<OnlineClient>(id, object);
}

HRESULT createOnlineCompanion(InterfaceId id, void** object) { return create<OnlineCompanion>(id, object); }

}  // namespace host
