#pragma once
// Writers of the arena formats that the game only reads: the glass layout
// ("zyv.gls") and pane-box files (".pbb"; the layouts are described by their
// readers, src/cmn/render_qxgl/glass_controller.h and glass_panes.h), from
// binary records or from texts under data/gamedata/arena/.
//
// Glass layout text ('#' starts a comment), one bone a line:
//   bone NAME X Z NX NY NZ GROUP
// Pane-box text, one box a line:
//   box MINX MINY MINZ MAXX MAXY MAXZ

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

struct GlassBoneSpec {
  std::string name;  // at most 31 bytes
  float x = 0, z = 0;
  float normal[3] = {};
  int32_t group = 0;
};

struct PaneBoxSpec {
  float min[3] = {};
  float max[3] = {};
};

// The layout file; false with error when there are more than 255 bones, a
// name does not fit in 31 bytes or a group is negative.
bool writeGlassLayout(const std::vector<GlassBoneSpec>& bones, std::vector<uint8_t>* out, std::string* error);
void writePaneBoxes(const std::vector<PaneBoxSpec>& boxes, std::vector<uint8_t>* out);

// A text read into records; false with error naming the line.
bool readGlassLayoutText(const std::string& text, std::vector<GlassBoneSpec>* bones, std::string* error);
bool readPaneBoxText(const std::string& text, std::vector<PaneBoxSpec>* boxes, std::string* error);

// The file of a text of that kind ("gls", "pbb", or the crowd's "cwd" and
// "cam" of arena_crowd.h); false with error.
bool buildArenaFile(const std::string& kind, const std::string& text, std::vector<uint8_t>* out, std::string* error);

}  // namespace tools
