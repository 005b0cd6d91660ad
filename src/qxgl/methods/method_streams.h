#pragma once
// The buffers a render-method program holds in its operand words: static
// streams and index buffers made when the method is bound (codes 4 and 7),
// and the dynamic streams and index buffers that grow as runs demand
// (codes 5, 76 and 8). Not for use outside this folder.

#include <cstdint>

class DynamicLoader;

namespace QXGL {

class VertexBuffer;
class IndexBuffer;

// The operand words of the stream instructions (index 0 is the header).
namespace StreamOperand {
constexpr int kStream = 1, kStride = 2, kFormat = 3;
// code 4
constexpr int kTable = 4, kData = 6, kVertexCount = 7, kInstanceCount = 8, kOwner = 9;
// codes 5 and 76
constexpr int kBuffer = 4, kCapacity = 5, kArgumentIndex = 10;
// code 7
constexpr int kIndexSize = 1, kIndexOwner = 2, kIndexBuffer = 3, kIndexData = 4, kIndexCount = 5;
// code 8
constexpr int kDynamicIndexBuffer = 2;
}  // namespace StreamOperand

// Dynamic buffers take room for this many times the demand.
constexpr uint32_t kDynamicGrowth = 4;
constexpr uint32_t kDynamicUsage = 0x208;  // write-only, dynamic

// One instance's entry of a static stream's table.
struct StaticStreamEntry {
  uint32_t baseVertexIndex;
  VertexBuffer* buffer;
};
// The entry for the instance, null when the instruction has no table or
// the instance is past it.
const StaticStreamEntry* StaticStreamFor(const uint32_t* instruction, uint32_t instance);

// The entries of a code-4 instruction's table, to be rewritten by a caller
// that merges buffers (the table stops sharing one buffer); null, count 0,
// without a table.
StaticStreamEntry* StaticStreamEntries(uint32_t* instruction, uint32_t* count);
// The stream-0 static vertex stream (code 4) of a technique program: the
// first after its set-up instruction, looking also into the first segment of
// pass blocks (codes 64 and 65, up to code 68); null when there is none
// before the draw.
uint32_t* FindStaticStreamZero(uint32_t* technique);

// Static buffers for the first slot's technique; module (may be null) bounds
// the data the instructions point at.
void PrepareStreams(uint32_t* technique, const DynamicLoader* module);
// Static buffers for a later slot's technique: shared with the first slot's
// where their processing suits, else its own.
void ShareStreams(uint32_t* technique, uint32_t* first, const DynamicLoader* module);
// Releases what the technique's instructions own and forgets what they share.
void ReleaseStreams(uint32_t* technique);
// Releases the dynamic buffers the technique's instructions hold.
void ReleaseDynamicBuffers(uint32_t* technique);

// Sets every buffer word of the technique to -1 without releasing what it
// named: a copied program's words name the parent's buffers, and a module's
// words hold whatever the file holds.
void ClearBufferWords(uint32_t* technique);

// A dynamic vertex stream instruction fed count vertices at data: grows its
// buffer as needed, copies unless the data is in place, binds it.
void RunDynamicStream(uint32_t* instruction, uint32_t count, const void* data, bool dataInPlace, bool fixedFunction);
// A dynamic index instruction: grows, copies unless in place; the buffer.
IndexBuffer* RunDynamicIndices(uint32_t* instruction, uint32_t count, const void* data, bool dataInPlace,
                               bool fixedFunction);

}  // namespace QXGL
