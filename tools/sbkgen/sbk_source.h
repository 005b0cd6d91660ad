#pragma once
// The text of a script bank: one record a line, a keyword and its fields
// ('#' starts a comment to the line's end). Records nest by order: an
// animation script's entities, tracks, segments, events, channels and items
// follow it; a director category's entries and scripts follow it, a
// script's variant bodies, steps, step events and references follow it.
//
//   bank [big] [inline] [shared N]
//   animcat
//   anim NAME last L [refs R] [index I] [place X Y Z RX RY RZ] [flags F]
//   entity [kind K] [selector S] [requesttrack] [default D] [place X Y Z RX RY RZ]
//   track [first F] [last L]
//   segment last L channels C [delay D] [player P] [base X Y Z RX RY RZ] [effects W]
//   event FRAME CODE [A B C]
//   channel INDEX
//   key FRAME VALUE
//   cubic FRAME A B C D FRAMES
//   map KEY NAME            (after an anim: an entry of its ".map" member)
//   dircat NAME [slots N]
//   entry NAME [value V] [current C] variants NAME...
//   script NAME
//   variant ENTRY VARIANT [value V]
//   step cat C index I [track T] [place P] [value V] [second C I T P ID]
//   ev TIME EVENT A B
//   refs R...
//
// A bank with separate storage ("inline" absent) writes its animation
// scripts as members "NNNNNNNN.abk" named by their flat index, with
// "NNNNNNNN.map" beside a script that lists map entries.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/files/bigfile.h"
#include "scripts/script_bank_writer.h"

namespace sbkgen {

struct Member {
  std::string name;
  std::vector<uint8_t> bytes;
};

// The bank of text; false with "line N: ..." in error.
bool ReadScriptBankText(const std::string& text, ScriptBankSpec* spec, std::string* error);
// "scdata.sbk" and, for separate storage, the members.
bool BuildScriptBank(const std::string& text, std::vector<uint8_t>* bank, std::vector<Member>* members,
                     std::string* error);
// An archive's members: each "NAME.sbk.txt" becomes "NAME.sbk" and the
// members of its separately stored scripts.
bool BuildScriptMembers(std::vector<BigfMember>& members, std::string& error);

}  // namespace sbkgen
