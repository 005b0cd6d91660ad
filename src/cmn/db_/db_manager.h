#pragma once
// The database manager: the single owner of the table database, driven by
// numbered events of the global event manager.

constexpr int DB_EVENT_OPEN = 4;
constexpr int DB_EVENT_PACK_AND_CLOSE = 5;

class dbManager {
 public:
  static dbManager* Get();
  bool IsOpen() const { return open; }
  void Open();
  void PackAndClose();

 private:
  friend void dbManager_Create();
  bool open = false;
};

void dbManager_CreateGlobals();
void dbManager_Create();
void dbManager_Destroy();
void dbManager_DestroyGlobals();
