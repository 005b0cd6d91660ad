#pragma once
// What the game-data object reads of the game set-up block, by byte offset:
// the two team blocks (jersey count, art id, names, lines, player entries),
// the AI-option words, the local peer, the team ids, the side-selectable
// flags, the rules and side words, arena and city, and the pad slots. Every
// read is bounded by the block's fixed size; entry numbers that a block read
// from a file may hold outside the 20 entries read as "no entry".

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "cmn/ai/game_setup.h"

namespace setupview {

constexpr size_t kTeamBlock[2] = {0, 1704};
constexpr size_t kAIOptionWords = 3412;
constexpr size_t kLocalPeer = 3482;
constexpr size_t kTeamIds = 3503;
constexpr size_t kSelectable = 3556;
constexpr size_t kRulesWord = 3568;
constexpr size_t kSideWords = 3572;
constexpr size_t kArenaName = 3580;
constexpr size_t kCityName = 3614;
constexpr size_t kCityPicture = 3642;
constexpr size_t kSlotOwners = 3680;
constexpr size_t kReadyMask = 3692;
constexpr size_t kLockMask = 3694;
constexpr size_t kSlotControllers = 3696;

// Inside a team block.
constexpr size_t kArtId = 4;
constexpr size_t kCreatedJerseys = 12;  // two 32-bit jersey art numbers
constexpr size_t kFullName = 20;
constexpr size_t kAbbreviation = 48;
constexpr size_t kShortName = 56;
constexpr size_t kForwardLines = 100;
constexpr size_t kDefencePairs = 112;
constexpr size_t kGoalie = 152;
constexpr size_t kEntries = 168;
constexpr size_t kEntryBytes = 76;
constexpr int kEntryCount = 20;

// Inside a player entry.
constexpr size_t kPicture = 8;
constexpr size_t kFirstName = 16;
constexpr size_t kLastName = 32;
constexpr size_t kShootingWord = 52;
constexpr size_t kCheckingWord = 60;
constexpr size_t kJerseyWord = 68;

static_assert(offsetof(GameData, teams[1]) == kTeamBlock[1]);
static_assert(offsetof(GameData, sliders) == kAIOptionWords);
static_assert(offsetof(GameData, localPlayerId) == kLocalPeer);
static_assert(offsetof(GameData, homeTeamChoice) == kTeamIds);
static_assert(offsetof(GameData, canSelectSide) == kSelectable);
static_assert(offsetof(GameData, rulesWord) == kRulesWord);
static_assert(offsetof(GameData, teamSettings) == kSideWords);
static_assert(offsetof(GameData, arenaName) == kArenaName);
static_assert(offsetof(GameData, cityName) == kCityName);
static_assert(offsetof(GameData, cityPicture) == kCityPicture);
static_assert(offsetof(GameData, slotOwners) == kSlotOwners);
static_assert(offsetof(GameData, slotState) == kReadyMask);
static_assert(offsetof(GameData, slotControllers) == kSlotControllers);
static_assert(offsetof(GameSetupTeam, teamId) == kArtId);
static_assert(offsetof(GameSetupTeam, option8) == kCreatedJerseys);
static_assert(offsetof(GameSetupTeam, fullName) == kFullName);
static_assert(offsetof(GameSetupTeam, abbreviation) == kAbbreviation);
static_assert(offsetof(GameSetupTeam, name) == kShortName);
static_assert(offsetof(GameSetupTeam, lines) == kForwardLines);
static_assert(offsetof(GameSetupTeam, players) == kEntries);
static_assert(sizeof(GameSetupPlayer) == kEntryBytes);
static_assert(offsetof(GameSetupPlayer, option3) == kPicture);
static_assert(offsetof(GameSetupPlayer, firstName) == kFirstName);
static_assert(offsetof(GameSetupPlayer, lastName) == kLastName);
static_assert(offsetof(GameSetupPlayer, word) == kJerseyWord);

// Read-only bytes of one set-up block.
class View {
 public:
  explicit View(const GameSetupBlock& block) : bytes(reinterpret_cast<const uint8_t*>(&block)) {}

  uint32_t Word(size_t offset) const {
    uint32_t value;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
  }
  uint16_t Half(size_t offset) const {
    uint16_t value;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
  }
  uint8_t Byte(size_t offset) const { return bytes[offset]; }
  // A text field of `size` bytes: copied into dst (capacity > size) and
  // terminated, so a field without its terminator never reads past itself.
  void Text(size_t offset, size_t size, char* dst) const {
    size_t length = strnlen(reinterpret_cast<const char*>(bytes + offset), size);
    std::memcpy(dst, bytes + offset, length);
    dst[length] = '\0';
  }

  static uint32_t Bits(uint32_t word, int first, int width) { return (word >> first) & ((1u << width) - 1); }

  uint32_t RulesWord() const { return Word(kRulesWord); }
  uint32_t SideWord(int side) const { return Word(kSideWords + 4 * static_cast<size_t>(side)); }
  uint32_t AIOptionWord(int n) const { return Word(kAIOptionWords + 4 * static_cast<size_t>(n)); }
  int LocalPeer() const { return Byte(kLocalPeer); }
  int TeamId(int side) const { return Byte(kTeamIds + static_cast<size_t>(side)); }
  int Selectable(int side) const { return Byte(kSelectable + static_cast<size_t>(side)); }
  int SlotOwner(int side, int slot) const { return Byte(kSlotOwners + static_cast<size_t>(side * 6 + slot)); }
  int SlotController(int side, int slot) const {
    return Byte(kSlotControllers + static_cast<size_t>(side * 6 + slot));
  }
  uint32_t ReadyMask() const { return Half(kReadyMask); }
  uint32_t LockMask() const { return Half(kLockMask) & 0xFFF; }
  int16_t CityPicture() const { return static_cast<int16_t>(Half(kCityPicture)); }

  size_t Team(int side) const { return kTeamBlock[side]; }
  int JerseyCount(int side) const { return static_cast<int>(Bits(Word(Team(side)), 0, 4)); }
  int32_t ArtId(int side) const { return static_cast<int32_t>(Word(Team(side) + kArtId)); }
  int32_t CreatedJersey(int side, int n) const {
    return static_cast<int32_t>(Word(Team(side) + kCreatedJerseys + 4 * static_cast<size_t>(n)));
  }
  // Entry number of a line member; -1 when it names no entry.
  int LineEntry(int side, size_t at) const {
    int entry = Byte(Team(side) + at);
    return entry < kEntryCount ? entry : -1;
  }
  int ForwardEntry(int side, int line, int position) const {
    return LineEntry(side, kForwardLines + static_cast<size_t>(line * 3 + position));
  }
  int DefenceEntry(int side, int pair, int position) const {
    return LineEntry(side, kDefencePairs + static_cast<size_t>(pair * 2 + position));
  }
  int GoalieEntry(int side) const { return LineEntry(side, kGoalie); }

  // Player entry (0..19) fields.
  size_t Entry(int side, int entry) const { return Team(side) + kEntries + kEntryBytes * static_cast<size_t>(entry); }
  int Position(int side, int entry) const {
    int code = static_cast<int>(Bits(Word(Entry(side, entry)), 0, 3));
    return code >= 1 && code <= 4 ? code - 1 : 4;
  }
  int32_t Picture(int side, int entry) const { return static_cast<int32_t>(Word(Entry(side, entry) + kPicture)); }
  int Shooting(int side, int entry) const {
    return static_cast<int>(Bits(Word(Entry(side, entry) + kShootingWord), 18, 6));
  }
  int Checking(int side, int entry) const {
    return static_cast<int>(Bits(Word(Entry(side, entry) + kCheckingWord), 6, 6));
  }
  int Jersey(int side, int entry) const { return static_cast<int>(Bits(Word(Entry(side, entry) + kJerseyWord), 1, 7)); }
  bool Hero(int side, int entry) const { return Bits(Word(Entry(side, entry) + kJerseyWord), 18, 1) != 0; }
  void FirstName(int side, int entry, char (&dst)[17]) const { Text(Entry(side, entry) + kFirstName, 16, dst); }
  void LastName(int side, int entry, char (&dst)[17]) const { Text(Entry(side, entry) + kLastName, 16, dst); }

 private:
  const uint8_t* bytes;
};

}  // namespace setupview
