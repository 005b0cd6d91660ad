#pragma once
// atrgen's writer: the deke tree file "dekes.atr" from a text description.
// The file is little-endian 32-bit words without a header: the start list
// (count, at most 10, then pairs), the nodes (count, then 9 words each), the
// links (count, then pairs) and the releases (count, then 8 words each).
//
// Description, one record a line in any order ('#' comments); each table is
// written in the order of its lines:
//   start A B
//   node KEY FROM TO OPEN MOVE RATING NEXT VALUE COMMIT
//        the animation playing, its frame window, the open-ended flag, the
//        move answered (0 any), the least rating, the next animation, the
//        value handed on and the commit frame
//   link ANIMATION LINKED
//   release ANIMATION A B C D VALUE FRAME KIND
//        four request values, the value reported when it starts, the frame
//        the release fires at (stored as FRAME - 2) and its kind: 1 or 3 a
//        shot, 2 a pass, 21 wait for the end

#include <cstdint>
#include <string>
#include <vector>

namespace atrgen {

constexpr int kMostStarts = 10;

bool BuildDekeTree(const std::string& description, std::vector<uint8_t>* file, std::string* error);

}  // namespace atrgen
