// Least network play: no comm object and no online session exist yet.
#include "net/comm.h"

CZYVComm* CZYVComm::Instance() { return nullptr; }

COnlineSession* COnlineSession::Instance() { return nullptr; }
