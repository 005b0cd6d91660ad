#pragma once
// The hockey scene's kinds of part list and request manager that the model
// manager makes for its rows (row flags 0x10, 0x400 and 0x80).

class CAnimPartList;
class CAnimRequestManager;

// Part list of the scene's first kind (row flag 0x10).
CAnimPartList* SCENE_NewPartList();
// Part list of the scene's second kind, parts with attachments (row flag 0x400).
CAnimPartList* SCENE_NewAttachedPartList();
// Request manager of the scene's kind (row flag 0x80).
CAnimRequestManager* SCENE_NewRequestManager();
