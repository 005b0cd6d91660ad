// Least database manager: answers the open and pack-and-close events by its
// state and preloads its two archives in turn; there is no table database yet.
#include "cmn/db_/db_manager.h"

#include <new>

#include "platform/events/event_manager.h"
#include "platform/files/fileloc.h"
#include "platform/files/preloaded_archive.h"
#include "platform/runtime/print.h"

namespace {

dbManager* manager = nullptr;
bool globalsCreated = false;

void onEvent(EventNode* event) {
  if (!manager) return;
  if (event->type == DB_EVENT_OPEN)
    manager->Open();
  else if (event->type == DB_EVENT_PACK_AND_CLOSE)
    manager->PackAndClose();
}

}  // namespace

dbManager* dbManager::Get() { return manager; }

void dbManager::Open() {
  if (open) return;
  open = true;
  for (const char* archive : {"db/db.viv", "db/tuning.viv"}) {
    FILELOC_preload(archive);
    PRINT_print(PRINT_GENERAL, "dbManager - %s %s\n", archive,
                FILELOC_preloaded(0).IsLoaded() ? "preloaded" : "not found");
    FILELOC_purgepreload();
  }
  PRINT_print(PRINT_GENERAL, "dbManager - database open\n");
}

void dbManager::PackAndClose() {
  open = false;
  PRINT_print(PRINT_GENERAL, "dbManager - database packed and closed\n");
}

void dbManager_CreateGlobals() { globalsCreated = true; }

void dbManager_Create() {
  if (manager) return;
  manager = new (std::nothrow) dbManager;
  if (manager && EVMGR_get()) EVMGR_get()->AddHandler(onEvent, 5);
}

void dbManager_Destroy() {
  if (!manager) return;
  manager->PackAndClose();
  if (EVMGR_get()) EVMGR_get()->RemoveHandler(onEvent);
  delete manager;
  manager = nullptr;
}

void dbManager_DestroyGlobals() { globalsCreated = false; }
