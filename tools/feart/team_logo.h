#pragma once
// The default teams' logos ("logo%02d.gif" by art id): a round badge in two
// colours that the team id picks, with the team's abbreviation in white block
// letters on it, transparent outside the badge.

#include <cstdint>
#include <string>
#include <vector>

namespace feart {

constexpr int TEAM_LOGO_SIZE = 48;
constexpr int TEAM_LOGO_MAX_LETTERS = 4;

// The logo's 8888 pixels, TEAM_LOGO_SIZE square, rows top first. False with
// a message for an abbreviation that is empty, longer than four or holds
// anything but A-Z and 0-9.
bool DrawTeamLogo(int teamId, const std::string& abbreviation, std::vector<uint32_t>* pixels, std::string* error);

// The logo as a GIF file.
bool BuildTeamLogo(int teamId, const std::string& abbreviation, std::vector<uint8_t>* gif, std::string* error);

}  // namespace feart
