/*
 * Walks a template's binding blocks in fixed order (post, variables, closing, events) with a
 * running offset and notes where each starts. Closing and event blocks carry their value count in
 * the instance data, so a block's place depends on all those before it. The rest is the area where
 * the link record, players and call blocks must lie. Read adds to its containers, so it needs a
 * fresh object.
 */
#include "sound/programs/template_layout.h"

#include "sound/programs/bytecode.h"

namespace {

// The largest instance a template may ask for.
constexpr uint32_t kMaxInstance = 0x10000;
constexpr uint32_t kMaxValues = 32;

}  // namespace

bool SndTemplateLayout::Read(const uint8_t* image, uint32_t code, const SndTemplate* owner) {
  SndTemplate header;
  std::memcpy(&header, owner, sizeof header);
  size = header.instanceSize;
  const bool relocated = image == nullptr;
  const uint64_t dataOffset = relocated ? 0 : header.instanceData.word;
  if (size < kInstanceBindings || size > kMaxInstance || size % 4 || (!relocated && dataOffset + size > code)) return false;
  const uint8_t* data = relocated ? header.instanceData.get() : image + dataOffset;
  uint64_t at = kInstanceBindings;
  if (header.listensForPosts) postBlock = static_cast<uint32_t>(at), at += kPostBlockBytes;
  for (uint32_t i = 0; i < header.variableBindings; ++i) {
    if (at + kVariableBlockBytes > size) return false;
    variableBlocks.insert(static_cast<uint32_t>(at));
    variableOrder.push_back(static_cast<uint32_t>(at));
    at += kVariableBlockBytes;
  }
  if (header.takesClosing) {
    if (at + kClosingBlockBytes > size) return false;
    closingBlock = static_cast<uint32_t>(at);
    closingCount = data[at + 16];
    if (closingCount > kMaxValues) return false;
    at += kClosingBlockBytes + 4 * closingCount;
  }
  for (uint32_t i = 0; i < header.eventBindings; ++i) {
    if (at + kEventBlockBytes > size) return false;
    const uint32_t values = data[at + 24];
    if (values > kMaxValues) return false;
    eventBlocks.insert(static_cast<uint32_t>(at));
    eventOrder.emplace_back(static_cast<uint32_t>(at), values);
    at += kEventBlockBytes + 4 * values;
  }
  // Catches what the block checks leave open: a post block with nothing after it, and the values
  // behind the last block.
  if (at > size) return false;
  // Rounds up to 4, so 42 becomes 44; size is a multiple of 4, so this cannot pass it.
  areaStart = static_cast<uint32_t>((at + 3) & ~uint64_t{3});
  linkOffset = header.linkOffset;
  // Must come before the loops below, as writable relies on areaStart and linkOffset.
  if (linkOffset % 4 || linkOffset < areaStart || uint64_t{linkOffset} + sizeof(SndLinkRecord) > size) return false;
  for (int p = 0; p < header.playerCount; ++p) {
    const uint32_t player = SND_templateoffset(owner, p);
    if (player % 4 || !writable(player, sizeof(SndPlayerObject))) return false;
  }
  for (int c = 0; c < header.callHandleCount; ++c) {
    const uint32_t call = SND_templateoffset(owner, header.playerCount + c);
    if (call % 4 || !writable(call, SND_routineblockbytes(38))) return false;
  }
  return true;
}
