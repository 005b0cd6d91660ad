#pragma once
// The online-service client and its companion. The client takes the match
// reports that the network layer sends to the online service and appends
// them, one line each, to "online_reports.log" in the user folder; the
// companion is only created and released.

#include <cstdint>
#include <string>

#include "host/com/com.h"

namespace host {

constexpr com::ClassId CLSID_OnlineClient = 0x47420002;
constexpr com::ClassId CLSID_OnlineCompanion = 0x47420003;
constexpr com::InterfaceId IID_IOnlineClient = 0x47420102;

class IOnlineClient : public com::IUnknown {
 public:
  // The final score of a match.
  virtual com::HRESULT ReportMatch(const char* homeTeam, int32_t homeScore, const char* awayTeam,
                                   int32_t awayScore) = 0;
  // One named value of the match result.
  virtual com::HRESULT ReportResult(const char* key, const char* value) = 0;

 protected:
  ~IOnlineClient() = default;
};

// The log the client appends to.
std::string onlineReportPath();

// E_FAIL when the user folder cannot be made.
com::HRESULT createOnlineClient(com::InterfaceId id, void** object);
com::HRESULT createOnlineCompanion(com::InterfaceId id, void** object);

}  // namespace host
