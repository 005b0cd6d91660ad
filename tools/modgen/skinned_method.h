#pragma once
// The render method of one skinned mesh, as module text for the mesh's own
// model module. Software skinning (instruction 75) reads its source vertices
// from its program, so every skinned mesh draws through a method of its own
// whose stream block is its program.
//
// Its vertices are 20 bytes: x, y, z, the palette entry as a float, and a
// diffuse colour. Its arguments, in order: "Parameters", "Layout" (the
// palette entries), "Bones" (the bone matrices: translation in the last
// column, M x v), "MVPMatrix", "State", "Vertices", "Indices", "ModelMatrix",
// "ViewMatrix" and "ProjectionMatrix".
//
// The software form has one fixed-function technique that builds the palette
// for the processor and skins into a multi-frame vertex buffer. The device
// form adds, before it, a technique whose vs.1.1 program blends on the device
// from the palette in constants c4 onwards: the effect picks it where the
// device runs vertex shaders, else the software one. The device program reads
// three- and two-matrix entries as blends and, after them, one-matrix entries
// as the transposed matrices the palette holds for them; all of them share
// the register budget.
//
// The software form's vertices carry normals (32 bytes: x, y, z, the palette
// entry, the normal and the diffuse colour), and it draws lit: before its
// fixed-function technique (unlit, for a device without vertex shaders) a
// technique skins positions and normals on the processor and a vs.1.1 program
// lights each vertex by the irradiance block of a last argument "Irradiance"
// ("gpIrradiance", c8..c17), with its normal turned by "ModelMatrix", times
// the vertex colour as the material.
//
// The textured form (software only) adds two texture coordinates to each
// vertex (40 bytes) and an argument "Texture" after "State": the TARs the
// mesh's texture stage 0 binds.
//
// The shadow form (device only, untextured) draws in the render facade's
// shadow colour instead of the vertices' colours: an argument "ShadowColour"
// after "MVPMatrix" (the "gShadowColour" block, which a shadow sets before
// each draw) goes to c92, and the device program writes it as the colour.
// Both techniques' passes take colour and alpha from the colour they draw,
// so a shadow blends; the software technique draws the vertex colours.

#include <cstdint>
#include <string>
#include <vector>

namespace modgen {

constexpr uint32_t kSkinVertexStride = 20;
constexpr uint32_t kSkinVertexFormat = 0x46;  // position, one blend word, diffuse
constexpr uint32_t kLitSkinVertexStride = 32;
constexpr uint32_t kLitSkinVertexFormat = 0x56;  // position, one blend word, normal, diffuse
constexpr uint32_t kTexturedSkinVertexStride = 40;
constexpr uint32_t kTexturedSkinVertexFormat = 0x156;  // and one set of two texture coordinates
// Palette entries a device-skinned mesh may have: c4..c91 hold 22 matrices.
constexpr uint32_t kDeviceSkinEntries = 22;

struct SkinnedMethod {
  std::string name;      // the method's (local) name in the module
  bool device = false;   // the device form
  bool textured = false;  // the textured software form
  bool shadow = false;    // the shadow form of the device form
  std::string vertices;  // the label of the source vertices
  uint32_t vertexCount = 0;
  uint32_t counts[3] = {};  // three-, two- and one-matrix entries
};

// The argument names of a skinned method, in order.
std::vector<std::string> SkinnedMethodArguments(bool textured = false, bool shadow = false, bool lit = false);

// The device form's vs.1.1 program (assembly text, without its closing
// "end") for a palette of the given three-, two- and one-matrix entries.
std::string DeviceSkinProgram(const uint32_t counts[3]);

// The method's program, effect description, names and record as module text.
std::string SkinnedMethodText(const SkinnedMethod& method);

}  // namespace modgen
