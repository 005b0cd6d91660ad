#pragma once
// The arena archive of the default data set: "NAME.arena.txt" becomes
// "NAME.viv", an archive of nested archives whose models are drawn from a
// few shapes laid along the rink's outline (a rectangle of half width W and
// half length L with rounded corners of radius R), whose textures are small
// solid or checked pictures and whose other files are given as bytes.
//
// Text ('#' starts a comment):
//   rink L R                      the outline's half length and corner radius
//   archive NAME [width W]        a nested archive; W: the outline's half width
//   archive NAME width W like OLD the members of the archive OLD, rebuilt at W
//   archives FORMAT FIRST LAST [width W]
//                                 one archive a number N from FIRST to LAST;
//                                 "%d"/"%0Nd" in its name and its members'
//                                 names is N
//   model NAME [copies N]         a model of untextured vertex-coloured parts,
//                                 in N variations (one for each instance)
//   part NAME                     a part of the model (the first is "body")
//   box X0 Y0 Z0 X1 Y1 Z1 C       an axis-aligned box
//   wall A Y0 B Y1 C [half | corner K]
//                                 the surface from the outline moved out by A
//                                 at height Y0 to the outline moved out by B at
//                                 height Y1 (half: only its z >= 0 half;
//                                 corner K: the quarter round corner K, 0 to 3
//                                 counter-clockwise from +x +z)
//   floor A Y C                   the inside of the outline moved out by A
//   line Z H Y C                  a band across the rink from Z - H to Z + H,
//                                 cut to the outline
//   circle X Z R0 R1 Y C          the ring between radii R0 and R1 (0: a disc)
//   cylinder R H N C              N sides about the vertical axis, 0 to H high
//   texture NAME C [C2 | glow | pool] [entries E1,E2...]
//                                 a 16 x 16 picture: C, or 4 x 4 checks of C and
//                                 C2, or a disc of C fading to transparent
//                                 black at its rim (glow), or to C at alpha 0
//                                 (pool); an entry named by NAME's
//                                 first four characters, or one entry each name E
//   file NAME BYTE...             a member of the given bytes
//   panes NAME MINX MINY MINZ MAXX MAXY MAXZ...
//                                 a pane-box file of those boxes (W allowed)
//   glass NAME SOURCE             a glass layout from its text (arena_writer.h)
//   glassskeleton NAME SOURCE     the glass skeleton module of a glass layout
//                                 text: its root bones first, every bone at
//                                 the origin (a pose moves a bone by its
//                                 displacement)
//   glassmodel NAME SOURCE A Y0 Y1 C
//                                 the flexing glass: the outline moved out by
//                                 A from Y0 to Y1 skinned to the layout's
//                                 bones, a panel a non-root bone in the part
//                                 "groupG" of its group
//   skeleton NAME SOURCE          a skeleton module from its text (skeleton_encoder.h)
//   animbank NAME SOURCE          an animation bank module from its text
//                                 (bank_source.h), its skeleton text beside it
//   scoreboard NAME               the scoreboard of set N (the archive's number):
//                                 its model and texture files NAMEa to NAMEd
//                                 (scoreboard_source.h)
//   reel NAME SOURCE...           a jumbotron reel made from reel text SOURCE
//                                 number N modulo their count (reel_writer.h),
//                                 found beside the arena text
//   crowdtree NAME SOURCE         the crowd's seat tree from a seating plan
//                                 (arena_crowd.h) at the archive's half width
//   crowdclips NAME SOURCE        the crowd's clip file from its clip text
//   crowdmodel NAME CLIPS LEVEL   the crowd's person model at level 1 to 3
//                                 (1 the finest), a variation a clip frame
//   crowdatlas NAME               the crowd set's look atlas (entry "CRWD")
// Coordinates are numbers or the outline's half width: "W", "-W", "W+30", "-W-30".
// Colours are 0xAARRGGBB.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files/bigfile.h"

namespace tools {

// The archive image an arena text describes; false with error naming the line.
// folder: where reel sources lie.
bool buildArenaArchive(const std::string& text, std::vector<uint8_t>* bytes, std::string* error,
                       const std::filesystem::path& folder = {});
// The members of the nested archive named archive, its models still model
// texts ("NAME.model.txt"); false with error when the text or the archive is
// not there.
bool arenaArchiveMembers(const std::string& text, const std::string& archive, std::vector<BigfMember>* members,
                         std::string* error, const std::filesystem::path& folder = {});
// The same, read from the file path (mkdata's source kind).
bool buildArenaSource(const std::filesystem::path& path, std::vector<uint8_t>* bytes, std::string* error);

}  // namespace tools
