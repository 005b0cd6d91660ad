/*
 * Turns an arena's source text into one big archive that holds a nested archive for each name the
 * text gives. Parse splits the text into the rink's outline and blocks of uninterpreted lines.
 * ForEachArchive then runs ArchiveMembers over a block once per number, turning its lines into
 * members and its shape lines into meshes. Models stay text until buildArenaArchive hands them to
 * buildModelMembers, just before packing. The outline is shared by the blocks except for its half
 * width, which each archive sets for itself. A failure returns false up the chain with its message
 * in error.
 */
#include "arena_source.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include "arena_crowd.h"
#include "arena_writer.h"
#include "checked_file.h"
#include "data_source.h"
#include "picture_sheet.h"
#include "reel_writer.h"
#include "scoreboard_source.h"
#include "modgen/bank_source.h"
#include "modgen/skeleton_encoder.h"
#include "platform/files/bigfile.h"

namespace tools {

namespace {

using Bytes = std::vector<uint8_t>;

constexpr double kPi = 3.14159265358979323846;
constexpr int kCornerSteps = 8;
constexpr int kCircleSteps = 32;
constexpr int kTextureSide = 16;
constexpr int kCheckSide = 4;
constexpr int kLargestNumber = 999;
// Bound on a single mesh, tested by Shape once the shape is built. It keeps each index at 65534 or
// below, within 16 bits.
constexpr int kLargestVertices = 65535;
constexpr int kLargestCopies = 64;

// One statement of the source, its comment removed. Parse drops blank lines, so words[0] can be
// read without a test; number counts from 1 and goes into error messages.
struct Line {
  int number;
  std::vector<std::string> words;
};

// A block kept as lines, since their meaning depends on the number and width they are later read
// with. An 'archive' leaves first and last at 0, so ForEachArchive visits it once, with number 0;
// 'archives' sets numbered, which permits conversions in names.
struct ArchiveSource {
  std::string name;
  double width = 0;
  bool numbered = false;
  int first = 0, last = 0;
  std::vector<Line> lines;
};

// A rounded rectangle centred on the origin, its width along x and its length along z. Parse fills
// halfLength and radius from the 'rink' line; ArchiveMembers sets halfWidth on its own copy.
struct Outline {
  double halfWidth = 0, halfLength = 0, radius = 0;
  std::filesystem::path folder;  // where the text's reel sources lie
};

struct Vertex {
  double x, y, z;
  uint32_t colour;
};

// The triangles of one primitive.
struct Mesh {
  std::vector<Vertex> vertices;
  std::vector<int> indices;
  int Add(double x, double y, double z, uint32_t colour) {
    vertices.push_back({x, y, z, colour});
    return static_cast<int>(vertices.size()) - 1;
  }
  // The corners must go round the face in order: with two neighbours swapped, the split along a-c
  // would fold the quad.
  void Quad(int a, int b, int c, int d) { indices.insert(indices.end(), {a, b, c, a, c, d}); }
};

// Returns false so that callers can fail in one statement. what may be *error itself, as in
// Fail(line, *error, error): the right-hand side is finished as a temporary before the assignment
// overwrites it.
bool Fail(const Line& line, const std::string& what, std::string* error) {
  *error = "line " + std::to_string(line.number) + ": " + what;
  return false;
}

bool Number(const std::string& word, double* out) {
  char* end = nullptr;
  *out = std::strtod(word.c_str(), &end);
  // The whole word has to be used up, so '12a' fails. The empty word needs its own test because
  // strtod stops at its terminator, which looks like success; isfinite turns away 'inf' and 'nan',
  // which strtod accepts.
  return !word.empty() && *end == '\0' && std::isfinite(*out);
}

// Takes any spelling of a whole number that Number reads: '1e2' gives 100, while '7.5' fails. The
// range is tested before the cast, which keeps the conversion to int defined, and *out is left
// alone on failure.
bool Integer(const std::string& word, int lowest, int highest, int* out) {
  double value = 0;
  if (!Number(word, &value) || value != std::floor(value) || value < lowest || value > highest) return false;
  *out = static_cast<int>(value);
  return true;
}

// A number, or the half width W with an optional sign, plus an optional offset.
bool Coordinate(const std::string& word, double width, double* out) {
  // The sign belongs to W and not to the offset: at width 40, '-W+3' gives -37 and 'W-2.5' gives
  // 37.5. A word without W goes whole to Number, its sign included.
  const bool negative = !word.empty() && word[0] == '-';
  const std::string rest = word.substr(negative ? 1 : 0);
  if (rest.empty() || rest[0] != 'W') return Number(word, out);
  double offset = 0;
  if (rest.size() > 1 && (rest[1] != '+' && rest[1] != '-')) return false;
  if (rest.size() > 1 && !Number(rest.substr(1), &offset)) return false;
  *out = (negative ? -width : width) + offset;
  return true;
}

bool Colour(const std::string& word, uint32_t* out) {
  if (word.size() != 10 || word.compare(0, 2, "0x") != 0) return false;
  char* end = nullptr;
  *out = static_cast<uint32_t>(std::strtoul(word.c_str() + 2, &end, 16));
  return *end == '\0';
}

// The name with each "%d" or "%0Nd" replaced by number; "%%" is '%'.
bool Numbered(const std::string& format, int number, bool numbered, std::string* out) {
  out->clear();
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      *out += format[i];
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '%') {
      *out += '%';
      ++i;
      continue;
    }
    if (!numbered) return false;
    size_t at = i + 1;
    int width = 0;
    const bool zero = at < format.size() && format[at] == '0';
    if (zero) ++at;
    // Takes one digit of width at most. With number 7, '%03d' gives '007' and '%3d' pads with two
    // spaces; '%12d' fails because the 2 stands where the 'd' must be.
    if (at < format.size() && format[at] >= '1' && format[at] <= '9') width = format[at++] - '0';
    if (at >= format.size() || format[at] != 'd') return false;
    std::string digits = std::to_string(number);
    if (static_cast<int>(digits.size()) < width) digits.insert(0, width - digits.size(), zero ? '0' : ' ');
    *out += digits;
    i = at;
  }
  return true;
}

// A point of the outline moved out by offset: the corner centre (cx, cz)
// plus the corner's radius at angle a; the middles of the long sides and
// ends have a centre on an axis.
struct OutlinePoint {
  double cx, cz, angle;
};

// Which stretch of the outline a wall follows: corners first to first +
// count - 1 of the four (counter-clockwise from +x +z), each from the middle
// of the side before it to the middle of the side after it.
struct Stretch {
  // The default is the whole rink. A 'half' wall uses {0, 2}, the part with z from 0 up, and
  // 'corner K' uses {K, 1}.
  int first = 0, count = 4;
};

// The stretch's points counter-clockwise; the whole outline ends where it began.
std::vector<OutlinePoint> OutlinePath(const Outline& o, Stretch stretch) {
  const double cx = o.halfWidth - o.radius, cz = o.halfLength - o.radius;
  const double centres[4][2] = {{cx, cz}, {-cx, cz}, {-cx, -cz}, {cx, -cz}};
  // The middle of the side that starts corner k: on the x axis for even k.
  auto middle = [&](int k) {
    const double* c = centres[k % 4];
    // One coordinate is zeroed while the angle is that of the next arc's start, so At moves these
    // points straight out: k = 0 lands at (halfWidth + offset, 0) and k = 1 at (0, halfLength +
    // offset), unless At clamps the radius.
    return OutlinePoint{k % 2 ? 0 : c[0], k % 2 ? c[1] : 0, kPi / 2 * k};
  };
  std::vector<OutlinePoint> path = {middle(stretch.first)};
  // Corner k sweeps a quarter turn from k * 90 degrees in 9 points. The whole outline comes to 1 +
  // 4 * 9 + 1 = 38 points, a single corner to 11.
  for (int k = stretch.first; k < stretch.first + stretch.count; ++k)
    for (int s = 0; s <= kCornerSteps; ++s)
      path.push_back({centres[k % 4][0], centres[k % 4][1], kPi / 2 * k + kPi / 2 * s / kCornerSteps});
  path.push_back(middle(stretch.first + stretch.count));
  return path;
}

void At(const OutlinePoint& p, const Outline& o, double offset, double* x, double* z) {
  // An inward offset larger than the radius would turn the arc inside out, so the points stop at
  // the corner's centre: with radius 28, offset -30 gives r = 0 instead of -2.
  const double r = std::max(0.0, o.radius + offset);
  *x = p.cx + r * std::cos(p.angle);
  *z = p.cz + r * std::sin(p.angle);
}

// Joins the outline at offset a and height y0 to the outline at offset b and height y1, with one
// quad for each path segment. Equal offsets give an upright wall, equal heights a flat border; the
// whole outline takes 37 quads.
void Wall(Mesh& mesh, const Outline& o, double a, double y0, double b, double y1, uint32_t colour, Stretch stretch) {
  const std::vector<OutlinePoint> path = OutlinePath(o, stretch);
  for (size_t i = 0; i + 1 < path.size(); ++i) {
    double x[4], z[4];
    At(path[i], o, a, &x[0], &z[0]);
    At(path[i + 1], o, a, &x[1], &z[1]);
    At(path[i + 1], o, b, &x[2], &z[2]);
    At(path[i], o, b, &x[3], &z[3]);
    mesh.Quad(mesh.Add(x[0], y0, z[0], colour), mesh.Add(x[1], y0, z[1], colour), mesh.Add(x[2], y1, z[2], colour),
              mesh.Add(x[3], y1, z[3], colour));
  }
}

// A fan round the centre, which works because the outline is convex. The path's last point repeats
// the first position, so the fan closes without a special case: 39 vertices and 37 triangles.
void Floor(Mesh& mesh, const Outline& o, double offset, double y, uint32_t colour) {
  const int centre = mesh.Add(0, y, 0, colour);
  const std::vector<OutlinePoint> path = OutlinePath(o, Stretch{});
  int previous = -1;
  for (const OutlinePoint& p : path) {
    double x, z;
    At(p, o, offset, &x, &z);
    const int next = mesh.Add(x, y, z, colour);
    if (previous >= 0) mesh.indices.insert(mesh.indices.end(), {centre, previous, next});
    previous = next;
  }
}

// The outline's half width at z (0 beyond its ends).
double HalfWidthAt(const Outline& o, double z) {
  // beyond is how far z reaches into the corner arc. With half width 40, half length 100 and
  // radius 28, z = 80 gives beyond = 8 and a result of 12 + sqrt(784 - 64), about 38.8.
  const double straight = o.halfLength - o.radius, beyond = std::fabs(z) - straight;
  if (beyond <= 0) return o.halfWidth;
  if (beyond >= o.radius) return 0;
  return o.halfWidth - o.radius + std::sqrt(o.radius * o.radius - beyond * beyond);
}

// The band cut to the outline's ends and to its width at the band's tighter edge.
void Band(Mesh& mesh, const Outline& o, double z, double h, double y, uint32_t colour) {
  const double z0 = std::max(z - h, -o.halfLength), z1 = std::min(z + h, o.halfLength);
  // The outline never widens away from the middle, so the smaller of the two edge widths keeps the
  // rectangle inside it over the band's whole depth.
  const double x = std::min(HalfWidthAt(o, z0), HalfWidthAt(o, z1));
  mesh.Quad(mesh.Add(-x, y, z0, colour), mesh.Add(x, y, z0, colour), mesh.Add(x, y, z1, colour),
            mesh.Add(-x, y, z1, colour));
}

// Builds 32 quads between the two radii. r0 = 0 gives a full disc, the second triangle of each
// quad shrinking to nothing.
void Ring(Mesh& mesh, double cx, double cz, double r0, double r1, double y, uint32_t colour) {
  for (int s = 0; s < kCircleSteps; ++s) {
    const double a = 2 * kPi * s / kCircleSteps, b = 2 * kPi * (s + 1) / kCircleSteps;
    mesh.Quad(mesh.Add(cx + r0 * std::cos(a), y, cz + r0 * std::sin(a), colour),
              mesh.Add(cx + r1 * std::cos(a), y, cz + r1 * std::sin(a), colour),
              mesh.Add(cx + r1 * std::cos(b), y, cz + r1 * std::sin(b), colour),
              mesh.Add(cx + r0 * std::cos(b), y, cz + r0 * std::sin(b), colour));
  }
}

// Stands on y = 0 and has a cap at h but no underside. The sides share no vertices, so 64 sides
// come to 257 vertices.
void Cylinder(Mesh& mesh, double r, double h, int sides, uint32_t colour) {
  const int top = mesh.Add(0, h, 0, colour);
  for (int s = 0; s < sides; ++s) {
    const double a = 2 * kPi * s / sides, b = 2 * kPi * (s + 1) / sides;
    const int a0 = mesh.Add(r * std::cos(a), 0, r * std::sin(a), colour);
    const int b0 = mesh.Add(r * std::cos(b), 0, r * std::sin(b), colour);
    const int b1 = mesh.Add(r * std::cos(b), h, r * std::sin(b), colour);
    const int a1 = mesh.Add(r * std::cos(a), h, r * std::sin(a), colour);
    mesh.Quad(a0, b0, b1, a1);
    mesh.indices.insert(mesh.indices.end(), {top, a1, b1});
  }
}

void Box(Mesh& mesh, const double (&v)[6], uint32_t colour) {
  int corner[8];
  // The bits of i choose the corner: 1 takes X1, 2 takes Y1 and 4 takes Z1, so corner 5 is (X1,
  // Y0, Z1). The face table below relies on this numbering.
  for (int i = 0; i < 8; ++i) corner[i] = mesh.Add(v[i & 1 ? 3 : 0], v[i & 2 ? 4 : 1], v[i & 4 ? 5 : 2], colour);
  // Opposite faces are listed in the same turning order, so one of each pair winds outward and the
  // other inward; both are drawn because ModelState switches culling off.
  const int faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
  for (const auto& f : faces) mesh.Quad(corner[f[0]], corner[f[1]], corner[f[2]], corner[f[3]]);
}

std::string Float(double value) {
  char text[32];
  // Rounding leaves values such as the cosine of 90 degrees near 6e-17, and a negative zero would
  // print as '-0'; both are written as '0'. Other values get six significant digits.
  std::snprintf(text, sizeof text, "%.6g", std::fabs(value) < 5e-7 ? 0.0 : value);
  return text;
}

// Whether a mesh has a colour short of opaque.
bool Translucent(const Mesh& mesh) {
  return std::any_of(mesh.vertices.begin(), mesh.vertices.end(), [](const Vertex& v) { return v.colour >> 24 != 0xFF; });
}

// The drawing state of an arena model's geoprims: one block of the model's
// own ("GeoPrimState"), through which its instances' material hooks and the
// render facade's states reach every geoprim; blended by its alpha when the
// model is scaled or any of its meshes translucent.
std::string ModelState(bool translucent) {
  std::string text = "state SetCullEnable=0;SetTextureEnable=0";
  if (translucent) text += ";SetTransparencyMethod=QXGL::TM_ALPHA;SetAlphaBlendMode=QXGL::ABM_BLEND";
  // The text has to end with a line break, since Geoprim appends 'vertices' straight after it.
  return text + "\nparameter GeoPrimState\n";
}

// One geoprim of the model text drawn by the render module's "VertexColour",
// or when scaled by its "VertexColourScaled" (the vertex colours times the
// render facade's colour scale, which draw hooks set), in the model's state.
std::string Geoprim(const Mesh& mesh, bool scaled, const std::string& state) {
  std::string text = scaled ? "geoprim VertexColourScaled\nlibrary QXGL::ViewPort::gpModelViewProjectionMatrix\n"
                              "library ColourScaleFactor\n"
                            : "geoprim VertexColour\n";
  text += state + "vertices\n";
  char colour[16];
  for (const Vertex& v : mesh.vertices) {
    std::snprintf(colour, sizeof colour, "0x%08X", v.colour);
    text += "vertex " + Float(v.x) + " " + Float(v.y) + " " + Float(v.z) + " " + colour + "\n";
  }
  text += "indices";
  for (int i : mesh.indices) {
    text += ' ';
    text += std::to_string(i);
  }
  text +=
      "\nlibrary QXGL::ViewPort::gpModelMatrix\nlibrary QXGL::ViewPort::gpViewMatrix\n"
      "library QXGL::ViewPort::gpProjectionMatrix\n";
  return text;
}

// The mesh of a shape line; false when the line is not one.
bool Shape(const Line& line, const Outline& o, Mesh* mesh, std::string* error) {
  const std::vector<std::string>& w = line.words;
  const std::string& kind = w[0];
  const size_t n = w.size();
  std::vector<double> v(n > 2 ? n - 2 : 0);
  uint32_t colour = 0;
  // Reads count coordinates after the keyword, then the colour. extra is the number of trailing
  // words the caller has already matched. The length test must come first, since it guards the
  // indexing of w and v.
  auto values = [&](size_t count, size_t extra) {
    if (n != count + 2 && n != count + 2 + extra) return false;
    for (size_t i = 0; i < count; ++i)
      if (!Coordinate(w[i + 1], o.halfWidth, &v[i])) return false;
    return Colour(w[count + 1], &colour);
  };
  if (kind == "box") {
    if (!values(6, 0)) return Fail(line, "expected: box X0 Y0 Z0 X1 Y1 Z1 0xAARRGGBB", error);
    const double box[6] = {v[0], v[1], v[2], v[3], v[4], v[5]};
    Box(*mesh, box, colour);
  } else if (kind == "wall") {
    Stretch stretch;
    int corner = 0;
    bool ok = false;
    // n is tested before w[6] and w[7] are touched. A line that fits no form leaves ok false, and
    // so does 'corner 4', which Integer turns down.
    if (n == 6) {
      ok = values(4, 0);
    } else if (n == 7 && w[6] == "half") {
      ok = values(4, 1);
      stretch = Stretch{0, 2};
    } else if (n == 8 && w[6] == "corner" && Integer(w[7], 0, 3, &corner)) {
      ok = values(4, 2);
      stretch = Stretch{corner, 1};
    }
    if (!ok) return Fail(line, "expected: wall A Y0 B Y1 0xAARRGGBB [half | corner 0-3]", error);
    Wall(*mesh, o, v[0], v[1], v[2], v[3], colour, stretch);
  } else if (kind == "floor") {
    if (!values(2, 0)) return Fail(line, "expected: floor A Y 0xAARRGGBB", error);
    Floor(*mesh, o, v[0], v[1], colour);
  } else if (kind == "line") {
    if (!values(3, 0) || v[1] <= 0) return Fail(line, "expected: line Z H Y 0xAARRGGBB (H above 0)", error);
    // Band clamps to the ends, so a line wholly past one would come out with its edges swapped: Z
    // 120 and H 5 against a half length of 100 give edges 115 and 100.
    if (std::fabs(v[0]) - v[1] >= o.halfLength) return Fail(line, "the line lies beyond the outline's end", error);
    Band(*mesh, o, v[0], v[1], v[2], colour);
  } else if (kind == "circle") {
    if (!values(5, 0) || v[2] < 0 || v[3] <= v[2])
      return Fail(line, "expected: circle X Z R0 R1 Y 0xAARRGGBB (0 <= R0 < R1)", error);
    Ring(*mesh, v[0], v[1], v[2], v[3], v[4], colour);
  } else if (kind == "cylinder") {
    int sides = 0;
    // values has already read SIDES as a coordinate; Integer reads the same word again, which
    // rules out W and fractions.
    if (!values(3, 0) || !Integer(w[3], 3, 64, &sides) || v[0] <= 0)
      return Fail(line, "expected: cylinder R H SIDES 0xAARRGGBB (3 to 64 sides)", error);
    Cylinder(*mesh, v[0], v[1], sides, colour);
  } else {
    return Fail(line, "unknown statement '" + kind + "'", error);
  }
  if (mesh->vertices.size() > static_cast<size_t>(kLargestVertices)) return Fail(line, "too many vertices", error);
  return true;
}

// A text file found beside the arena text.
bool ReadBeside(const Line& line, const Outline& o, const std::string& source, std::string* text,
                std::string* error) {
  std::ifstream in(o.folder / source, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  // This tests the opening: reading through rdbuf leaves in's own state alone, and an empty file
  // gives an empty text.
  if (!in) return Fail(line, source + ": cannot be read", error);
  *text = content.str();
  return true;
}

// The flexing glass over a glass layout: the root bones first (the glass
// skeleton's order), each bone's heading about the rink's centre.
struct GlassRing {
  std::vector<GlassBoneSpec> bones;  // in skeleton order
  std::vector<int> ring;             // the non-root bones' skeleton indices by heading
  int roots = 0;
};

bool ReadGlassRing(const Line& line, const Outline& o, const std::string& source, GlassRing* out,
                   std::string* error) {
  std::ifstream in(o.folder / source, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  std::vector<GlassBoneSpec> bones;
  if (!in || !readGlassLayoutText(text.str(), &bones, error))
    return Fail(line, source + ": " + (in ? *error : "cannot be read"), error);
  auto isRoot = [](const GlassBoneSpec& b) { return b.name.find("root") != std::string::npos; };
  // The stable partition keeps the source's order within the roots and within the rest. The
  // skeleton and the glass model both get their bones here, so the model's bone numbers match the
  // skeleton as long as the two lines name the same source.
  std::stable_partition(bones.begin(), bones.end(), isRoot);
  out->roots = static_cast<int>(std::count_if(bones.begin(), bones.end(), isRoot));
  // An empty layout ends here too, as roots is 0. Later code needs both kinds: bones[0] holds the
  // bottom edge, and GlassModelText takes remainders by the ring's size.
  if (out->roots == 0 || out->roots == static_cast<int>(bones.size()))
    return Fail(line, source + ": the glass wants a root bone and a bone on the glass", error);
  out->bones = bones;
  for (int i = out->roots; i < static_cast<int>(bones.size()); ++i) out->ring.push_back(i);
  // Zero points along +z and the angle grows toward +x, the convention OutlineAtHeading follows
  // with sin for x and cos for z.
  auto heading = [&](int i) { return std::atan2(bones[i].x, bones[i].z); };
  std::stable_sort(out->ring.begin(), out->ring.end(), [&](int a, int b) { return heading(a) < heading(b); });
  return true;
}

// The glass skeleton: every bone at the first root's origin, so that a pose's
// translation is the bone's displacement.
bool GlassSkeleton(const Line& line, const GlassRing& glass, Bytes* module, std::string* error) {
  std::string text = "skeleton glaskel\n";
  for (size_t i = 0; i < glass.bones.size(); ++i)
    text += "bone " + glass.bones[i].name + " " + (i == 0 ? "-" : glass.bones[0].name) + " - 0 0 0\n";
  if (!modgen::anim::BuildSkeletonModule(text, "glaskel", module, error)) return Fail(line, *error, error);
  return true;
}

// Where the ray from the rink's centre at heading h meets the outline moved out by a.
void OutlineAtHeading(const Outline& o, double a, double h, double* x, double* z) {
  const std::vector<OutlinePoint> path = OutlinePath(o, Stretch{});
  const double dx = std::sin(h), dz = std::cos(h);
  *x = *z = 0;
  for (size_t i = 0; i + 1 < path.size(); ++i) {
    double x0, z0, x1, z1;
    At(path[i], o, a, &x0, &z0);
    At(path[i + 1], o, a, &x1, &z1);
    // Solves t * (dx, dz) = (x0, z0) + s * (ex, ez) by Cramer's rule: t is the distance from the
    // centre, s the place along the segment. det is zero for a segment parallel to the ray or
    // without length, which is skipped.
    const double ex = x1 - x0, ez = z1 - z0, det = dx * -ez + ex * dz;
    if (std::fabs(det) < 1e-12) continue;
    const double t = (x0 * -ez + ex * z0) / det, s = (dx * z0 - dz * x0) / det;
    // t > 0 leaves out the crossing behind the centre. Both ends of s count, so a ray through a
    // joint may hit either segment. With no hit the point stays at (0, 0).
    if (t > 0 && s >= 0 && s <= 1) {
      *x = t * dx;
      *z = t * dz;
      return;
    }
  }
}

// The flexing glass as a model text: a panel a bone on the glass, from
// halfway to the bone before it to halfway to the bone after it, in the part
// "groupG" of the bone's group, skinned on the device. The bottom edge stays
// with the root and the top edge follows the bone (halfway, both
// neighbours), so that a push tilts the panel out of the rink.
std::string GlassModelText(const std::string& name, const GlassRing& glass, const Outline& o, double a, double y0,
                           double y1, uint32_t colour) {
  const int n = static_cast<int>(glass.ring.size());
  // Wraps k round the ring both ways: with n = 10, k = -1 gives 9 and k = 10 gives 0. The second %
  // is needed because C++ gives a negative remainder for a negative k.
  const auto bone = [&](int k) { return glass.ring[static_cast<size_t>((k % n + n) % n)]; };
  // Adds a whole turn for each lap, so that headings keep rising across the seam. If the last bone
  // is at 170 degrees and the first at -170, heading(n) is 190 and the midpoint 180; without the
  // turn it would be 0, on the opposite side.
  const auto heading = [&](int k) {
    const GlassBoneSpec& b = glass.bones[static_cast<size_t>(bone(k))];
    return std::atan2(b.x, b.z) + 2 * kPi * std::floor(static_cast<double>(k) / n);
  };
  int groups = 0;
  for (const GlassBoneSpec& b : glass.bones) groups = std::max(groups, b.group + 1);
  std::string text = "model " + name + "\n";
  char word[160];
  for (int group = 0; group < groups; ++group) {
    text += "part group" + std::to_string(group) + "\n";
    // Every entry a blend of two bones: the root alone, then a bone alone or
    // two neighbours halfway.
    std::vector<std::pair<int, int>> entries = {{0, 0}};
    // Returns the palette position of a pair, adding the pair on first use. Sorting it lets (4, 3)
    // and (3, 4) share an entry. The list starts afresh for each group, as each writes its own
    // palette.
    const auto entry = [&](int first, int second) {
      const std::pair<int, int> key{std::min(first, second), std::max(first, second)};
      const auto at = std::find(entries.begin(), entries.end(), key);
      if (at != entries.end()) return static_cast<int>(at - entries.begin());
      entries.push_back(key);
      return static_cast<int>(entries.size()) - 1;
    };
    std::string vertices, indices = "indices";
    int vertex = 0;
    for (int k = 0; k < n; ++k) {
      if (glass.bones[static_cast<size_t>(bone(k))].group != group) continue;
      // A bone's right column equals the next bone's left column in heading and in blend, so
      // neighbouring panels stay joined when they tilt, even across groups.
      const double columns[3] = {(heading(k - 1) + heading(k)) / 2, heading(k), (heading(k) + heading(k + 1)) / 2};
      const int tops[3] = {entry(bone(k - 1), bone(k)), entry(bone(k), bone(k)), entry(bone(k), bone(k + 1))};
      for (int c = 0; c < 3; ++c) {
        double x, z;
        OutlineAtHeading(o, a, columns[c], &x, &z);
        // The bottom row uses entry 0, the first root alone, and the top row the column's blend.
        // In a panel, vertex 2c is the bottom of column c and 2c + 1 its top.
        for (int r = 0; r < 2; ++r) {
          std::snprintf(word, sizeof word, "vertex %s %s %s %d 0x%08X\n", Float(x).c_str(), Float(r ? y1 : y0).c_str(),
                        Float(z).c_str(), r ? tops[c] : 0, colour);
          vertices += word;
        }
      }
      // Two quads join the three columns. For c = 1 the triangles are 2 4 5 and 2 5 3, counted
      // from the panel's first vertex.
      for (int c = 0; c < 2; ++c) {
        const int v = vertex + 2 * c;
        indices += " " + std::to_string(v) + " " + std::to_string(v + 2) + " " + std::to_string(v + 3) + " " +
                   std::to_string(v) + " " + std::to_string(v + 3) + " " + std::to_string(v + 1);
      }
      vertex += 6;
    }
    // The group has no bone on the glass: its part line stays, but a skinned block without
    // vertices is left out.
    if (vertex == 0) continue;
    text += "skinned " + name + "_group" + std::to_string(group) + " device\npalette 0 " +
            std::to_string(entries.size()) + " 0\n";
    // A lone bone is written as its own partner with weight 0, so the lines keep one form: 'entry
    // 5 1 5 0'.
    for (const auto& [first, second] : entries) {
      std::snprintf(word, sizeof word, "entry %d %s %d %s\n", first, first == second ? "1" : "0.5", second,
                    first == second ? "0" : "0.5");
      text += word;
    }
    text += "bones QXGLAnimationBuffer " + std::to_string(glass.bones.size()) + "\n";
    text += ModelState(colour >> 24 != 0xFF) + "vertices\n" + vertices + indices + "\n";
  }
  return text;
}

// The colour scaled toward transparent black by the amount (0 to 1).
uint32_t Faded(uint32_t colour, double amount) {
  uint32_t faded = 0;
  // The four channels, alpha included, are rounded by adding 0.5 before the cast: 0xFF804020 at
  // 0.5 becomes 0x80402010.
  for (int shift = 0; shift < 32; shift += 8)
    faded |= static_cast<uint32_t>((colour >> shift & 0xFF) * amount + 0.5) << shift;
  return faded;
}

// The colour with its alpha scaled by the amount (0 to 1).
uint32_t Transparent(uint32_t colour, double amount) {
  return (colour & 0x00FFFFFFu) | static_cast<uint32_t>((colour >> 24) * amount + 0.5) << 24;
}

// A shape file of one picture an entry name: checks of the two colours, or
// with glow a disc of the first fading out to transparent black at its rim
// (drawn added), with pool one keeping its colour as it fades out (drawn
// blended).
Bytes Texture(const std::vector<std::string>& entries, uint32_t colour, uint32_t second, bool glow, bool pool,
              std::string* error) {
  std::vector<Picture> pictures;
  const double centre = (kTextureSide - 1) / 2.0, rim = kTextureSide / 2.0;
  for (const std::string& entry : entries) {
    Picture picture(entry, kTextureSide, kTextureSide, colour);
    for (int y = 0; y < kTextureSide; ++y)
      for (int x = 0; x < kTextureSide; ++x) {
        // Falls in a straight line from 1 at the centre to 0 at the rim. Outside the disc it would
        // go negative, as at (0, 0), where the distance is about 10.6 against a rim of 8, and the
        // casts to unsigned need it at 0 or above.
        const double out = std::max(0.0, 1.0 - std::hypot(x - centre, y - centre) / rim);
        if (glow)
          picture.Set(x, y, Faded(colour, out * out));
        else if (pool)
          picture.Set(x, y, Transparent(colour, out));
        else if ((x / kCheckSide + y / kCheckSide) % 2)
          picture.Set(x, y, second);
      }
    pictures.push_back(std::move(picture));
  }
  return ShapeFile(pictures, error);
}

// The names of a comma-separated list, each of one to four characters.
bool EntryNames(const std::string& list, std::vector<std::string>* out) {
  // getline yields no empty name after a closing comma, so 'AB,' would pass as 'AB' without this
  // test. An empty name in the middle, as in 'A,,B', is caught in the loop.
  if (list.empty() || list.back() == ',') return false;
  std::istringstream names(list);
  for (std::string name; std::getline(names, name, ',');) {
    if (name.empty() || name.size() > 4) return false;
    out->push_back(name);
  }
  return !out->empty();
}

// A model gathered line by line. ArchiveMembers keeps it open until another member line closes it,
// and writes its text only after the archive's last line.
struct ModelText {
  std::string name;
  int copies = 1;
  bool scaled = false;  // drawn with the colour scale
  // After the model line, in order: its part lines and meshes (a mesh has no part line).
  struct Item {
    std::string part;
    Mesh mesh;
  };
  std::vector<Item> items;
  bool hasPart = false;
  bool hasShape = false;

  std::string Text() const {
    // Settled over the whole model before any text is made, so one translucent mesh puts the
    // blended state on the opaque ones too.
    bool translucent = scaled;
    for (const Item& item : items) translucent = translucent || (item.part.empty() && Translucent(item.mesh));
    const std::string state = ModelState(translucent);
    std::string text;
    for (const Item& item : items) text += item.part.empty() ? Geoprim(item.mesh, scaled, state) : item.part;
    return text;
  }
};

// The members of one nested archive at its half width and number.
bool ArchiveMembers(const ArchiveSource& source, Outline outline, int number, std::vector<BigfMember>* members,
                    std::string* error) {
  outline.halfWidth = source.width;
  std::vector<ModelText> models;
  bool inModel = false;
  for (const Line& line : source.lines) {
    const std::vector<std::string>& w = line.words;
    std::string name;
    // Applies to the second word of each line, whatever its kind, so the name is ready for the
    // branches below. A coordinate has no '%' and passes through. With one word the name stays
    // empty, and the branches' length tests reject the line.
    if (w.size() >= 2 && !Numbered(w[1], number, source.numbered, &name))
      return Fail(line, "a name's only conversions are %d and %0Nd, inside an 'archives' block", error);
    // A member keyword missing from this list would leave the model open, and shapes after it
    // would still join that model.
    const bool member =
        w[0] == "model" || w[0] == "texture" || w[0] == "file" || w[0] == "scoreboard" || w[0] == "reel" ||
        w[0] == "panes" || w[0] == "glass" || w[0] == "glassskeleton" || w[0] == "glassmodel" ||
        w[0] == "skeleton" || w[0] == "animbank" || w[0] == "crowdtree" || w[0] == "crowdclips" ||
        w[0] == "crowdmodel" || w[0] == "crowdatlas";
    if (member && inModel && !models.back().hasShape)
      return Fail(line, "the model '" + models.back().name + "' has no shape", error);
    if (member) inModel = false;
    if (w[0] == "model") {
      int copies = 1;
      const bool scaled = w.size() == 3 && w[2] == "scaled";
      const bool copiesGiven = w.size() == 4 && w[2] == "copies" && Integer(w[3], 1, kLargestCopies, &copies);
      if (w.size() != 2 && !copiesGiven && !scaled)
        return Fail(line, "expected: model NAME [copies N | scaled] (N from 1 to 64)", error);
      models.push_back({name, copies, scaled, {}});
      inModel = true;
    } else if (w[0] == "part") {
      if (w.size() != 2 || !inModel) return Fail(line, "expected: part NAME, inside a model", error);
      models.back().items.push_back({"part " + name + "\n", {}});
      models.back().hasPart = true;
    } else if (w[0] == "texture") {
      uint32_t colour = 0, second = 0;
      std::vector<std::string> entries;
      // Counts the words up to the last colour. A trailing 'entries LIST' is cut off first, so the
      // tests below see 3 or 4 with or without it.
      size_t colours = w.size();
      if (colours >= 5 && w[colours - 2] == "entries") {
        if (!EntryNames(w[colours - 1], &entries)) return Fail(line, "entries are 1 to 4 characters each", error);
        colours -= 2;
      } else {
        entries.push_back(name);
      }
      const bool glow = colours == 4 && w[3] == "glow";
      const bool pool = colours == 4 && w[3] == "pool";
      if ((colours != 3 && colours != 4) || !Colour(w[2], &colour) ||
          (colours == 4 && !glow && !pool && !Colour(w[3], &second)))
        return Fail(line, "expected: texture NAME 0xAARRGGBB [0xAARRGGBB | glow | pool] [entries E1,E2...]", error);
      Bytes shape = Texture(entries, colour, colours == 4 ? second : colour, glow, pool, error);
      if (shape.empty()) return Fail(line, *error, error);
      members->push_back({name + ".fsh", std::move(shape)});
    } else if (w[0] == "crowdatlas") {
      if (w.size() != 2) return Fail(line, "expected: crowdatlas NAME", error);
      Picture atlas(kCrowdAtlasEntry, kCrowdAtlasWidth, kCrowdAtlasHeight, 0);
      atlas.pixels = crowdAtlasPixels();
      Bytes shape = ShapeFile({atlas}, error);
      if (shape.empty()) return Fail(line, *error, error);
      members->push_back({name + ".fsh", std::move(shape)});
    } else if (w[0] == "file") {
      if (w.size() < 2) return Fail(line, "expected: file NAME BYTE...", error);
      Bytes bytes;
      for (size_t i = 2; i < w.size(); ++i) {
        int byte = 0;
        if (!Integer(w[i], 0, 255, &byte)) return Fail(line, "'" + w[i] + "' is not a byte", error);
        bytes.push_back(static_cast<uint8_t>(byte));
      }
      members->push_back({name, std::move(bytes)});
    } else if (w[0] == "scoreboard") {
      if (w.size() != 2) return Fail(line, "expected: scoreboard NAME", error);
      Bytes files[4];
      if (!scoreboardTextures(number, scoreboardLayout(), files, error)) return Fail(line, *error, error);
      for (int i = 0; i < 4; ++i) members->push_back({name + static_cast<char>('a' + i) + ".fsh", std::move(files[i])});
      const std::string text = scoreboardModelText(name);
      members->push_back({name + ".model.txt", Bytes(text.begin(), text.end())});
    } else if (w[0] == "panes") {
      if (w.size() < 8 || (w.size() - 2) % 6 != 0)
        return Fail(line, "expected: panes NAME MINX MINY MINZ MAXX MAXY MAXZ...", error);
      std::vector<PaneBoxSpec> boxes((w.size() - 2) / 6);
      for (size_t i = 0; i + 2 < w.size(); ++i) {
        double value = 0;
        if (!Coordinate(w[i + 2], outline.halfWidth, &value))
          return Fail(line, "'" + w[i + 2] + "' is no coordinate", error);
        // i runs over the coordinates: i = 10 belongs to box 1 (10 / 6), to its max (10 % 6 = 4)
        // and to y (10 % 3 = 1).
        float* corner = i % 6 < 3 ? boxes[i / 6].min : boxes[i / 6].max;
        corner[i % 3] = static_cast<float>(value);
      }
      Bytes file;
      writePaneBoxes(boxes, &file);
      members->push_back({name, std::move(file)});
    } else if (w[0] == "glass") {
      if (w.size() != 3) return Fail(line, "expected: glass NAME SOURCE", error);
      std::ifstream in(outline.folder / w[2], std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      Bytes file;
      if (!in || !buildArenaFile("gls", text.str(), &file, error))
        return Fail(line, w[2] + ": " + (in ? *error : "cannot be read"), error);
      members->push_back({name, std::move(file)});
    } else if (w[0] == "glassskeleton") {
      GlassRing glass;
      Bytes module;
      if (w.size() != 3) return Fail(line, "expected: glassskeleton NAME SOURCE", error);
      if (!ReadGlassRing(line, outline, w[2], &glass, error) || !GlassSkeleton(line, glass, &module, error))
        return false;
      members->push_back({name, std::move(module)});
    } else if (w[0] == "skeleton" || w[0] == "animbank") {
      if (w.size() != 3) return Fail(line, "expected: " + w[0] + " NAME SOURCE", error);
      std::string text;
      Bytes module;
      if (!ReadBeside(line, outline, w[2], &text, error)) return false;
      // Finds a skeleton beside the bank's own source, not beside the arena text: a bank
      // 'moves/skate.txt' naming 'body.txt' reads 'moves/body.txt'. It captures by reference, so
      // it must not outlive this branch.
      const modgen::anim::SkeletonReader readSkeleton = [&](const std::string& file, std::string* out,
                                                            std::string* message) {
        return ReadBeside(line, outline, (std::filesystem::path(w[2]).parent_path() / file).string(), out, message);
      };
      const bool built = w[0] == "skeleton"
                             ? modgen::anim::BuildSkeletonModule(text, w[2], &module, error)
                             : modgen::anim::BuildBankModule(text, w[2], readSkeleton, &module, error);
      if (!built) return Fail(line, *error, error);
      members->push_back({name, std::move(module)});
    } else if (w[0] == "glassmodel") {
      GlassRing glass;
      double v[3];
      uint32_t colour = 0;
      if (w.size() != 7 || !Coordinate(w[3], outline.halfWidth, &v[0]) || !Number(w[4], &v[1]) ||
          !Number(w[5], &v[2]) || !Colour(w[6], &colour))
        return Fail(line, "expected: glassmodel NAME SOURCE A Y0 Y1 0xAARRGGBB", error);
      if (!ReadGlassRing(line, outline, w[2], &glass, error)) return false;
      const std::string text = GlassModelText(name, glass, outline, v[0], v[1], v[2], colour);
      members->push_back({name + ".model.txt", Bytes(text.begin(), text.end())});
    } else if (w[0] == "crowdtree" || w[0] == "crowdclips" || w[0] == "crowdmodel") {
      int level = 0;
      const bool model = w[0] == "crowdmodel";
      if (w.size() != (model ? 4u : 3u) || (model && !(Integer(w[3], 1, 3, &level))))
        return Fail(line, model ? "expected: crowdmodel NAME CLIPS LEVEL (1 to 3)" : "expected: " + w[0] + " NAME SOURCE",
                    error);
      std::string text;
      if (!ReadBeside(line, outline, w[2], &text, error)) return false;
      Bytes file;
      uint32_t firstWord = 0;
      std::vector<CrowdClipSpec> clips;
      CrowdPlanSpec plan;
      std::vector<CrowdNodeSpec> nodes;
      bool built = true;
      if (w[0] == "crowdtree") {
        // The plan's seats follow this archive's outline.
        built = readCrowdPlanText(text, &plan, error);
        plan.halfWidth = outline.halfWidth;
        // Stops at the first failure, whose reason is then in *error. The boxes are checked before
        // writing, so a person outside its leaf's box ends the build.
        built = built && buildCrowdTree(plan, &nodes, error) && checkCrowdTree(nodes, error) &&
                writeCrowdTree(nodes, &file, error);
      } else {
        built = readCrowdClipText(text, &firstWord, &clips, error);
        if (built && !model) writeCrowdClips(firstWord, clips, &file);
      }
      if (!built) return Fail(line, w[2] + ": " + *error, error);
      if (model) {
        const std::string modelText = crowdModelText(name, level, clips);
        members->push_back({name + ".model.txt", Bytes(modelText.begin(), modelText.end())});
      } else {
        members->push_back({name, std::move(file)});
      }
    } else if (w[0] == "reel") {
      if (w.size() < 3) return Fail(line, "expected: reel NAME SOURCE...", error);
      Bytes reel;
      // Sources are dealt out by number: with three of them, number 7 takes 7 % 3 = 1, the second.
      // A plain archive has number 0 and takes the first. The length test above keeps the divisor
      // from being 0.
      const std::string& source = w[2 + static_cast<size_t>(number) % (w.size() - 2)];
      if (!buildReelSource(outline.folder / source, &reel, error)) return Fail(line, *error, error);
      members->push_back({name, std::move(reel)});
    } else {
      if (!inModel) return Fail(line, "'" + w[0] + "' outside a model", error);
      Mesh mesh;
      if (!Shape(line, outline, &mesh, error)) return false;
      ModelText& model = models.back();
      // hasPart is set just below, so 'part body' is added once at most, and only when no part
      // line came before the first shape.
      if (!model.hasPart) model.items.push_back({"part body\n", {}});
      model.hasPart = model.hasShape = true;
      model.items.push_back({"", std::move(mesh)});
    }
  }
  if (inModel && !models.back().hasShape) {
    *error = "the model '" + models.back().name + "' has no shape";
    return false;
  }
  // Each copy is a variation of its own, so that each instance draws one.
  for (const ModelText& model : models) {
    // Model members follow the others whatever the order of the lines, because they are added only
    // here.
    const std::string body = model.Text();
    std::string text = "model " + model.name + "\n" + body;
    for (int copy = 1; copy < model.copies; ++copy)
      text += "model " + model.name + ".variation" + std::to_string(copy) + "\n" + body;
    members->push_back({model.name + ".model.txt", Bytes(text.begin(), text.end())});
  }
  // A second member of one name would never be found.
  std::set<std::string> names;
  // Runs on finished names after the models are added, so it also catches a model and a scoreboard
  // that both make NAME.model.txt.
  for (const BigfMember& member : *members)
    if (!names.insert(member.name).second) {
      *error = "two members named '" + member.name + "'";
      return false;
    }
  return true;
}

bool Parse(const std::string& text, Outline* outline, std::vector<ArchiveSource>* archives, std::string* error) {
  std::istringstream input(text);
  std::string raw;
  for (int number = 1; std::getline(input, raw); ++number) {
    if (const size_t hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
    Line line{number, {}};
    std::istringstream words(raw);
    for (std::string word; words >> word;) line.words.push_back(word);
    if (line.words.empty()) continue;
    const std::vector<std::string>& w = line.words;
    if (w[0] == "rink") {
      // This line has to come before archives that give a width, since they are held against the
      // radius read so far.
      if (w.size() != 3 || !Number(w[1], &outline->halfLength) || !Number(w[2], &outline->radius) ||
          outline->radius < 0 || outline->halfLength < outline->radius)
        return Fail(line, "expected: rink L R (0 <= R <= L)", error);
    } else if (w[0] == "archive") {
      ArchiveSource archive;
      archive.name = w.size() >= 2 ? w[1] : "";
      const bool widthGiven = w.size() >= 4 && w[2] == "width";
      if ((w.size() != 2 && w.size() != 4 && w.size() != 6) || (w.size() >= 4 && !widthGiven) ||
          (widthGiven && (!Number(w[3], &archive.width) || archive.width < outline->radius)) ||
          (w.size() == 6 && w[4] != "like"))
        return Fail(line, "expected: archive NAME [width W [like OLD]] (W at least the corner radius)", error);
      if (w.size() == 6) {
        const ArchiveSource* old = nullptr;
        for (const ArchiveSource& a : *archives)
          if (a.name == w[5]) old = &a;
        if (!old || old->numbered) return Fail(line, "no earlier archive '" + w[5] + "' to copy", error);
        // Copied before push_back, which may move the vector's storage and leave old dangling. The
        // copied lines keep their own numbers for messages, and the lines that follow are added to
        // the copy.
        archive.lines = old->lines;
      }
      archives->push_back(std::move(archive));
    } else if (w[0] == "archives") {
      ArchiveSource archive;
      archive.numbered = true;
      if ((w.size() != 4 && w.size() != 6) || !Integer(w[2], 0, kLargestNumber, &archive.first) ||
          !Integer(w[3], archive.first, kLargestNumber, &archive.last) ||
          (w.size() == 6 && (w[4] != "width" || !Number(w[5], &archive.width) || archive.width < outline->radius)))
        return Fail(line, "expected: archives FORMAT FIRST LAST [width W] (0 <= FIRST <= LAST <= 999)", error);
      archive.name = w[1];
      archives->push_back(std::move(archive));
    } else {
      if (archives->empty()) return Fail(line, "'" + w[0] + "' before the first archive", error);
      archives->back().lines.push_back(std::move(line));
    }
  }
  if (archives->empty()) {
    *error = "no archive";
    return false;
  }
  return true;
}

// Calls visit(name, members) for each nested archive in order, its models
// still model texts; stops at the first false.
template <typename Visit>
bool ForEachArchive(const std::string& text, const std::filesystem::path& folder, std::string* error, Visit visit) {
  Outline outline;
  outline.folder = folder;
  std::vector<ArchiveSource> archives;
  if (!Parse(text, &outline, &archives, error)) return false;
  for (const ArchiveSource& archive : archives) {
    // Each number reads the block's lines anew, since names, scoreboards and the choice of a reel
    // depend on it.
    for (int number = archive.first; number <= archive.last; ++number) {
      std::string name;
      if (!Numbered(archive.name, number, archive.numbered, &name)) {
        *error = "the archive name '" + archive.name + "': its only conversions are %d and %0Nd, in 'archives'";
        return false;
      }
      std::vector<BigfMember> members;
      if (!ArchiveMembers(archive, outline, number, &members, error)) {
        *error = name + ": " + *error;
        return false;
      }
      // A false from visit ends the walk without a message from here; the caller knows whether it
      // meant failure or enough.
      if (!visit(name, members)) return false;
    }
  }
  return true;
}

}  // namespace

bool buildArenaArchive(const std::string& text, std::vector<uint8_t>* bytes, std::string* error,
                       const std::filesystem::path& folder) {
  std::vector<BigfMember> nested;
  const bool built = ForEachArchive(text, folder, error, [&](const std::string& name, std::vector<BigfMember>& members) {
    Bytes image;
    // Has to run before BIGF_build, while the models are still separate text members.
    if (!buildModelMembers(name, members, *error)) {
      *error = name + ": " + *error;
      return false;
    }
    if (!BIGF_build({}, members, &image)) {
      *error = name + ": cannot build the archive";
      return false;
    }
    nested.push_back({name, std::move(image)});
    return true;
  });
  // The outer archive is packed only when the walk succeeded; otherwise *error already holds the
  // reason and bytes is not written.
  if (built && !BIGF_build({}, nested, bytes)) {
    *error = "cannot build the arena archive";
    return false;
  }
  return built;
}

bool arenaArchiveMembers(const std::string& text, const std::string& archive, std::vector<BigfMember>* members,
                         std::string* error, const std::filesystem::path& folder) {
  bool found = false;
  // visit also returns false once the archive is found, to spare building the rest, so read is
  // false then and found is the real answer. An error in an archive ahead of it still stops the
  // search.
  const bool read = ForEachArchive(text, folder, error, [&](const std::string& name, std::vector<BigfMember>& made) {
    if (name != archive) return true;
    *members = std::move(made);
    found = true;
    return false;
  });
  // A failed walk has already set *error; only a full walk without a match needs this message.
  if (!found && read) *error = "no archive '" + archive + "'";
  return found;
}

bool buildArenaSource(const std::filesystem::path& path, std::vector<uint8_t>* bytes, std::string* error) {
  std::string text;
  return readFile(path, &text, error) && buildArenaArchive(text, bytes, error, path.parent_path());
}

}  // namespace tools
