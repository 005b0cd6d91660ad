/*
 * Keeps a list of receivers whose handler refused a message, and offers those messages again from
 * a periodic task. OnData puts a receiver on the list with the reader it waits on; the pass takes
 * it off once that reader has no message left. The list holds plain pointers and owns neither
 * receivers nor readers.
 */
#include "net/nil/polling_receiver.h"

#include "net/nil/nil.h"
#include "platform/runtime/debug_break.h"
#include "platform/runtime/intrusive_list.h"
#include "platform/runtime/synctask.h"

namespace {

using PendingList = IntrusiveList<NILXUtilPollingReceiver>;

// The pending list exists while the layer runs.
PendingList* pendingList = nullptr;

// The receiver must be on the list, and the list must exist.
void unlink(NILXUtilPollingReceiver* receiver) {
  pendingList->Unlink(receiver);
  receiver->reader = nullptr;
}

int pendingTask(int, int) {
  NILXUtilPollingPass();
  return 0;
}

}  // namespace

bool NILXUtilPollingReceiver::Pending() const {
  if (!pendingList) return false;
  for (NILXUtilPollingReceiver* walk = pendingList->head; walk; walk = walk->next)
    if (walk == this) return true;
  return false;
}

NILXUtilPollingReceiver::~NILXUtilPollingReceiver() {
  // Without this step the list would keep a pointer to a destroyed receiver.
  NILLockHold hold;
  if (Pending()) unlink(this);
}

int32_t NILXUtilPollingReceiver::OnData(NILXStreamReader* waiting) {
  const int32_t answer = handler->Handle(waiting);
  if (answer == 0) return 0;
  // The Pending test keeps a receiver that is refused again from being linked twice.
  if (pendingList && !Pending()) pendingList->PushBack(this);
  reader = waiting;
  return answer;
}

void NILXUtilPollingCreate() {
  if (pendingList) return;
  pendingList = new PendingList;
  SYNCTASK_add(pendingTask, 0, 0);
}

void NILXUtilPollingDestroy() {
  if (!pendingList) {
    DebugBreakIfDebugged("NILXUtilPollingDestroy - no pending list\n");
    return;
  }
  // The task goes first, so it starts no pass on a list being taken apart. Remaining receivers are
  // unlinked, not deleted.
  SYNCTASK_remove(pendingTask);
  while (pendingList->head) unlink(pendingList->head);
  delete pendingList;
  pendingList = nullptr;
}

// A handler may take several messages in one pass; a receiver whose reader
// has run empty leaves the list.
void NILXUtilPollingPass() {
  NILLockHold hold;
  if (!pendingList) return;
  NILXUtilPollingReceiver* receiver = pendingList->head;
  while (receiver) {
    // Saved first, because unlinking the receiver changes its links.
    NILXUtilPollingReceiver* following = receiver->next;
    NILXStreamReader* reader = receiver->reader;
    while (reader && reader->HasMessage()) {
      const int32_t index = reader->ReadIndex();
      if (receiver->handler->Handle(reader) != 0) break;
      if (receiver->reader != reader) break;
      // Steps on only when the handler left the reader where it was. If the index was 7 and the
      // handler moved it to 8 itself, another Next would skip message 8.
      if (reader->HasMessage() && reader->ReadIndex() == index) reader->Next();
    }
    if (!receiver->reader || !receiver->reader->HasMessage()) unlink(receiver);
    receiver = following;
  }
}

int32_t NILXUtilPollingCount() { return pendingList ? pendingList->count : 0; }

void NILXUtilPollingForget(NILXStreamReader* reader) {
  if (!pendingList) return;
  // Walks the whole list, since several receivers may wait on the same reader.
  for (NILXUtilPollingReceiver* walk = pendingList->head; walk;) {
    NILXUtilPollingReceiver* following = walk->next;
    if (walk->reader == reader) unlink(walk);
    walk = following;
  }
}
