#pragma once
// The headless start's match set-up: the exhibition set-up the set-up writer
// made, handed to a local set-up session that applies the run's changes and
// the start change. GELVARO_SETUP names either a whole set-up image (played
// as it is) or a change list: one change a line, its type and up to three
// decimal arguments (missing ones are 0), '#' starting a comment.

#include <cstdint>
#include <string>
#include <vector>

#include "cmn/ai/game_setup.h"
#include "net/play/con_client.h"

struct SetupChangeLine {
  int32_t type;
  int32_t args[SETUPCHANGE_ARGUMENTS];
};

// The changes of a change-list text; false (out emptied) at the first
// malformed line, with a debug print naming it.
bool NETSETUP_ParseChangeList(const std::string& text, std::vector<SetupChangeLine>* out);

// Sets the headless match up in block through a local session: the set-up
// image GELVARO_SETUP names, or the default exhibition with the change list
// GELVARO_SETUP names (a file that parses as a change list is one, whatever
// its size); then the start change. A file that is neither is refused. False when no set-up could be
// loaded or the change list is unusable (the block then holds the exhibition
// as loaded).
bool NETSETUP_SetUpHeadlessMatch(GameSetupBlock* block);
