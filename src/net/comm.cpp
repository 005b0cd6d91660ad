// Least network play: no network session creates a comm object or an online session yet.
#include "net/comm.h"

namespace {
CZYVComm* installedComm = nullptr;
COnlineSession* installedSession = nullptr;
}

CZYVComm* CZYVComm::Instance() { return installedComm; }

void CZYVComm::Install(CZYVComm* comm) { installedComm = comm; }

COnlineSession* COnlineSession::Instance() { return installedSession; }

void COnlineSession::Install(COnlineSession* session) { installedSession = session; }

void CZYVComm::OpenExecutorPort(CExecutorLink*) {}

bool CZYVComm::SendExecutorMessages(const uint8_t*, int) { return false; }

void CZYVComm::RequestExecutorConfirm() {}

void CZYVComm::AdvanceSetupStage() {}

bool CZYVComm::MayChangeOtherTeam() { return false; }
