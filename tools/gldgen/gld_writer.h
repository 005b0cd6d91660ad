#pragma once
// gldgen: geometry images (".gld") from a text description. Tokens are
// separated by blanks; '#' starts a comment to the end of the line. One root
// record; a record is one of:
//
//   cone NAME MATERIAL base X Y Z axis X Y Z length L radii R0 R1
//   obb NAME MATERIAL at X Y Z half HX HY HZ RECORD         (a box without rotation)
//   obb NAME MATERIAL matrix M00 .. M33 half HX HY HZ RECORD (16 floats, row by row)
//   group NAME MATERIAL { RECORD... }
//   skeleton NAME MATERIAL { bone BONE RECORD ... }
//   spheres NAME MATERIAL { sphere X Y Z R ... }
//   spheremesh NAME MATERIAL RECORD RECORD                  (spheres, then mesh or hull)
//   mesh NAME MATERIAL { vertex X Y Z ... face MATERIAL I0 I1 I2 ... }
//   hull NAME MATERIAL { ... as mesh ... }
//   record CODE NAME MATERIAL                                (a bare record of any four-letter code)
//
// A face lists its vertices counter-clockwise seen from its front; the writer
// computes its plane (front positive), its edge planes (outside positive)
// and its box.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gldgen {

struct Face {
  std::string material;
  std::vector<int> loop;
};

struct Node {
  std::string kind;  // cone, obb, group, skeleton, spheres, spheremesh, mesh, hull, record
  std::string code;  // of a bare record
  std::string name, material;
  std::vector<float> numbers;  // cone: 9; obb: 16 matrix + 3 half; spheres: 4 each
  std::vector<std::unique_ptr<Node>> children;
  std::vector<std::string> bones;
  std::vector<float> vertices;  // 3 each
  std::vector<Face> faces;
};

// Parses a description; null with a message naming the line on error.
std::unique_ptr<Node> Parse(const std::string& text, std::string* error);
// The image of a record tree.
std::vector<uint8_t> Write(const Node& root);
// Parse and Write.
bool Compile(const std::string& text, std::vector<uint8_t>* image, std::string* error);

}  // namespace gldgen
