#pragma once
// Scripts of the front-end player's setter calls, one call a line, for the
// viewer and the page's tests until the create-player page's automation
// object drives the player:
//   position N | team N | face N | name TEXT... | number N | weight N
//   height N | hand N | visor N | equipment TYPE N | helmet N | stick N
//   skate N | animation N | speed X | spray X | floor QUAD SHADOW REFLECTION
//   turn DEGREES (the world matrix: a turn about the vertical axis)
// Blank lines and lines starting with '#' are skipped.

#include <string>
#include <string_view>
#include <vector>

class FEPlayerManager;

struct FEPlayerCall {
  std::string verb;
  std::vector<double> numbers;  // every verb's arguments but name's
  std::string text;             // name's
  int line = 0;
};

// The calls of the script; false with "line N: what" in error at the first
// malformed line (an unknown verb, a missing, extra or non-numeric argument).
bool FEPLAYER_ParseScript(std::string_view script, std::vector<FEPlayerCall>* calls, std::string* error);
// Makes the calls on the manager in order.
void FEPLAYER_Apply(FEPlayerManager& manager, const std::vector<FEPlayerCall>& calls);
