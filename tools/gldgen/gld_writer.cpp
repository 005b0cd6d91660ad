/*
 * Turns a text description of geometry into the bytes of an image. Parser splits the text into
 * tokens, then descends through the records to build a Node tree, refusing warped faces and meshes
 * too large for the image's index widths. Writer walks the finished tree without checking it
 * again, appends records to one growing buffer and patches offsets in once they are known. Names
 * gather in a separate block that goes on the end, so the records have to be written first. Both
 * halves call planeOf, so the plane that was checked is also the one stored.
 */
#include "gldgen/gld_writer.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <map>
#include <sstream>

#include "geomlib/shapes/gld_image.h"
#include "platform/runtime/byte_cursor.h"

namespace gldgen {

namespace {

using GEOMLIB::GldCone;
using GEOMLIB::GldHeader;
using GEOMLIB::GldList;
using GEOMLIB::GldObb;
using GEOMLIB::GldRecord;
using GEOMLIB::GldSphere;
using GEOMLIB::GldSphereMesh;
using GEOMLIB::MeshData;
using GEOMLIB::MeshFace;
using GEOMLIB::MeshVertex;
using GEOMLIB::SphereGroupData;

// How far a face's corners may lie off its plane.
constexpr float kMostWarp = 0.01f;

// The line, counted from 1, stays with the word so that a message can still name it after the text
// has been split.
struct Token {
  std::string text;
  int line;
};

struct V3 {
  float x, y, z;
};
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// A zero vector comes back as it is instead of being divided by zero; flat relies on this to
// recognise a face without area.
V3 unit(V3 a) {
  float l = std::sqrt(dot(a, a));
  return l > 0 ? V3{a.x / l, a.y / l, a.z / l} : a;
}

V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator*(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }

// A face's plane: the normal by Newell's method over its whole loop (front
// seen counter-clockwise), through the centre of its corners.
struct FacePlane {
  V3 normal, centre;
};
// The square (0,0,0), (1,0,0), (1,1,0), (0,1,0) sums to the normal (0,0,2), twice its area, which
// becomes (0,0,1), with the centre at (0.5,0.5,0). Listing the loop the other way round flips the
// normal.
FacePlane planeOf(const std::vector<float>& vertices, const std::vector<int>& loop) {
  auto vertex = [&](int i) { return V3{vertices[3 * i], vertices[3 * i + 1], vertices[3 * i + 2]}; };
  V3 normal{0, 0, 0}, centre{0, 0, 0};
  for (size_t i = 0; i < loop.size(); ++i) {
    const V3 a = vertex(loop[i]), b = vertex(loop[(i + 1) % loop.size()]);
    normal = normal + V3{(a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y)};
    centre = centre + a * (1.0f / float(loop.size()));
  }
  return {unit(normal), centre};
}

class Parser {
 public:
  explicit Parser(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
      ++number;
      // Without a '#', find gives npos and substr keeps the entire line.
      line = line.substr(0, line.find('#'));
      std::istringstream words(line);
      std::string word;
      while (words >> word) tokens.push_back({word, number});
    }
  }

  // One record may stand at the top, so leftover tokens are an error. error is written only on
  // failure.
  std::unique_ptr<Node> Root(std::string* error) {
    std::unique_ptr<Node> root = record();
    if (root && at < tokens.size()) fail("text after the root record");
    if (!message.empty()) {
      *error = message;
      return nullptr;
    }
    return root;
  }

 private:
  // Keeps the first message, since failures met while the recursion unwinds would hide the cause.
  // At the end of the text it names the last token's line, or 0 when there are no tokens. The
  // result is false so that callers can return it directly.
  bool fail(const std::string& what) {
    if (message.empty()) {
      int line = at < tokens.size() ? tokens[at].line : (tokens.empty() ? 0 : tokens.back().line);
      message = "line " + std::to_string(line) + ": " + what;
    }
    return false;
  }
  // A message that names its own line.
  bool refuse(const std::string& what) {
    if (message.empty()) message = what;
    return false;
  }
  bool more() const { return at < tokens.size(); }
  // Running out of tokens gives an empty string and sets message, so a caller that takes the
  // result as it stands has to test message afterwards.
  std::string next(const char* what) {
    if (!more()) {
      fail(std::string("missing ") + what);
      return {};
    }
    return tokens[at++].text;
  }
  bool expect(const char* word) {
    if (more() && tokens[at].text == word) {
      ++at;
      return true;
    }
    return fail(std::string("expected \"") + word + "\"");
  }
  bool peek(const char* word) const { return more() && tokens[at].text == word; }
  bool number(std::vector<float>& out) {
    std::string text = next("a number");
    if (!message.empty()) return false;
    char* end = nullptr;
    float value = std::strtof(text.c_str(), &end);
    // A character left at end means the word was not wholly a number, as in "1.5x". The finite
    // test also refuses "inf", "nan" and values too large for a float.
    if (text.empty() || *end != 0 || !std::isfinite(value)) return fail("\"" + text + "\" is not a number");
    out.push_back(value);
    return true;
  }
  bool numbers(std::vector<float>& out, int count) {
    for (int i = 0; i < count; ++i)
      if (!number(out)) return false;
    return true;
  }
  // Vertices are read before faces, so limit is the mesh's full vertex count: with 8 vertices, 7
  // passes while 8 and -1 fail. The sign is tested before the cast, which would turn a negative
  // value into a huge one.
  bool index(std::vector<int>& out, size_t limit) {
    std::string text = next("a vertex index");
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != 0 || value < 0 || size_t(value) >= limit)
      return fail("\"" + text + "\" is not a vertex of the mesh");
    out.push_back(int(value));
    return true;
  }

  // Reads one record and, through child, those nested in it. The values in numbers keep the order
  // of the image's fields, because Writer copies them by position. A null result means that
  // message holds the reason.
  std::unique_ptr<Node> record() {
    auto node = std::make_unique<Node>();
    node->kind = next("a record");
    if (node->kind == "record") {
      node->code = next("a code");
      // Writer's codeOf reads exactly four characters.
      if (node->code.size() != 4) fail("a code has four letters");
    }
    node->name = next("a name");
    node->material = next("a material");
    if (!message.empty()) return nullptr;
    const std::string& kind = node->kind;
    bool ok = true;
    if (kind == "cone") {
      ok = expect("base") && numbers(node->numbers, 3) && expect("axis") && numbers(node->numbers, 3) &&
           expect("length") && numbers(node->numbers, 1) && expect("radii") && numbers(node->numbers, 2);
    } else if (kind == "obb") {
      if (peek("at")) {
        ++at;
        std::vector<float> t;
        ok = numbers(t, 3);
        // The translation goes in the last row: "at 1 2 3" ends the matrix with 1, 2, 3, 1 after
        // three rows of the identity.
        if (ok) node->numbers = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, t[0], t[1], t[2], 1};
      } else {
        ok = expect("matrix") && numbers(node->numbers, 16);
      }
      ok = ok && expect("half") && numbers(node->numbers, 3);
      if (ok) ok = child(*node);
    } else if (kind == "group" || kind == "skeleton") {
      ok = expect("{");
      while (ok && !peek("}")) {
        if (kind == "skeleton") {
          ok = expect("bone");
          // One name is stored ahead of each child, so bones[i] belongs to children[i], which is
          // how Writer pairs them.
          if (ok) node->bones.push_back(next("a bone name"));
        }
        ok = ok && message.empty() && child(*node);
      }
      ok = ok && expect("}");
    } else if (kind == "spheres") {
      // At the end of the text peek is false, so the loop enters once more and expect reports the
      // missing word; it cannot run on forever.
      ok = expect("{");
      while (ok && !peek("}")) ok = expect("sphere") && numbers(node->numbers, 4);
      ok = ok && expect("}");
    } else if (kind == "spheremesh") {
      ok = child(*node) && child(*node);
      // Writer puts the two children into fixed fields by position, so their order matters.
      if (ok && (node->children[0]->kind != "spheres" ||
                 (node->children[1]->kind != "mesh" && node->children[1]->kind != "hull")))
        ok = fail("a sphere mesh holds spheres, then a mesh or hull");
    } else if (kind == "mesh" || kind == "hull") {
      ok = expect("{");
      while (ok && peek("vertex")) {
        ++at;
        ok = numbers(node->vertices, 3);
      }
      while (ok && peek("face")) {
        // Kept for flat, because at has moved on, perhaps to another line, once the loop has been
        // read.
        const int line = tokens[at++].line;
        Face face;
        face.material = next("a face material");
        // A loop carries no count and runs up to the next "face" or "}". A "vertex" after the
        // first face is therefore taken for an index and refused.
        while (ok && more() && tokens[at].text != "face" && tokens[at].text != "}")
          ok = index(face.loop, node->vertices.size() / 3);
        if (ok && face.loop.size() < 3) ok = fail("a face has at least three vertices");
        if (ok) ok = flat(*node, face, line);
        node->faces.push_back(std::move(face));
      }
      ok = ok && expect("}") && numbered(*node);
    } else if (kind != "record") {
      ok = fail("unknown record \"" + kind + "\"");
    }
    // A missing bone name or face material shows only in message, not in ok, so both are tested.
    if (!ok || !message.empty()) return nullptr;
    return node;
  }

  // A face collides on one plane: every corner must lie on it.
  bool flat(const Node& mesh, const Face& face, int line) {
    const FacePlane plane = planeOf(mesh.vertices, face.loop);
    std::ostringstream what;
    // The face is not in mesh.faces yet, so the size is its own index, counted from 0.
    what << "line " << line << ": face " << mesh.faces.size() << " of \"" << mesh.name << "\" ";
    if (dot(plane.normal, plane.normal) == 0.0f) return refuse(what.str() + "has no area");
    float most = 0.0f;
    for (int i : face.loop) {
      const V3 v{mesh.vertices[3 * i], mesh.vertices[3 * i + 1], mesh.vertices[3 * i + 2]};
      // The normal has unit length, so this is the corner's distance from the plane. Distances of
      // 0.004 and -0.02 give 0.02, which is over the limit of 0.01.
      most = std::fmax(most, std::fabs(dot(plane.normal, v - plane.centre)));
    }
    if (most <= kMostWarp) return true;
    what << "is not flat: a corner lies " << most << " off its plane (at most " << kMostWarp << ")";
    return refuse(what.str());
  }

  // Faces number their vertices in 16 bits and their planes in signed 16 bits.
  bool numbered(const Node& mesh) {
    // A quad takes 5 planes, so a box of six quads takes 30. The limits let plane indices reach
    // 32767 and vertex indices 65535, the largest values their fields hold.
    size_t planes = 0;
    for (const Face& face : mesh.faces) planes += 1 + face.loop.size();
    if (mesh.vertices.size() / 3 > 65536) return fail("a mesh has more than 65536 vertices");
    if (planes > 32768) return fail("a mesh's faces need more than 32768 planes (a face and its edges take one each)");
    return true;
  }

  bool child(Node& parent) {
    std::unique_ptr<Node> node = record();
    if (!node) return false;
    parent.children.push_back(std::move(node));
    return true;
  }

  std::vector<Token> tokens;
  size_t at = 0;
  std::string message;
};

// Writes records in the layout of the library's image structures; offsets
// in a record count from the record's first byte.
class Writer {
 public:
  // The header's room is taken first, so the root record starts right behind it. Name offsets
  // count from the start of the string block, which lets records store them before that block has
  // a place. strings and names are not cleared here, so each image needs a fresh Writer.
  std::vector<uint8_t> Image(const Node& root) {
    bytes.assign(sizeof(GldHeader), 0);
    put(offsetof(GldHeader, signature), GEOMLIB::kGldSignature);
    put(offsetof(GldHeader, state), GEOMLIB::kGldUnread);
    put(offsetof(GldHeader, root), uint32_t(record(root)));
    put(offsetof(GldHeader, strings), uint32_t(bytes.size()));
    bytes.insert(bytes.end(), strings.begin(), strings.end());
    align();
    return bytes;
  }

 private:
  // Writes the low byte first on any host: 0x01020304 becomes 04 03 02 01. It overwrites bytes
  // that exist already, so grow has to make the room beforehand.
  void put(size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(value >> (8 * i));
  }
  void putFloat(size_t at, float value) {
    uint32_t word;
    std::memcpy(&word, &value, 4);
    put(at, word);
  }
  // Gives an offset rather than a pointer, since a later resize can move the storage.
  size_t grow(size_t count) {
    size_t at = bytes.size();
    bytes.resize(at + count, 0);
    return at;
  }
  void align() {
    while (bytes.size() % 4) bytes.push_back(0);
  }
  // Equal texts share one entry. If "ice" comes first it gets offset 0, and the next new name gets
  // 4, after the three letters and the closing zero.
  uint32_t name(const std::string& text) {
    auto found = names.find(text);
    if (found != names.end()) return found->second;
    uint32_t offset = uint32_t(strings.size());
    strings.insert(strings.end(), text.begin(), text.end());
    strings.push_back(0);
    names[text] = offset;
    return offset;
  }
  // The first letter lands in the highest byte: "ABCD" gives 0x41424344, which put then stores as
  // the bytes 44 43 42 41.
  static uint32_t codeOf(const std::string& code) {
    return uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 | uint32_t(uint8_t(code[2])) << 8 |
           uint32_t(uint8_t(code[3]));
  }

  // Appends the record with its children behind it and returns its place in the buffer; a parent
  // subtracts its own place from that to get the offset it stores.
  size_t record(const Node& node) {
    static const std::map<std::string, uint32_t> codes = {
        {"cone", GEOMLIB::kCodeCone},         {"obb", GEOMLIB::kCodeObb},
        {"group", GEOMLIB::kCodeGroup},       {"skeleton", GEOMLIB::kCodeSkeleton},
        {"spheres", GEOMLIB::kCodeSphereGroup}, {"spheremesh", GEOMLIB::kCodeSphereMesh},
        {"mesh", GEOMLIB::kCodeMesh},         {"hull", GEOMLIB::kCodeHull}};
    const size_t at = grow(sizeof(GldRecord));
    put(at + offsetof(GldRecord, code), node.kind == "record" ? codeOf(node.code) : codes.at(node.kind));
    put(at + offsetof(GldRecord, name), name(node.name));
    put(at + offsetof(GldRecord, material), name(node.material));
    if (node.kind == "cone") {
      grow(sizeof(GldCone) - sizeof(GldRecord));
      for (size_t i = 0; i < 9; ++i) putFloat(at + offsetof(GldCone, base) + 4 * i, node.numbers[i]);
    } else if (node.kind == "obb") {
      grow(sizeof(GldObb) - sizeof(GldRecord));
      // The 16 matrix values and 3 half sizes are copied in one run, so numbers must hold all 19.
      for (size_t i = 0; i < 19; ++i) putFloat(at + offsetof(GldObb, matrix) + 4 * i, node.numbers[i]);
      // No offset to this child is stored: it has to begin directly after the box's own fields.
      record(*node.children[0]);
    } else if (node.kind == "group" || node.kind == "skeleton") {
      const size_t entry = node.kind == "skeleton" ? 8 : 4;
      // The whole table is reserved before any child is written, since children append to the same
      // buffer and would otherwise land between its entries.
      grow(sizeof(GldList) - sizeof(GldRecord) + entry * node.children.size());
      put(at + offsetof(GldList, count), uint32_t(node.children.size()));
      for (size_t i = 0; i < node.children.size(); ++i) {
        const size_t child = record(*node.children[i]);
        put(at + sizeof(GldList) + entry * i, uint32_t(child - at));
        if (entry == 8) put(at + sizeof(GldList) + entry * i + 4, name(node.bones[i]));
      }
    } else if (node.kind == "spheres") {
      const size_t count = node.numbers.size() / 4;
      const size_t data = grow(sizeof(SphereGroupData) + sizeof(GldSphere) * count);
      put(data + offsetof(SphereGroupData, count), uint32_t(count));
      for (size_t i = 0; i < node.numbers.size(); ++i)
        putFloat(data + sizeof(SphereGroupData) + 4 * i, node.numbers[i]);
    } else if (node.kind == "spheremesh") {
      grow(sizeof(GldSphereMesh) - sizeof(GldRecord));
      put(at + offsetof(GldSphereMesh, sphereGroup), uint32_t(record(*node.children[0]) - at));
      put(at + offsetof(GldSphereMesh, mesh), uint32_t(record(*node.children[1]) - at));
    } else if (node.kind == "mesh" || node.kind == "hull") {
      mesh(node, at);
    }
    return at;
  }

  // The mesh data block follows the record head; its offsets count from the record.
  void mesh(const Node& node, size_t at) {
    const size_t data = grow(sizeof(MeshData));
    auto field = [&](size_t offset, uint32_t value) { put(data + offset, value); };
    // Gives the offset of whatever is appended next, so it must be called just before the array's
    // grow.
    auto here = [&] { return uint32_t(bytes.size() - at); };
    auto vertex = [&](int i) { return V3{node.vertices[3 * i], node.vertices[3 * i + 1], node.vertices[3 * i + 2]}; };
    const size_t vertexCount = node.vertices.size() / 3;
    field(offsetof(MeshData, vertexCount), uint32_t(vertexCount));
    field(offsetof(MeshData, vertices), here());
    const size_t vertices = grow(sizeof(MeshVertex) * vertexCount);
    for (size_t i = 0; i < node.vertices.size(); ++i) putFloat(vertices + 4 * i, node.vertices[i]);
    field(offsetof(MeshData, faceCount), uint32_t(node.faces.size()));
    field(offsetof(MeshData, faces), here());
    const size_t faces = grow(sizeof(MeshFace) * node.faces.size());
    // Index arrays: the loops one after another; each edge plane index follows
    // its face's own plane in the plane array.
    std::vector<float> planes;
    std::vector<uint16_t> loopIndices, edgeIndices;
    for (size_t f = 0; f < node.faces.size(); ++f) {
      const Face& face = node.faces[f];
      const size_t record = faces + sizeof(MeshFace) * f;
      const size_t n = face.loop.size();
      const FacePlane plane = planeOf(node.vertices, face.loop);
      // The ends start inverted so that the first corner replaces both.
      float box[6] = {1e30f, 1e30f, 1e30f, -1e30f, -1e30f, -1e30f};
      for (int i : face.loop) {
        const V3 v = vertex(i);
        const float c[3] = {v.x, v.y, v.z};
        for (int a = 0; a < 3; ++a) {
          box[a] = std::fmin(box[a], c[a]);
          box[3 + a] = std::fmax(box[3 + a], c[a]);
        }
      }
      for (int i = 0; i < 6; ++i) putFloat(record + offsetof(MeshFace, box) + 4 * i, box[i]);
      put(record + offsetof(MeshFace, material), name(face.material));
      // The loop and edge starts are positions in the index arrays, counted in elements and not in
      // bytes.
      put(record + offsetof(MeshFace, loop), uint32_t(loopIndices.size()));
      put(record + offsetof(MeshFace, edges), uint32_t(edgeIndices.size()));
      // The size before the insert is this plane's index. For two quads, the first has plane 0 and
      // edge planes 1 to 4, and the second starts at 5.
      PutLE16(&bytes[record + offsetof(MeshFace, plane)], uint16_t(planes.size() / 4));
      PutLE16(&bytes[record + offsetof(MeshFace, count)], uint16_t(n));
      // The fourth value is minus the distance along the normal, so that normal·p plus it is zero
      // on the plane and positive in front.
      planes.insert(planes.end(), {plane.normal.x, plane.normal.y, plane.normal.z, -dot(plane.normal, plane.centre)});
      for (size_t i = 0; i < n; ++i) {
        const V3 a = vertex(face.loop[i]);
        const V3 b = vertex(face.loop[(i + 1) % n]);
        // For the edge (0,0,0) to (1,0,0) of a square facing +z, the product is (0,-1,0), which
        // points away from the square.
        V3 out = unit(cross(b - a, plane.normal));
        // Turns the plane round if the face's centre would lie on its positive side.
        if (dot(out, plane.centre - a) > 0) out = {-out.x, -out.y, -out.z};
        loopIndices.push_back(uint16_t(face.loop[i]));
        edgeIndices.push_back(uint16_t(planes.size() / 4));
        planes.insert(planes.end(), {out.x, out.y, out.z, -dot(out, a)});
      }
    }
    field(offsetof(MeshData, vertexIndices), here());
    for (uint16_t i : loopIndices) PutLE16(&bytes[grow(2)], i);
    // An odd number of 16-bit indices leaves a half word: a lone triangle's 6 bytes are padded to
    // 8 before the next array.
    align();
    field(offsetof(MeshData, planeIndices), here());
    for (uint16_t i : edgeIndices) PutLE16(&bytes[grow(2)], i);
    align();
    field(offsetof(MeshData, planeCount), uint32_t(planes.size() / 4));
    field(offsetof(MeshData, planes), here());
    const size_t planeBytes = grow(4 * planes.size());
    for (size_t i = 0; i < planes.size(); ++i) putFloat(planeBytes + 4 * i, planes[i]);
  }

  std::vector<uint8_t> bytes;
  std::vector<uint8_t> strings;
  std::map<std::string, uint32_t> names;
};

}  // namespace

std::unique_ptr<Node> Parse(const std::string& text, std::string* error) { return Parser(text).Root(error); }

std::vector<uint8_t> Write(const Node& root) { return Writer().Image(root); }

// image is left untouched when the text does not parse.
bool Compile(const std::string& text, std::vector<uint8_t>* image, std::string* error) {
  std::unique_ptr<Node> root = Parse(text, error);
  if (!root) return false;
  *image = Write(*root);
  return true;
}

}  // namespace gldgen
