// Chat lines and user changes as hostile peers could make them, and keys as
// a player types them, through the chat window in a match: texts without a
// terminator or longer than a line, sender ids below -1 or beyond the users,
// any kind byte, users leaving and coming back, pings changing. Every line
// shown stays within its buffers, at most five lines and fourteen users are
// listed, the typed line stays within 50 characters, and the session closes
// with nothing of the network layer left allocated.
//
// Input: records of four bytes and a payload. Byte 0 picks the record
// (value mod 4): 0 a chat message from user 1 + b1 mod 3 with sender id b1
// (signed), kind b2 (signed) and b3 payload bytes; 1 user 1 + b1 mod 3
// leaves, or comes back when gone; 2 the key b1 | b2 << 8 on the in-game key
// ring; 3 one frame, the first user's latency becoming b1 * 4 ms and the
// window told the pings changed when b2 is odd. The seeds are written by the
// chat window's tests from what the chat sends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "cmn/ai/game_setup.h"
#include "gamemenu/ingame_input.h"
#include "gamemenu/menu_toolkit.h"
#include "gamemenu/menu_widgets.h"
#include "net/nil/nil_alloc.h"
#include "net/play/chat_window.h"
#include "net/play/comm.h"
#include "nil_test_session.h"
#include "platform/memory/memory.h"

namespace {

void checkWindow(const CChatWindow& window) {
  if (window.LineCount() < 0 || window.LineCount() > CChatWindow::kMostLines) std::abort();
  for (int line = 0; line < window.LineCount(); ++line) {
    if (strnlen(window.LineName(line), CChatWindow::kNameBytes) >= CChatWindow::kNameBytes) std::abort();
    if (strnlen(window.LineText(line), CChatWindow::kLineTextBytes) >= CChatWindow::kLineTextBytes) std::abort();
  }
  if (window.UserCount() < 0 || window.UserCount() > CChatWindow::kMostUsers) std::abort();
  for (int row = 0; row < window.UserCount(); ++row)
    if (strnlen(window.UserName(row), CChatWindow::kNameBytes) >= CChatWindow::kNameBytes) std::abort();
  if (strnlen(window.Text(), CChatWindow::kTextChars + 1) > CChatWindow::kTextChars) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = NSMEM_ensureinit();
  if (!ready) std::abort();
  // Senders by id; the stream's nodes keep pointers to them until read.
  static NILAddress senders[256];
  for (int i = 0; i < 256; ++i) senders[i].id = i - 128;
  const int32_t liveBefore = NILAllocCount.load();
  GMStartToolkit();
  GMClearEventRing();
  GMSetSoundSink([](int, int, int) {});
  g_GameSetup.data.networkSessionKind = 1;
  CChatWindow::ResetRecipients();
  {
    NilTestSession session(4);
    auto* comm = new CZYVComm(COMM_HOSTING, nullptr, nullptr, new CZYVHostingPart(&session.session));
    CZYVComm::Install(comm);
    if (!comm->CreateChat()) std::abort();
    GMItem* root = GMAllocItems(1, 0, 0);
    GMInitTextItem(root, 0, 0, 0, nullptr);
    GMOpenScreen(root, 1, 0);
    auto* window = new CChatWindow(root, true, 1, 51);
    root->data.owned = window;
    GMSetReleaseHandler(root, CHAT_ReleaseItemWindow);
    window->LayoutPart01(36, 369, 263, 16);
    window->LayoutPart02(36, 307, 283, 57);
    window->LayoutPart10(352, 307, 164, 16);
    window->LayoutPart20(352, 323, 164, 57);
    window->Activate(0);
    for (size_t at = 0; at + 4 <= size;) {
      const uint8_t op = data[at] % 4;
      const uint8_t b1 = data[at + 1], b2 = data[at + 2];
      size_t length = op == 0 ? data[at + 3] : 0;
      at += 4;
      if (length > size - at) length = size - at;
      const int user = b1 % 3 + 1;
      if (op == 0) {
        NILXStream* in = session.peer(1)->receives[CNetChat::kChannel].stream;
        in->Send(&senders[static_cast<int8_t>(b1) + 128], session.address(0), static_cast<int8_t>(b2), data + at, static_cast<int32_t>(length),
                 static_cast<int32_t>(length), nullptr);
      } else if (op == 1) {
        if (session.entries[user].state == NILUserEntry::kPresent) {
          session.RemoveUser(user);
        } else {
          session.entries[user].state = NILUserEntry::kPresent;
          ++session.session.userCount;
          session.session.TellListeners(0, session.address(user));
        }
      } else if (op == 2) {
        GMQueueKeyEvent(static_cast<uint32_t>(b1 | b2 << 8));
      } else {
        session.entries[1].latency = b1 * 4u;
        if (b2 & 1) window->UserEvent(2, nullptr);
        GMFrameUpdate();
        checkWindow(*window);
      }
      at += length;
    }
    GMFrameUpdate();
    checkWindow(*window);
    GMCloseScreen(0);
    GMReleaseScreen(0);
    if (CChatWindow::Current()) std::abort();
    CZYVComm::Install(nullptr);
    delete comm;
  }
  GMSetSoundSink(nullptr);
  if (NILAllocCount.load() != liveBefore) std::abort();
  return 0;
}
