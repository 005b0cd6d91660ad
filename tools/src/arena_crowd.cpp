/*
 * Turns text about an arena crowd into a binary seat tree, a clip table, atlas pixels and model
 * text. A plan read by readCrowdPlanText goes to buildCrowdTree, which seats persons along rounded
 * rings, gathers them into leaf boxes and groups those under tree nodes. The result is a flat list
 * linked by indices, with the root at index 0, where writeCrowdTree starts; checkCrowdTree tests
 * that the boxes in such a list enclose their contents. Clips read by readCrowdClipText feed both
 * writeCrowdClips and crowdModelText, which poses a box figure for each frame.
 */
#include "arena_crowd.h"

#include "arena_bytes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <sstream>
#include <strings.h>

namespace tools {

namespace {

constexpr uint32_t kTreeTag = 0x54524545u;
constexpr uint32_t kLeafTag = 0x4C454146u;
constexpr uint32_t kPersonTag = 0x50455253u;
// The reader raises corner B's y by this much.
constexpr float kBoxRaise = 48.0f;
// A person's reach round its seat: half a seat across, a standing person up.
constexpr float kPersonReach = 24.0f;
constexpr float kPersonHeight = 288.0f;
constexpr size_t kClipNameChars = 16;
// Shirt colours of the seat tree's persons (not drawn; kept for tools).
constexpr uint32_t kShirts[] = {0xFFC02020, 0xFF2040C0, 0xFFE0E0E0, 0xFF208040, 0xFFE0C020, 0xFF303030};

using arena_bytes::Fail;
using arena_bytes::Put32;
using arena_bytes::PutFloat;

// The words of a line without its comment; empty for a blank line.
std::vector<std::string> Words(const std::string& raw) {
  std::istringstream in(raw.substr(0, raw.find('#')));
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

bool Number(const std::string& word, double* out) {
  char* end = nullptr;
  *out = std::strtod(word.c_str(), &end);
  // The whole word must be used up, so "12x" fails. An empty word also leaves end at the
  // terminator and needs its own test, and isfinite turns away "inf", "nan" and values too large
  // for a double.
  return end && *end == '\0' && !word.empty() && std::isfinite(*out);
}

bool Integer(const std::string& word, long lowest, long highest, long* out) {
  char* end = nullptr;
  *out = std::strtol(word.c_str(), &end, 10);
  return end && *end == '\0' && !word.empty() && *out >= lowest && *out <= highest;
}

// Writes the node at index and everything below it, parent before children, with no offsets: a
// reader finds the structure from the tags and the order alone. A negative index becomes a single
// zero word, so an empty child slot still takes its place in the sequence. On failure, out keeps
// the bytes written so far.
bool WriteNode(const std::vector<CrowdNodeSpec>& nodes, int index, std::vector<bool>& seen, std::vector<uint8_t>* out,
               std::string* error) {
  if (index < 0) {
    Put32(*out, 0);
    return true;
  }
  if (static_cast<size_t>(index) >= nodes.size() || seen[index]) {
    *error = "node " + std::to_string(index) + " is outside the list or reached twice";
    return false;
  }
  // Marked before the children are visited, so a child that leads back to this node is refused
  // instead of recursing without end.
  seen[index] = true;
  const CrowdNodeSpec& node = nodes[index];
  Put32(*out, node.leaf ? kLeafTag : kTreeTag);
  for (float v : node.min) PutFloat(*out, v);
  PutFloat(*out, node.max[0]);
  // Undoes the reader's raise in advance: a top of 288 is stored as 240 and becomes 288 again when
  // read.
  PutFloat(*out, node.max[1] - kBoxRaise);
  PutFloat(*out, node.max[2]);
  if (node.leaf) {
    Put32(*out, static_cast<uint32_t>(node.persons.size()));
    // A person takes seven words, 28 bytes: the tag, x, y, z, heading, a zero word and the colour.
    for (const CrowdPersonSpec& p : node.persons) {
      Put32(*out, kPersonTag);
      for (float v : {p.x, p.y, p.z, p.heading}) PutFloat(*out, v);
      Put32(*out, 0);
      Put32(*out, p.colour);
    }
    return true;
  }
  for (int child : node.children)
    if (!WriteNode(nodes, child, seen, out, error)) return false;
  return true;
}

// A point of the outline moved out by d, at arc length s from the middle of
// the +x side (counter-clockwise seen from above), with its outward normal.
struct OutlinePoint {
  double x, z, nx, nz;
};

// A rectangle with rounded corners centred on the origin: w and l are half its width and length, r
// is the corner radius and d is how far the line lies outside it. Moving out leaves the straight
// sides as long as before and lengthens the corners, so Length grows by 2 * pi * d. With w 10, l
// 20, r 5 and d 0, the sides give 2 * 30 + 2 * 10 = 80 and the corners 31.4.
struct RoundedOutline {
  double w, l, r, d;
  double sideX() const { return 2 * (l - r); }  // the long sides, along z
  double sideZ() const { return 2 * (w - r); }  // the ends, along x
  double arc() const { return std::numbers::pi / 2 * (r + d); }
  double Length() const { return 2 * sideX() + 2 * sideZ() + 4 * arc(); }

  OutlinePoint At(double s) const {
    // fmod keeps the sign of s, so a negative distance needs one more Length to land in range.
    s = std::fmod(s, Length());
    if (s < 0) s += Length();
    // Straight pieces and quarter corners, counter-clockwise from (+x, 0).
    const double segments[9] = {sideX() / 2, arc(), sideZ(), arc(), sideX(), arc(), sideZ(), arc(), sideX() / 2};
    const double cx = w - r, cz = l - r, rd = r + d;
    // The walk takes off whole pieces until s is the distance into piece k. Even pieces are
    // straight and odd ones are corners; the +x side appears as both piece 0 and piece 8 because s
    // starts at its middle. Stopping at 8 keeps a rounding remainder inside the table.
    int k = 0;
    while (k < 8 && s > segments[k]) s -= segments[k++];
    switch (k) {
      case 0: return {w + d, s, 1, 0};
      case 2: return {cx - s, l + d, 0, 1};
      case 4: return {-w - d, cz - s, -1, 0};
      case 6: return {-cx + s, -l - d, 0, -1};
      case 8: return {w + d, -cz + s, 1, 0};
      default: break;
    }
    const double centres[4][2] = {{cx, cz}, {-cx, cz}, {-cx, -cz}, {cx, -cz}};
    // Pieces 1, 3, 5 and 7 map to corners 0 to 3, each starting a quarter turn after the one
    // before. Piece 3 is corner 1, centred at (-cx, cz), and sweeps from 90 to 180 degrees as s
    // runs from 0 to arc().
    const int corner = k / 2;
    const double a = corner * std::numbers::pi / 2 + s / rd;
    return {centres[corner][0] + rd * std::cos(a), centres[corner][1] + rd * std::sin(a), std::cos(a), std::sin(a)};
  }
};

// Widens the node's box to take in min and max. With first set the old box is ignored, so whatever
// the node held before does not count.
void Grow(CrowdNodeSpec& node, const float min[3], const float max[3], bool first) {
  for (int a = 0; a < 3; ++a) {
    node.min[a] = first ? min[a] : std::min(node.min[a], min[a]);
    node.max[a] = first ? max[a] : std::max(node.max[a], max[a]);
  }
}

float Centre(const CrowdNodeSpec& node, int axis) { return (node.min[axis] + node.max[axis]) * 0.5f; }

// Groups the nodes (indices) four by four into trees: halves by x, each half by z.
int Group(std::vector<CrowdNodeSpec>* nodes, std::vector<int> members) {
  // A lone member is returned as it is, so a plan with one leaf gets no tree node above it. Larger
  // groups split into smaller quarters, which ends the recursion: five members become quarters of
  // 1, 1, 1 and 2.
  if (members.size() == 1) return members[0];
  auto byAxis = [nodes](int axis) {
    return [nodes, axis](int a, int b) { return Centre((*nodes)[a], axis) < Centre((*nodes)[b], axis); };
  };
  std::sort(members.begin(), members.end(), byAxis(0));
  const auto half = members.begin() + static_cast<long>(members.size() / 2);
  std::vector<int> left(members.begin(), half), right(half, members.end());
  std::sort(left.begin(), left.end(), byAxis(2));
  std::sort(right.begin(), right.end(), byAxis(2));
  std::vector<int> quarters[4] = {
      {left.begin(), left.begin() + static_cast<long>(left.size() / 2)},
      {left.begin() + static_cast<long>(left.size() / 2), left.end()},
      {right.begin(), right.begin() + static_cast<long>(right.size() / 2)},
      {right.begin() + static_cast<long>(right.size() / 2), right.end()}};
  CrowdNodeSpec tree;
  bool first = true;
  for (int q = 0; q < 4; ++q) {
    if (quarters[q].empty()) continue;
    tree.children[q] = Group(nodes, quarters[q]);
    // Taken after the recursive call, since that call may append to nodes and move its storage; a
    // reference from before it could dangle.
    const CrowdNodeSpec& child = (*nodes)[tree.children[q]];
    Grow(tree, child.min, child.max, first);
    first = false;
  }
  // The parent is appended after its children, so the root of the whole tree ends up last in the
  // list. buildCrowdTree moves it to the front afterwards.
  nodes->push_back(tree);
  return static_cast<int>(nodes->size()) - 1;
}

// Touching the edge counts as inside, which lets a parent share a face with its child. A single
// point is tested by passing it as both min and max.
bool Inside(const float min[3], const float max[3], const CrowdNodeSpec& outer) {
  for (int a = 0; a < 3; ++a)
    if (min[a] < outer.min[a] || max[a] > outer.max[a]) return false;
  return true;
}

}  // namespace

// The root must be node 0. An empty list gives one zero word, and nodes that cannot be reached
// from the root are not written.
bool writeCrowdTree(const std::vector<CrowdNodeSpec>& nodes, std::vector<uint8_t>* out, std::string* error) {
  out->clear();
  std::vector<bool> seen(nodes.size(), false);
  return WriteNode(nodes, nodes.empty() ? -1 : 0, seen, out, error);
}

// Outline and ring lines may come in either order, and a later outline replaces an earlier one. A
// plan without rings passes here and fails in buildCrowdTree, where it seats nobody.
bool readCrowdPlanText(const std::string& text, CrowdPlanSpec* plan, std::string* error) {
  *plan = CrowdPlanSpec{};
  std::istringstream lines(text);
  std::string raw;
  bool outline = false;
  for (int line = 1; std::getline(lines, raw); ++line) {
    const std::vector<std::string> w = Words(raw);
    if (w.empty()) continue;
    if (w[0] == "outline") {
      // W and L of at least R keep the straight sides of RoundedOutline from having negative
      // lengths. The word count is tested first so that w[1] to w[3] exist.
      if (w.size() != 4 || !Number(w[1], &plan->halfWidth) || !Number(w[2], &plan->halfLength) ||
          !Number(w[3], &plan->radius) || plan->radius <= 0 || plan->halfWidth < plan->radius ||
          plan->halfLength < plan->radius)
        return Fail(line, "expected: outline W L R (W and L at least R, R above 0)", error);
      outline = true;
    } else if (w[0] == "ring") {
      CrowdRingSpec ring;
      long rows = 0, blockRows = 0, blockSeats = 0;
      // FROM of at least 0, with the outline's radius above 0, keeps the corner radius r + d
      // positive, and SPACING is later a divisor for the seat counts.
      if (w.size() != 9 || !Number(w[1], &ring.from) || !Number(w[2], &ring.to) || !Number(w[3], &ring.y0) ||
          !Number(w[4], &ring.y1) || !Integer(w[5], 1, 1000, &rows) || !Number(w[6], &ring.spacing) ||
          !Integer(w[7], 1, 1000, &blockRows) || !Integer(w[8], 1, 100000, &blockSeats) || ring.spacing <= 1 ||
          ring.from < 0 || ring.to < ring.from)
        return Fail(line,
                    "expected: ring FROM TO Y0 Y1 ROWS SPACING BLOCKROWS BLOCKSEATS (0 <= FROM <= TO, SPACING "
                    "above 1, counts from 1)",
                    error);
      ring.rows = static_cast<int>(rows);
      ring.blockRows = static_cast<int>(blockRows);
      ring.blockSeats = static_cast<int>(blockSeats);
      plan->rings.push_back(ring);
    } else {
      return Fail(line, "expected 'outline' or 'ring'", error);
    }
  }
  if (!outline) return Fail(1, "the plan has no outline", error);
  return true;
}

bool buildCrowdTree(const CrowdPlanSpec& plan, std::vector<CrowdNodeSpec>* nodes, std::string* error) {
  std::vector<CrowdNodeSpec> leaves;
  int shirt = 0;
  for (const CrowdRingSpec& ring : plan.rings) {
    // Blocks along the ring by the middle row's length, the same cut for every row.
    const double middle = (ring.from + ring.to) / 2;
    const RoundedOutline middleLine{plan.halfWidth, plan.halfLength, plan.radius, middle};
    const int blocks = std::max(1, static_cast<int>(std::lround(middleLine.Length() / ring.spacing / ring.blockSeats)));
    // Each pass takes one band of rows and gives it its own set of leaves. Ten rows with blockRows
    // 4 make the bands 0-3, 4-7 and 8-9.
    for (int firstRow = 0; firstRow < ring.rows; firstRow += ring.blockRows) {
      const size_t base = leaves.size();
      leaves.resize(base + static_cast<size_t>(blocks));
      for (int row = firstRow; row < std::min(ring.rows, firstRow + ring.blockRows); ++row) {
        // Runs from 0 at the first row to 1 at the last, carrying both the distance out and the
        // height. A ring with one row would divide by zero, so it sits at from and y0.
        const double t = ring.rows > 1 ? static_cast<double>(row) / (ring.rows - 1) : 0.0;
        const RoundedOutline line{plan.halfWidth, plan.halfLength, plan.radius, ring.from + t * (ring.to - ring.from)};
        const double y = ring.y0 + t * (ring.y1 - ring.y0);
        // Rounding down leaves the seats at least spacing apart; the leftover length is spread
        // evenly over them.
        const int seats = static_cast<int>(line.Length() / ring.spacing);
        for (int seat = 0; seat < seats; ++seat) {
          // The middle of the seat's share of the line, so the gap where the ring closes equals
          // the others. With 100 seats, u runs from 0.005 to 0.995.
          const double u = (seat + 0.5) / seats;
          const OutlinePoint p = line.At(u * line.Length());
          CrowdPersonSpec person;
          person.x = static_cast<float>(p.x);
          person.y = static_cast<float>(y);
          person.z = static_cast<float>(p.z);
          // Facing the rink: the model's +z turned onto the inward normal.
          person.heading = static_cast<float>(std::atan2(p.nx, -p.nz));
          person.colour = kShirts[shirt++ % std::size(kShirts)];
          // The block depends on the fraction u and not on the seat number, so rows of different
          // lengths are cut at the same fractions. With 20 blocks, u = 0.51 gives 10.2 and so
          // block 10. The min holds the index to the last block should u * blocks round up to
          // blocks.
          leaves[base + std::min(blocks - 1, static_cast<int>(u * blocks))].persons.push_back(person);
        }
      }
    }
  }
  nodes->clear();
  std::vector<int> members;
  for (CrowdNodeSpec& leaf : leaves) {
    // A block can stay empty when the line has fewer seats than blocks. It has no person to give
    // it a box, so it is dropped here.
    if (leaf.persons.empty()) continue;
    leaf.leaf = true;
    bool first = true;
    for (const CrowdPersonSpec& p : leaf.persons) {
      const float min[3] = {p.x - kPersonReach, p.y, p.z - kPersonReach};
      const float max[3] = {p.x + kPersonReach, p.y + kPersonHeight, p.z + kPersonReach};
      Grow(leaf, min, max, first);
      first = false;
    }
    // The index is taken before the push, when the list's size is still the place this leaf is
    // about to get.
    members.push_back(static_cast<int>(nodes->size()));
    nodes->push_back(std::move(leaf));
  }
  if (members.empty()) {
    *error = "the plan seats nobody";
    return false;
  }
  const int root = Group(nodes, members);
  // The root first: move it to the front and renumber.
  std::vector<int> order(nodes->size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  // order lists old indices by new position and place is its inverse, used to rewrite the child
  // links. With four leaves and the root at 4, order is {4, 1, 2, 3, 0}, so a link to node 0
  // becomes a link to 4. For a lone leaf the swap changes nothing.
  std::swap(order[0], order[static_cast<size_t>(root)]);
  std::vector<int> place(nodes->size());
  for (size_t i = 0; i < order.size(); ++i) place[static_cast<size_t>(order[i])] = static_cast<int>(i);
  std::vector<CrowdNodeSpec> sorted(nodes->size());
  for (size_t i = 0; i < order.size(); ++i) {
    sorted[i] = std::move((*nodes)[static_cast<size_t>(order[i])]);
    for (int& child : sorted[i].children)
      if (child >= 0) child = place[static_cast<size_t>(child)];
  }
  *nodes = std::move(sorted);
  return true;
}

// Tests every node in the list, whether or not the root leads to it. Each person's seat point must
// lie in its node's box and each child's box in its parent's; negative child links are empty
// slots. A node reached twice is left for writeCrowdTree to refuse.
bool checkCrowdTree(const std::vector<CrowdNodeSpec>& nodes, std::string* error) {
  for (size_t i = 0; i < nodes.size(); ++i) {
    const CrowdNodeSpec& node = nodes[i];
    for (size_t p = 0; p < node.persons.size(); ++p) {
      const CrowdPersonSpec& person = node.persons[p];
      const float at[3] = {person.x, person.y, person.z};
      if (!Inside(at, at, node)) {
        *error = "person " + std::to_string(p) + " of leaf " + std::to_string(i) + " is outside its box";
        return false;
      }
    }
    for (int child : node.children) {
      if (child < 0) continue;
      if (static_cast<size_t>(child) >= nodes.size() || !Inside(nodes[child].min, nodes[child].max, node)) {
        *error = "node " + std::to_string(child) + " is outside its parent " + std::to_string(i);
        return false;
      }
    }
  }
  return true;
}

bool readCrowdClipText(const std::string& text, uint32_t* firstWord, std::vector<CrowdClipSpec>* clips,
                       std::string* error) {
  *firstWord = 0;
  clips->clear();
  std::istringstream lines(text);
  std::string raw;
  for (int line = 1; std::getline(lines, raw); ++line) {
    const std::vector<std::string> w = Words(raw);
    if (w.empty()) continue;
    // LAST must be above FIRST because crowdModelText divides by their difference to get a clip's
    // phase. If several "word" lines are given, the last one counts; with none, firstWord stays 0.
    long first = 0, last = 0, word = 0;
    if (w[0] == "word" && w.size() == 2 && Integer(w[1], 0, 0xFFFFFFFFL, &word)) {
      *firstWord = static_cast<uint32_t>(word);
    } else if (w[0] == "clip" && w.size() == 4 && w[1].size() <= kClipNameChars &&
               Integer(w[2], 0, 32766, &first) && Integer(w[3], 0, 32766, &last) && last > first) {
      clips->push_back({w[1], static_cast<int32_t>(first), static_cast<int32_t>(last)});
    } else {
      return Fail(line,
                  "expected: word N, or clip NAME FIRST LAST (a name of at most 16 characters, 0 <= FIRST < LAST "
                  "< 32767)",
                  error);
    }
  }
  return true;
}

// The table is two words followed by 24 bytes a clip, so two clips make 8 + 2 * 24 = 56 bytes.
void writeCrowdClips(uint32_t firstWord, const std::vector<CrowdClipSpec>& clips, std::vector<uint8_t>* out) {
  out->clear();
  Put32(*out, firstWord);
  Put32(*out, static_cast<uint32_t>(clips.size()));
  for (const CrowdClipSpec& clip : clips) {
    const size_t at = out->size();
    // The name field is zero-filled first, so a short name is padded with zeros. A name of 16
    // characters fills it and has no terminator.
    out->resize(at + kClipNameChars, 0);
    std::memcpy(out->data() + at, clip.name.data(), std::min(clip.name.size(), kClipNameChars));
    Put32(*out, static_cast<uint32_t>(clip.first));
    Put32(*out, static_cast<uint32_t>(clip.last));
  }
}

namespace {

// A pose: how far up (0 seated, 1 standing) and the arms' lift (0 down, 1 up).
struct Pose {
  double stand, arms;
};

// Letter case is ignored, so a clip name in lower case gets the same pose.
bool StartsWith(const std::string& name, const char* what) {
  return name.size() >= std::strlen(what) && strncasecmp(name.c_str(), what, std::strlen(what)) == 0;
}

// The pose of a frame inside a clip at phase t (0 to 1) by the clip's name.
Pose ClipPose(const std::string& name, double t) {
  // One full swing over the clip: 0.5 at both ends, 1 at a quarter and 0 at three quarters. The
  // wave below uses half a sine instead, so it rises from the seat, peaks at t = 0.5 and sits down
  // again. A name that matches no prefix is seated with its arms down.
  const double swing = 0.5 + 0.5 * std::sin(t * 2 * std::numbers::pi);
  if (StartsWith(name, "CDM04_WAVE")) return {std::sin(t * std::numbers::pi), std::sin(t * std::numbers::pi)};
  if (StartsWith(name, "CDM04_STCHR")) return {1, 0.6 + 0.4 * swing};
  if (StartsWith(name, "CDM04_STCLP2")) return {1, 0.35 * swing};
  if (StartsWith(name, "CDM04_CLAP")) return {0, 0.35 * swing};
  if (StartsWith(name, "CDM04_CLPSIT") || StartsWith(name, "CDM04_CLPSI2")) return {0, 0.2};
  if (StartsWith(name, "CDM04_SITST")) return {t, 0};
  if (StartsWith(name, "CDM04_STSIT")) return {1 - t, 0};
  if (StartsWith(name, "CDM04_STCLP1")) return {1, 0.6 * (1 - t)};
  if (StartsWith(name, "CDM04_STCLP3")) return {1, 0.6 * t};
  return {0, 0};
}

// The bands of a cell's height, top first: hair, skin, shirt, trousers.
constexpr double kRegionBands[5] = {0, 3 / 16.0, 7 / 16.0, 12 / 16.0, 1};
// The order ties together kRegionBands and the byRegion array in crowdAtlasPixels; changing one
// means changing all three.
enum Region { kHair, kSkin, kShirt, kTrousers };

const CrowdLook kLooks[kCrowdLooks] = {
    // The five weighted looks the seat deck deals most.
    {0xFF302010, 0xFFE0B090, 0xFFB03030, 0xFF303848},
    {0xFF604020, 0xFFC89870, 0xFF3050B0, 0xFF202020},
    {0xFF101010, 0xFF8D5A3C, 0xFFE8E8E8, 0xFF303848},
    {0xFFA08040, 0xFFF0C8A8, 0xFF2A2A2A, 0xFF4A4A58},
    {0xFF909090, 0xFFE0B090, 0xFF2E7D32, 0xFF605040},
    // The thirteen others.
    {0xFF302010, 0xFFC89870, 0xFFE0C020, 0xFF202020},
    {0xFF604020, 0xFF8D5A3C, 0xFFE07020, 0xFF303848},
    {0xFF101010, 0xFFF0C8A8, 0xFF7030A0, 0xFF4A4A58},
    {0xFFA08040, 0xFFE0B090, 0xFF20A0A0, 0xFF605040},
    {0xFF909090, 0xFFC89870, 0xFFE070A0, 0xFF202020},
    {0xFF302010, 0xFF8D5A3C, 0xFF909090, 0xFF303848},
    {0xFF604020, 0xFFF0C8A8, 0xFF202860, 0xFF4A4A58},
    {0xFF101010, 0xFFE0B090, 0xFF6B4A2B, 0xFF605040},
    {0xFFA08040, 0xFFC89870, 0xFF80B0E0, 0xFF202020},
    {0xFF909090, 0xFF8D5A3C, 0xFF702030, 0xFF303848},
    {0xFF302010, 0xFFF0C8A8, 0xFF808030, 0xFF4A4A58},
    {0xFF604020, 0xFFE0B090, 0xFF90D040, 0xFF605040},
    {0xFF101010, 0xFFC89870, 0xFFD0C0A0, 0xFF202020},
};

// Appends eight corner lines to text and 36 indices, two triangles for each of six faces. vertices
// counts the corners already written for this frame, so the new indices point past the earlier
// boxes.
void Box(std::string& text, int& vertices, std::vector<int>& indices, double x0, double y0, double z0, double x1,
         double y1, double z1, uint32_t colour) {
  char line[96];
  for (int i = 0; i < 8; ++i) {
    // The bits of i choose the corner: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 is
    // therefore (x1, y0, z1), and kFaces relies on this numbering.
    std::snprintf(line, sizeof line, "vertex %g %g %g 0x%08X\n", (i & 1) ? x1 : x0, (i & 2) ? y1 : y0,
                  (i & 4) ? z1 : z0, colour);
    text += line;
  }
  static constexpr int kFaces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
  for (const auto& f : kFaces)
    for (int k : {f[0], f[1], f[2], f[0], f[2], f[3]}) indices.push_back(vertices + k);
  vertices += 8;
}

}  // namespace

// An index outside the table gets the nearest end of it, so a negative look is look 0.
CrowdLook crowdLook(int look) { return kLooks[std::clamp(look, 0, kCrowdLooks - 1)]; }

std::vector<uint32_t> crowdAtlasPixels() {
  std::vector<uint32_t> pixels(static_cast<size_t>(kCrowdAtlasWidth) * kCrowdAtlasHeight);
  for (int y = 0; y < kCrowdAtlasHeight; ++y)
    for (int x = 0; x < kCrowdAtlasWidth; ++x) {
      // The cell and the band a texel's centre falls in.
      const double u = (x + 0.5) / kCrowdAtlasWidth * kCrowdAtlasColumns;
      const double v = (y + 0.5) / kCrowdAtlasHeight * kCrowdAtlasRows;
      const int column = static_cast<int>(u), row = static_cast<int>(v);
      const double within = v - row;
      // Steps down the bands until the next edge lies below the texel. At within = 0.5 it passes
      // 3/16 and 7/16 and stops before 12/16, giving the shirt.
      int region = kHair;
      while (region < kTrousers && within >= kRegionBands[region + 1]) ++region;
      // The looks are shifted down by one row of cells: atlas row 1 holds the first looks, and row
      // 0 takes the last row of them by wrapping round.
      const CrowdLook& look = kLooks[(row + kCrowdAtlasRows - 1) % kCrowdAtlasRows * kCrowdAtlasColumns + column];
      const uint32_t byRegion[4] = {look.hair, look.skin, look.shirt, look.trousers};
      pixels[static_cast<size_t>(y) * kCrowdAtlasWidth + x] = byRegion[region];
    }
  return pixels;
}

std::string crowdModelText(const std::string& name, int level, const std::vector<CrowdClipSpec>& clips) {
  int frames = 0;
  // A clip's last played frame is last + 1, and counting frame 0 makes last + 2. A clip from 0 to
  // 9 plays frames 1 to 10 and needs 11 frames.
  for (const CrowdClipSpec& clip : clips) frames = std::max(frames, clip.last + 2);
  std::string text;
  for (int frame = 0; frame < std::max(frames, 1); ++frame) {
    // The game plays a clip from first + 1 to last + 1.
    Pose pose{0, 0};
    // The first clip in the list that covers the frame decides its pose, and a frame outside all
    // clips stays seated. For a clip from 0 to 9, frame 1 has phase 0 and frame 10 has phase 9 / 9
    // = 1.
    for (const CrowdClipSpec& clip : clips)
      if (frame >= clip.first + 1 && frame <= clip.last + 1) {
        pose = ClipPose(clip.name, static_cast<double>(frame - clip.first - 1) / (clip.last - clip.first));
        break;
      }
    // Frame 0 carries the plain model name and later frames add their number. With no clips, the
    // single frame 0 is still written.
    text += frame == 0 ? "model " + name + "\n" : "model " + name + ".variation" + std::to_string(frame) + "\n";
    text += "part body\ngeoprim VertexColour\nstate SetCullEnable=0;SetTextureEnable=0\nvertices\n";
    // The vertex count and the index list start afresh for each frame, since each frame is a model
    // of its own.
    int vertices = 0;
    std::vector<int> indices;
    // Facing +z: legs from the seat, a body, a head, two arms.
    const double hip = 96 + 96 * pose.stand, shoulder = hip + 120, top = shoulder + 60;
    const uint32_t shirt = 0xFFB03030, skin = 0xFFE0B090, trousers = 0xFF303848;
    Box(text, vertices, indices, -28, hip, -16, 28, shoulder, 16, shirt);
    Box(text, vertices, indices, -16, shoulder, -14, 16, top, 14, skin);
    // Higher levels have fewer boxes: five up to level 1, three at level 2 without the arms, and
    // the body and head alone from level 3.
    if (level <= 2) {
      // Above half standing, the legs are a column under the body, z from -12 to 12. Otherwise
      // they reach forward from 0 to 60 as a seated lap, so they change shape at once and not
      // gradually.
      Box(text, vertices, indices, -26, 0, pose.stand > 0.5 ? -12 : 0, 26, hip, pose.stand > 0.5 ? 12 : 60,
          trousers);
    }
    if (level <= 1) {
      // Full lift moves the arm box up by 150: it runs from 100 below the shoulder to the shoulder
      // when down, and from 50 to 150 above it when raised. The side terms put the arms outside
      // the body, at x -42 to -28 and 28 to 42.
      const double lift = pose.arms * 150;
      for (double side : {-1.0, 1.0})
        Box(text, vertices, indices, side * 28 - (side < 0 ? 14 : 0), shoulder - 100 + lift, -8,
            side * 28 + (side > 0 ? 14 : 0), shoulder + lift, 8, shirt);
    }
    text += "indices";
    for (int i : indices) text += " " + std::to_string(i);
    text +=
        "\nlibrary QXGL::ViewPort::gpModelMatrix\nlibrary QXGL::ViewPort::gpViewMatrix\n"
        "library QXGL::ViewPort::gpProjectionMatrix\n";
  }
  return text;
}

}  // namespace tools
