#pragma once
// Writer of script banks and of separately stored animation scripts, in
// either byte order, for the data tools, the tests and the fuzz seeds.
// Names longer than their fields are cut and terminated.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "scripts/script_records.h"

// Animation scripts.
struct AnimItemSpec {
  int frame = 0;
  int type = 1;  // 0 end, 1 key, 2 cubic, other: no payload
  float value = 0;
  float cubic[4] = {};
  uint32_t frames = 0;
};
struct AnimChannelSpec {
  int index = 0;  // the channel's bit in the segment's mask
  std::vector<AnimItemSpec> items;
};
struct AnimEventSpec {
  int frame = 0;
  int code = 1;  // 1 an event; any other code ends the list
  int first = 0, second = 0, third = 0;
};
struct AnimSegmentSpec {
  int startDelay = 0;
  int lastFrame = 0;
  int player = 0;
  int channelCount = 0;
  std::vector<AnimEventSpec> events;
  std::vector<AnimChannelSpec> channels;  // in channel order
  std::vector<uint8_t> trailer;
};
struct AnimTrackSpec {
  int firstFrame = 0, lastFrame = 0;
  std::vector<AnimSegmentSpec> segments;
};
struct AnimEntitySpec {
  int kind = 0, selector = 0;
  bool takesRequestTrack = false;
  int defaultTrack = 0;
  float placement[6] = {};
  std::vector<AnimTrackSpec> tracks;
  std::vector<uint8_t> trailer;
};
// A separate script's ".map" member: a 32-bit count, then 40-byte entries of
// a key and a name (at most 35 characters, terminated).
constexpr size_t kAnimMapNameBytes = 36;
struct AnimMapEntrySpec {
  uint32_t key = 0;
  std::string name;
};

struct AnimScriptSpec {
  std::string name;
  int entityRefCount = 0;
  int lastFrame = 0;
  float placement[6] = {};
  uint32_t animationIndex = 0;
  std::vector<AnimEntitySpec> entities;
  std::vector<uint8_t> trailer;
  std::vector<AnimMapEntrySpec> map;  // the names of its bank's animations (separate storage)
};

// Director scripts.
struct DirStepSpec {
  int category0 = 0, index0 = -1, track0 = 0;
  uint32_t placement0 = 0;
  int dirValue = -1;
  bool second = false;
  int entityId1 = 0, category1 = 0, index1 = -1, track1 = 0;
  uint32_t placement1 = 0;
  std::vector<DSCRIPT_EVENT> events;
  std::vector<int16_t> references;
};
struct DirVariantSpec {
  uint32_t value = 0;
  std::vector<DirStepSpec> steps;
};
// One script: for each entry position of its category, one body per variant
// (missing ones are written without steps).
struct DirScriptSpec {
  std::string name;
  std::vector<std::vector<DirVariantSpec>> entries;
};
struct ScriptBankEntrySpec {
  uint32_t value = 0;
  std::string name;
  std::vector<std::string> variants;
  int currentVariant = -1;
};
struct ScriptBankCategorySpec {
  std::string name;
  int castCount = 0;  // local entity slots
  std::vector<ScriptBankEntrySpec> entries;
  std::vector<std::string> scripts;  // names of scripts without bodies
  std::vector<DirScriptSpec> bodies = {};  // scripts with bodies, after those named
};

struct ScriptBankSpec {
  bool bigEndian = false;
  bool separate = true;  // animation scripts as separate members
  int sharedEntities = 0;
  std::vector<std::vector<AnimScriptSpec>> animCategories;
  std::vector<ScriptBankCategorySpec> dirCategories;
};

std::vector<uint8_t> SCRIPTBANK_WriteBank(const ScriptBankSpec& spec);
// One animation script as its member holds it.
std::vector<uint8_t> SCRIPTBANK_WriteAnimScript(const AnimScriptSpec& spec, bool bigEndian);
std::vector<uint8_t> SCRIPTBANK_WriteMap(const std::vector<AnimMapEntrySpec>& entries);
// A little-endian bank with director categories only (separate storage).
std::vector<uint8_t> SCRIPTBANK_Write(const std::vector<ScriptBankCategorySpec>& categories);
