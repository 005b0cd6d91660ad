// Least online session: no network session creates one yet.
#include "net/play/online_session.h"

namespace {
COnlineSession* installedSession = nullptr;
}

COnlineSession* COnlineSession::Instance() { return installedSession; }

void COnlineSession::Install(COnlineSession* session) { installedSession = session; }
