#pragma once
// Delta coding and merging of in-game input frames (layout in net_frame.h).

#include <cstdint>

#include "net/play/sync/net_frame.h"

// Encodes frame (a full frame) into out against last, the previous frame
// sent: a present slot goes out when its value differs from last's, when it
// was not present in last, or when force is set. last takes what was sent
// (absent slots zeroed, the present mask, the repeat count). The chunk chain
// after frame's head follows the delta. out needs room for 208 bytes. The
// bytes written; 0 (reported) when frame's chain is malformed.
int NetFrame_EncodeDelta(const uint8_t* frame, uint8_t* out, uint8_t* last, bool force);

// Decodes the inLength bytes at in (a delta frame with its chain; what
// follows is ignored) into the full frame out against last, the previous
// frame received, which takes the new values. The bytes the delta and its
// chain take; 0 (reported, last and out untouched) when in is shorter than
// its head, its length byte does not match its changed mask, the mask names a
// slot outside 0..11 or one that is not present, a value lies past inLength,
// the repeat count is 0, or the chain is malformed or longer than 104 bytes.
int NetFrame_DecodeDelta(const uint8_t* in, int inLength, uint8_t* last, uint8_t* out);

// Merges the full frames a and b into out (a full frame of length 104): 0
// when they claim a common slot (out then holds an empty frame), else 104.
// out's present mask is the union, its repeat count 1 and its step a's.
int NetFrame_Merge(const uint8_t* a, const uint8_t* b, uint8_t* out);
