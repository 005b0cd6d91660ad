/*
 * Hands out and takes back game heap blocks through one process-wide object. Allocate combines its
 * flags argument with a small stack of pool words, counts the block and, while a scope is open,
 * enters it in the scope's set; Free takes it out of the counts and the set again. Check reports a
 * push or pop that goes past the ends of the stack.
 */
#include "cmn/render_qxgl/render_allocator.h"

#include <cstdio>

#include "host/system/debugger.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/runtime/debug_break.h"

namespace {

// Constant-initialised: there before any code runs, and never destroyed
// while the game runs.
constinit CRenderAllocator renderAllocator;

}  // namespace

void* CRenderAllocator::Allocate(const char* tag, int32_t size, int32_t flags) {
  void* block = NSMEM_alloc(tag, size, EffectiveFlags(flags));
  // Only a block handed out is counted: Free counts it back.
  if (block) {
    ++blockCount;
    bytesInUse += size;
    if (scope) scope->insert(block);
  }
  return block;
}

// On the resting stack, flags 0 gives 0x400 | 2 | 0x400 = 0x402, and -1 gives the same 0x402,
// since the resting bit is OR-ed in either way.
uint32_t CRenderAllocator::EffectiveFlags(int32_t flags) {
  const int32_t pool = flags == -1 ? 0 : flags == 0 ? TopFlags() : flags;
  return static_cast<uint32_t>(pool | HeapBits() | kRestingFlags);
}

void CRenderAllocator::Free(void* block) {
  if (!block) return;
  // The size has to be read before MEM_free ends the block.
  bytesInUse -= MEM_size(block);
  --blockCount;
  // Erasing a block the set does not hold changes nothing, so freeing blocks older than the scope
  // leaves its count right.
  if (scope) scope->erase(block);
  MEM_free(block);
}

void CRenderAllocator::Print(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

void CRenderAllocator::Check(const char* message, bool condition) {
  if (condition) return;
  if (host::debuggerAttached()) {
    DebugBreakIfDebugged("%s\n", message);
    return;
  }
  char line[128];
  // A message too long for the 128 bytes is cut, not overrun.
  std::snprintf(line, sizeof line, "CRenderAllocator::Check - %s\n", message);
  Print(line);
}

int32_t CRenderAllocator::HeapBits() { return kHeapBits; }

int32_t CRenderAllocator::BytesInUse() { return bytesInUse; }

int32_t CRenderAllocator::BlockCount() { return blockCount; }

// Entry 0 stays the resting word, so pushes fill entries 1 to 4; a refused push returns the
// unchanged 4.
int32_t CRenderAllocator::PushFlags(int32_t flags) {
  const bool room = top < kFlagStackEntries - 1;
  Check("RenSys Overflow", room);
  if (room) flagStack[++top] = flags;
  return top;
}

void CRenderAllocator::PopFlags() {
  const bool pushed = top > 0;
  Check("RenSys Underflow", pushed);
  if (pushed) --top;
}

int32_t CRenderAllocator::TopFlags() { return flagStack[top]; }

void CRenderAllocator::BeginScope() {
  // The set comes from plain new, not from Allocate, so it is not among the blocks it counts.
  if (!scope) scope = new std::unordered_set<void*>;
  scope->clear();
}

int32_t CRenderAllocator::ScopeBlocks() const { return scope ? static_cast<int32_t>(scope->size()) : 0; }

void CRenderAllocator::EndScope() {
  delete scope;
  scope = nullptr;
}

CRenderAllocator& RenderAllocator() { return renderAllocator; }

void RENDER_HeapFree(void* block) { renderAllocator.Free(block); }
