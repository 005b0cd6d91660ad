/*
 * Builds the file names of portraits and small team logos, fixes the order in which portrait
 * records are read, and maps OVART slots to a library and texture name. The name builders either
 * deliver the whole name or leave an empty string and return false. Slot data is written as
 * compact runs, which the first valid slot lookup unpacks into one table; HUDART_BuildOvart then
 * passes each slot's entry to the caller's find function.
 */
#include "cmn/feng_support/hud_art_names.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "cmn/feng_support/fe_names.h"
#include "platform/runtime/print.h"

namespace {

constexpr size_t kNameBytes = 64;
constexpr char kFallbackLogo[] = "LOGO_SML_DEF.fsh";
constexpr char kDefaultName[] = "Default";
constexpr size_t kDefaultCompared = 7;

// Latin-1 codes and the letters that replace them in a portrait's file name.
constexpr uint8_t kFolded[] = {0xA0, 0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC,
                               0xCD, 0xCE, 0xCF, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD9, 0xDA, 0xDB, 0xDC};
constexpr char kPlain[] = "_AAAAAAEEEEIIIIOOOOOUUUU";
// HUDART_PortraitName uses a position in one array as the index into the other, so both need the
// same count; the minus one leaves out the string's terminator.
static_assert(sizeof(kFolded) == sizeof(kPlain) - 1);

// The 95 codes of the logo files, in logo-id order: the fictional league's
// clubs, then all-star sides, national sides and clubs of other leagues.
constexpr const char* kTeamCodes[HUDART_TEAM_CODES] = {
    "AUR", "BRV", "CAL", "DRF", "EMB", "FJR", "GLC", "HRB", "IRN", "JAD", "KES", "LYN", "MAR", "NRD", "OSP",
    "PIK", "QRY", "RAV", "SLT", "TRN", "UMB", "VAL", "WLF", "XEN", "YRK", "ZEP", "ALC", "BLZ", "CRW", "DUN",
    "ECH", "FAL", "GRN", "HWK", "ISL", "JET", "KNG", "LUM", "MST", "NOV", "ORC", "PLR", "QUA", "RDG", "STR",
    "TDE", "ULT", "VRT", "WND", "XPR", "YET", "ZIN", "AS1", "AS2", "AS3", "AS4", "EA", "WE", "NO", "SO",
    "ARV", "BEL", "COR", "DAL", "ELV", "FRS", "GAV", "HLM", "IVR", "JOR", "KAL", "LIR", "MON", "NEV", "OST",
    "PAL", "QUI", "ROS", "SIL", "TAV", "UDR", "VEL", "WAR", "XAL", "YSL", "ZAR", "ARK", "BOR", "CIT", "DEL",
    "EST", "FOR", "GAR", "HAV", "DEF"};

// Orders by name (a record without a portrait as "Default"), then by id.
bool portraitBefore(const HudPortraitRecord& a, const HudPortraitRecord& b) {
  if (a.id != b.id) {
    const bool aDefault = a.id == HUDART_NO_PORTRAIT, bDefault = b.id == HUDART_NO_PORTRAIT;
    const char* left = aDefault ? kDefaultName : a.lastName ? a.lastName : "";
    const char* right = bDefault ? kDefaultName : b.lastName ? b.lastName : "";
    // Against a record without a portrait only seven characters count, so the last name Defaultson
    // ties with it and the ids decide: id 120 goes before 9999.
    const int order = aDefault || bDefault ? strncasecmp(left, right, kDefaultCompared) : strcasecmp(left, right);
    if (order != 0) return order < 0;
  }
  return a.id < b.id;
}

}  // namespace

bool HUDART_PortraitName(char* out, size_t capacity, const char* lastName, const char* firstName, int portraitId) {
  if (!out || capacity == 0) return false;
  char folded[kNameBytes] = {};
  std::snprintf(folded, sizeof(folded), "%s", lastName ? lastName : "");
  FE_FoldNameForFile(folded);
  const char initial = firstName && firstName[0] ? firstName[0] : '_';
  // Id 42 becomes 0042, while an id above 9999 simply takes more digits; a missing first name
  // yields three underscores in a row.
  const int written = std::snprintf(out, capacity, "%s_%c_%04d.fsh", folded, initial, portraitId);
  // snprintf returns the length it wanted without the terminator, so a result equal to capacity
  // already means a lost character.
  if (written < 0 || static_cast<size_t>(written) >= capacity) {
    PRINT_print(PRINT_GRAPHICS, "HUDART_PortraitName - the name of portrait %d does not fit %zu bytes\n", portraitId,
                capacity);
    out[0] = '\0';
    return false;
  }
  // Runs over the finished name so that the initial is covered too: 0xC9, at index 8 of the list,
  // becomes E. Swaps are byte for byte, so the length checked above holds.
  for (char* c = out; *c; ++c)
    if (const void* at = std::memchr(kFolded, static_cast<uint8_t>(*c), sizeof(kFolded)))
      *c = kPlain[static_cast<const uint8_t*>(at) - kFolded];
  return true;
}

const char* HUDART_TeamCode(int logoId) {
  return logoId >= 0 && logoId < HUDART_TEAM_CODES ? kTeamCodes[logoId] : nullptr;
}

bool HUDART_LogoName(char* out, size_t capacity, int logoId) {
  if (!out || capacity == 0) return false;
  // Stays negative for a negative id, which sends it to the same failure exit as a name that does
  // not fit.
  int written = -1;
  if (logoId < 0) {
    PRINT_print(PRINT_GRAPHICS, "HUDART_LogoName - no logo id %d\n", logoId);
  } else if (const char* code = HUDART_TeamCode(logoId)) {
    written = std::snprintf(out, capacity, "LOGO_SML_%s.fsh", code);
  } else {
    written = std::snprintf(out, capacity, "LOGO_SML_%d%s", logoId, ".fsh");
  }
  if (written < 0 || static_cast<size_t>(written) >= capacity) {
    out[0] = '\0';
    return false;
  }
  return true;
}

const char* HUDART_FallbackLogoName() { return kFallbackLogo; }

void HUDART_SortPortraits(HudPortraitRecord* records, size_t count) {
  // std::sort gives no order among equals, so records that share an id, such as several without
  // portraits, may come out in any order.
  if (records) std::sort(records, records + count, portraitBefore);
}

namespace {

// The OVART slots by run: first slot, library, names in slot order (four
// characters each; "----" is a logo slot, the library's first texture).
struct OvartRun {
  int first;
  int library;
  const char* names;
};
// A name's place in its string sets its slot, so inserting one moves the rest of that run:
// GR00GR01 from 20 fills slots 20 and 21.
constexpr OvartRun kOvartRuns[] = {
    {0, 2, "FR00FR01FR02FR03FR04TB00TB01DR00DR01DR02AR00AR01VL00VL01VL02VL03VL04VL05VK00VK01"},
    {20, 3, "GR00GR01"},
    {22, 2, "PP01PB00PB01PB02"},
    {26, 4, "----"},
    {27, 7, "RST3"},
    {28, 5, "----"},
    {29, 2, "MALDFGT0FGT0FGT1CHECREWA"},
    {41, 8, "CH00CH01CH02CH03SP00SP01SP02"},
    {48, 1, "PL00PL01PL02PL03PL04PL05PL06PL07PL08PL09PL10PL11J000K000LL00LU00"},
    {64, 7,
     "EXT1EXT2EXT3SNP1SNP2SNP3SAV1SAV2SAV3XXX1XXX2XXX3ALT1ALT2ALT3ALT4ORB1ORB2ORB3ORB4ZUM1ZUM2ZUM3ZUM4"
     "TAR1TAR2TAR3CAM1CAM2CAM3END1END2END3FFW1FFW2FFW3PLA1PLA2PLA3SLO1SLO2SLO3SFW1SFW2SFW3SBK1SBK2SBK3"
     "REW1REW2REW3RST1RST2RST3FRSLFRALFRMDFRSRFRAROUTNOUTHOUTSOTXNOTXHOTBNOTBHBCRNBTOPBSIDARWUARWDARWLARWR"},
};
constexpr size_t kOvartName = 4;

// Each slot's name, terminated, or empty for a slot no run fills.
struct OvartNames {
  // The zeroed fifth byte terminates each name, as the copy below brings only four; a library left
  // at 0 marks a slot that no run fills.
  char names[HUDART_OVART_SLOTS][kOvartName + 1] = {};
  int libraries[HUDART_OVART_SLOTS] = {};
  OvartNames() {
    for (const OvartRun& run : kOvartRuns) {
      const size_t count = std::strlen(run.names) / kOvartName;
      for (size_t i = 0; i < count && run.first + static_cast<int>(i) < HUDART_OVART_SLOTS; ++i) {
        const int slot = run.first + static_cast<int>(i);
        std::memcpy(names[slot], run.names + i * kOvartName, kOvartName);
        libraries[slot] = run.library;
      }
    }
  }
};

const OvartNames& ovartNames() {
  // Built on the first call and kept until the program ends, so the name pointers handed out by
  // HUDART_OvartSlot stay valid.
  static const OvartNames table;
  return table;
}

}  // namespace

HudOvartSlot HUDART_OvartSlot(int slot) {
  if (slot < 0 || slot >= HUDART_OVART_SLOTS) return {0, nullptr};
  const OvartNames& table = ovartNames();
  const int library = table.libraries[slot];
  if (!library) return {0, nullptr};
  const char* name = table.names[slot];
  return {library, std::strcmp(name, "----") == 0 ? nullptr : name};
}

void HUDART_BuildOvart(CTexture** table, HudFindTexture find, void* context) {
  if (!table) return;
  for (int slot = 0; slot < HUDART_OVART_SLOTS; ++slot) {
    const HudOvartSlot s = HUDART_OvartSlot(slot);
    table[slot] = s.library && find ? find(s.library, s.name, context) : nullptr;
  }
}
