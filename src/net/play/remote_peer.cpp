/*
 * Both peers share one Start, which prints a refusal and changes no state.
 */
#include "net/play/remote_peer.h"

#include "platform/runtime/print.h"

void CRemoteInputPeer::Start() {
  PRINT_print(PRINT_NET, "%s - the in-game peer cannot start the match yet\n",
              Paced() ? "CPacedInputPeer::Start" : "CRemoteInputPeer::Start");
}
