#pragma once
// Writers of the crowd's files: the seat tree ("crwdn_low.cwd", generated
// from a seating plan) and the clip list ("anims.cam"); their layouts are
// described by the reader, src/cmn/render_qxgl/crowd_stands.h.
//
// Seating plan text ('#' starts a comment):
//   outline W L R        the rink's outline: half width, half length, corner radius
//   ring FROM TO Y0 Y1 ROWS SPACING BLOCKROWS BLOCKSEATS
//                        ROWS rows of seats round the outline, moved out by
//                        FROM (first row) to TO (last), rising from Y0 to
//                        Y1, a seat every SPACING along a row, every person
//                        facing the rink; a block of seats (a leaf of the
//                        tree) holds BLOCKROWS rows of about BLOCKSEATS seats
// Clip text:
//   word N               the file's first word (0 unless given)
//   clip NAME FIRST LAST a clip of at most 16 characters, LAST above FIRST

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

struct CrowdPersonSpec {
  float x = 0, y = 0, z = 0, heading = 0;
  uint32_t colour = 0xFFFFFFFFu;
};

// A node of the seat tree: a leaf with its persons or a tree of four
// children (indices into the node list, -1 for none). Boxes as the game
// reads them (corner B's y is written 48 lower).
struct CrowdNodeSpec {
  bool leaf = false;
  float min[3] = {}, max[3] = {};
  int children[4] = {-1, -1, -1, -1};
  std::vector<CrowdPersonSpec> persons;
};

// Node 0 is the root; false with error for a child index outside the list
// or a node reached twice.
bool writeCrowdTree(const std::vector<CrowdNodeSpec>& nodes, std::vector<uint8_t>* out, std::string* error);

struct CrowdRingSpec {
  double from = 0, to = 0, y0 = 0, y1 = 0;
  int rows = 0;
  double spacing = 0;
  int blockRows = 0, blockSeats = 0;
};
struct CrowdPlanSpec {
  double halfWidth = 0, halfLength = 0, radius = 0;
  std::vector<CrowdRingSpec> rings;
};
bool readCrowdPlanText(const std::string& text, CrowdPlanSpec* plan, std::string* error);
// The tree of the plan: a leaf a block, grouped four by four (by x, then z)
// up to the root. False with error for a plan without seats.
bool buildCrowdTree(const CrowdPlanSpec& plan, std::vector<CrowdNodeSpec>* nodes, std::string* error);
// Every person inside its leaf's box and every node inside its parent's;
// false with error naming the first that is not.
bool checkCrowdTree(const std::vector<CrowdNodeSpec>& nodes, std::string* error);

struct CrowdClipSpec {
  std::string name;
  int32_t first = 0, last = 0;
};
bool readCrowdClipText(const std::string& text, uint32_t* firstWord, std::vector<CrowdClipSpec>* clips,
                       std::string* error);
void writeCrowdClips(uint32_t firstWord, const std::vector<CrowdClipSpec>& clips, std::vector<uint8_t>* out);

// The look atlas of a crowd set: 6 x 3 cells, one a look, over a picture of
// kCrowdAtlasWidth x kCrowdAtlasHeight texels (sides of a power of two, as
// the device's textures need). Look a's cell is where the game's offset for
// it points: column a mod 6, texture row (a div 6 + 1) mod 3 (rows counted
// from v = 0). A cell holds hair over skin over a shirt over trousers, in
// bands of its height.
constexpr int kCrowdAtlasColumns = 6;
constexpr int kCrowdAtlasRows = 3;
constexpr int kCrowdLooks = kCrowdAtlasColumns * kCrowdAtlasRows;
constexpr int kCrowdAtlasWidth = 64;
constexpr int kCrowdAtlasHeight = 32;
// The shape entry the person models take their texture from.
constexpr char kCrowdAtlasEntry[] = "CRWD";
struct CrowdLook {
  uint32_t hair, skin, shirt, trousers;
};
// Look 0 to 17 (held to that range).
CrowdLook crowdLook(int look);
// The atlas's pixels (0xAARRGGBB, rows from v = 0).
std::vector<uint32_t> crowdAtlasPixels();

// The person model of a level of detail (1 the finest, 3 the coarsest) as
// model text: one variation a frame of the clips' frames 0 to frames - 1,
// posed sitting, standing or cheering by the frame's clip.
// Known gap: the model is untextured (one shirt for all); its textured form over the look atlas drew white in the stands.
std::string crowdModelText(const std::string& name, int level, const std::vector<CrowdClipSpec>& clips);

}  // namespace tools
