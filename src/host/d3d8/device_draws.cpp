// The device's draws: vertex inputs from the streams or the caller, the
// OpenGL state a draw needs, and the draw calls themselves.

#include <algorithm>
#include <cstring>

#include "host/d3d8/host_device_class.h"

namespace D3D8 {
namespace {

// The table is indexed by the Direct3D value, which starts at 1 for "never"; slot 0 only fills the
// gap. Values past the table compare as "always".
GLenum CompareFunction(uint32_t function) {
  static const GLenum kFunctions[] = {GL_NEVER,   GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                      GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
  return function <= D3DCMP_ALWAYS ? kFunctions[function] : GL_ALWAYS;
}

// The default covers D3DBLEND_ONE and every factor without a case of its own.
GLenum BlendFactor(uint32_t factor) {
  switch (factor) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
  }
}

GLenum BlendEquation(uint32_t operation) {
  switch (operation) {
    case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN: return GL_MIN;
    case D3DBLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
  }
}

// Direct3D's saturating increment and decrement come before invert and are OpenGL's plain GL_INCR
// and GL_DECR; its plain ones wrap, hence the GL_..._WRAP entries at the end. Slot 0 and values
// past the table keep the stencil.
GLenum StencilOperation(uint32_t operation) {
  static const GLenum kOperations[] = {GL_KEEP,      GL_KEEP,   GL_ZERO, GL_REPLACE, GL_INCR,
                                       GL_DECR,      GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
  return operation <= D3DSTENCILOP_DECR ? kOperations[operation] : GL_KEEP;
}

// Wrap and the modes without a case here repeat the texture.
GLenum AddressMode(uint32_t mode) {
  switch (mode) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    default: return GL_REPEAT;
  }
}

// Vertices of a draw of count primitives; 0 for an unknown type.
uint32_t VertexCount(PrimitiveType type, uint32_t count) {
  // Ten triangles are 30 vertices as a list but 12 as a strip or a fan, where each triangle after
  // the first adds one vertex.
  switch (type) {
    case D3DPT_POINTLIST: return count;
    case D3DPT_LINELIST: return count * 2;
    case D3DPT_LINESTRIP: return count + 1;
    case D3DPT_TRIANGLELIST: return count * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return count + 2;
    default: return 0;
  }
}

// The type indexes the table unchecked. The draws get here only after CheckDraw, which refuses
// types that VertexCount does not know.
GLenum PrimitiveMode(PrimitiveType type) {
  static const GLenum kModes[] = {GL_POINTS,    GL_POINTS,         GL_LINES,       GL_LINE_STRIP,
                                  GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN};
  return kModes[type];
}

// The largest index of count indices from first, in a buffer of the format.
uint32_t LargestIndex(const uint8_t* data, Format format, uint32_t first, uint32_t count) {
  // The caller has to make sure that the data holds first + count indices; with a count of 0 the
  // answer is 0. The values are read with memcpy because a caller's index memory need not be
  // aligned.
  uint32_t largest = 0;
  for (uint32_t i = first; i < first + count; ++i) {
    uint32_t value;
    if (format == D3DFMT_INDEX16) {
      uint16_t v;
      std::memcpy(&v, data + 2 * static_cast<size_t>(i), 2);
      value = v;
    } else {
      std::memcpy(&value, data + 4 * static_cast<size_t>(i), 4);
    }
    largest = std::max(largest, value);
  }
  return largest;
}

}  // namespace

// Bit s of the mask is set when stream s supplies at least one input: a position from stream 0 and
// a texture coordinate from stream 2 give 5. A negative offset marks an input that the vertices do
// not have.
uint32_t DrawInputs::Streams() const {
  uint32_t mask = 0;
  if (shader) {
    for (const ShaderInputs::Input& input : shader->registers)
      if (input.offset >= 0) mask |= 1u << input.stream;
    return mask;
  }
  // The order has to be that of layout.stream: position, normal, diffuse and specular at 0 to 3,
  // then the texture coordinate sets from 4. SetVertexAttributes uses the same numbers as its
  // attribute locations.
  const int32_t fixed[] = {layout.position, layout.normal, layout.diffuse, layout.specular};
  for (uint32_t e = 0; e < VertexLayout::kElementCount; ++e) {
    const int32_t offset = e < 4 ? fixed[e] : layout.texCoord[e - 4];
    if (offset >= 0) mask |= 1u << layout.stream[e];
  }
  return mask;
}

// The buffer pointer is not tested here: StreamsHold has refused a draw that reads a stream
// without a buffer. The buffer must be bound before glVertexAttribPointer, which records the one
// bound at that moment.
uint32_t HostDevice::BindOtherStream(uint32_t stream) {
  streams[stream]->Bind(GL_ARRAY_BUFFER);
  return streamStrides[stream];
}

// Checks the streams a draw reads, where end is one past its last vertex. With userStream0 the
// caller's memory stands for stream 0, so bit 0 is dropped from the mask and only the other
// streams are checked.
bool HostDevice::StreamsHold(const char* caller, const DrawInputs& inputs, uint64_t end, bool userStream0) const {
  const uint32_t mask = inputs.Streams() & (userStream0 ? ~1u : ~0u);
  for (uint32_t s = 0; s < kMaxStreams; ++s) {
    if (!(mask >> s & 1)) continue;
    if (!streams[s] || streamStrides[s] == 0) {
      DebugPrint("%s: stream %u is read but has no vertex buffer\n", caller, s);
      return false;
    }
    // The product is made in 64 bits, so a large vertex number cannot wrap round to a small size.
    // The last vertex counts with its full stride: 100 vertices of 32 bytes need 3200 bytes.
    if (end * streamStrides[s] > streams[s]->Bytes().size()) {
      DebugPrint("%s: vertex %llu outside stream %u\n", caller, static_cast<unsigned long long>(end - 1), s);
      return false;
    }
  }
  return true;
}

// The draws from user memory end by emptying stream 0 and the index buffer, so a later
// DrawPrimitive is refused until SetStreamSource is called again.
void HostDevice::UnsetUserMemoryBindings() {
  SetStreamSource(0, nullptr, 0);
  SetIndices(nullptr, 0);
}

// Finds how the current vertices are laid out. A vertexShader below kFirstShaderHandle is a vertex
// format code, anything else a handle to look up in vertexShaders. False means that there is no
// usable layout, and the draws then return D3D_OK without drawing.
bool HostDevice::CurrentLayout(DrawInputs* inputs) {
  inputs->shader = nullptr;
  if (vertexShader < kFirstShaderHandle) {
    // Consecutive draws mostly share their vertex format.
    if (vertexShader != lastFvf) {
      uint32_t size = 0;
      // A format that cannot be laid out leaves 0 in lastFvf, so that the half-made layout is not
      // taken for a remembered one.
      lastFvf = LayoutFromFvf(vertexShader, &lastFvfLayout, &size) ? vertexShader : 0;
      if (!lastFvf) return false;
    }
    inputs->layout = lastFvfLayout;
    return true;
  }
  const auto found = vertexShaders.find(vertexShader);
  if (found == vertexShaders.end()) return false;
  // A shader without a translation leaves inputs->shader null, and its vertices are drawn through
  // the fixed-function program with the layout of its declaration.
  if (found->second.translated) inputs->shader = &found->second.inputs;
  inputs->layout = found->second.layout;
  return true;
}

// The checks shared by the four draws: inside a scene, at least one primitive, a known type
// (VertexCount answers 0 for others) and no more primitives than the profile allows. The vertex
// count is written even when the draw is refused.
Result HostDevice::CheckDraw(PrimitiveType type, uint32_t primitiveCount, uint32_t* vertices) {
  *vertices = VertexCount(type, primitiveCount);
  if (!inScene || primitiveCount == 0 || *vertices == 0 || primitiveCount > profile.caps.MaxPrimitiveCount)
    return D3DERR_INVALIDCALL;
  return D3D_OK;
}

// Turns the device's render, stage and transform states into OpenGL state and selects the program.
// The context must be current already. False means that no program could be applied, and the
// callers then leave out the draw.
bool HostDevice::ApplyDrawState(const DrawInputs& inputs, bool instanced) {
  const uint32_t* rs = renderStates;
  BindTargets();
  glViewport(static_cast<GLint>(viewport.X), static_cast<GLint>(viewport.Y), static_cast<GLsizei>(viewport.Width),
             static_cast<GLsizei>(viewport.Height));
  glDepthRange(viewport.MinZ, viewport.MaxZ);
  // Without a depth surface or with Z off, disabling the test also stops depth writes in OpenGL,
  // so glDepthMask needs no setting there.
  if (depthStencil && rs[D3DRS_ZENABLE] != D3DZB_FALSE) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(CompareFunction(rs[D3DRS_ZFUNC]));
    glDepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  // Rows run down the target, so a triangle that turns clockwise on the
  // screen turns counter-clockwise in OpenGL's window coordinates.
  if (rs[D3DRS_CULLMODE] == D3DCULL_NONE) {
    glDisable(GL_CULL_FACE);
  } else {
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    // D3DCULL_CW drops triangles that are clockwise on the screen. These are counter-clockwise for
    // OpenGL and so, with GL_CCW set above, its front faces.
    glCullFace(rs[D3DRS_CULLMODE] == D3DCULL_CW ? GL_FRONT : GL_BACK);
  }
  if (rs[D3DRS_ALPHABLENDENABLE]) {
    glEnable(GL_BLEND);
    glBlendFunc(BlendFactor(rs[D3DRS_SRCBLEND]), BlendFactor(rs[D3DRS_DESTBLEND]));
    glBlendEquation(BlendEquation(rs[D3DRS_BLENDOP]));
  } else {
    glDisable(GL_BLEND);
  }
  // Bits 0 to 3 are red, green, blue and alpha: a mask of 7 writes the colour and leaves the
  // target's alpha alone.
  const uint32_t mask = rs[D3DRS_COLORWRITEENABLE];
  glColorMask(mask & 1 ? GL_TRUE : GL_FALSE, mask & 2 ? GL_TRUE : GL_FALSE, mask & 4 ? GL_TRUE : GL_FALSE,
              mask & 8 ? GL_TRUE : GL_FALSE);
  // The stencil state is used only when the bound surface has stencil bits; otherwise the test is
  // off whatever the render state says.
  if (depthStencil && depthStencil->HasStencil() && rs[D3DRS_STENCILENABLE]) {
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(CompareFunction(rs[D3DRS_STENCILFUNC]), static_cast<GLint>(rs[D3DRS_STENCILREF]),
                  rs[D3DRS_STENCILMASK]);
    glStencilOp(StencilOperation(rs[D3DRS_STENCILFAIL]), StencilOperation(rs[D3DRS_STENCILZFAIL]),
                StencilOperation(rs[D3DRS_STENCILPASS]));
    glStencilMask(rs[D3DRS_STENCILWRITEMASK]);
  } else {
    glDisable(GL_STENCIL_TEST);
  }
  glPolygonMode(GL_FRONT_AND_BACK, rs[D3DRS_FILLMODE] == D3DFILL_POINT       ? GL_POINT
                                   : rs[D3DRS_FILLMODE] == D3DFILL_WIREFRAME ? GL_LINE
                                                                             : GL_FILL);

  FixedFunctionState state{};
  state.renderStates = renderStates;
  state.stageStates = stageStates;
  state.textureTransforms = textureTransforms;
  // Fog by eye distance follows the profile's caps, so an installed profile can change it. The
  // host's own profile does not set D3DPRASTERCAPS_WFOG.
  state.eyeDistanceFog = (profile.caps.RasterCaps & D3DPRASTERCAPS_WFOG) != 0;
  state.instanced = instanced;
  // Each stage is set, also those without a texture, where binding 0 removes the texture of an
  // earlier draw.
  for (uint32_t s = 0; s < kMaxTextureStages; ++s) {
    glActiveTexture(GL_TEXTURE0 + s);
    auto* texture = static_cast<HostTexture*>(static_cast<Texture*>(textures[s]));
    state.stageHasTexture[s] = texture != nullptr;
    if (!texture) {
      glBindTexture(GL_TEXTURE_2D, 0);
      continue;
    }
    texture->Bind();
    const uint32_t* ts = stageStates[s];
    // Filters above linear, such as anisotropic, are sampled as linear.
    const bool linearMin = ts[D3DTSS_MINFILTER] >= D3DTEXF_LINEAR;
    // OpenGL has one minification setting for Direct3D's two. MINFILTER linear with MIPFILTER
    // point gives GL_LINEAR_MIPMAP_NEAREST; with MIPFILTER none the mipmaps are not read at all.
    const GLint minFilter = ts[D3DTSS_MIPFILTER] == D3DTEXF_NONE ? (linearMin ? GL_LINEAR : GL_NEAREST)
                            : ts[D3DTSS_MIPFILTER] == D3DTEXF_POINT
                                ? (linearMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST)
                                : (linearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR);
    texture->ApplySampling({static_cast<int32_t>(AddressMode(ts[D3DTSS_ADDRESSU])),
                            static_cast<int32_t>(AddressMode(ts[D3DTSS_ADDRESSV])), minFilter,
                            ts[D3DTSS_MAGFILTER] >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST});
  }
  // Leaves unit 0 active rather than the last stage's, so that later texture calls do not land on
  // that stage.
  glActiveTexture(GL_TEXTURE0);
  // A world matrix that was never set has no entry in worlds and counts as the identity.
  const auto world = worlds.find(D3DTS_WORLD);
  state.world = world == worlds.end() ? Identity() : world->second;
  state.view = view;
  state.projection = projection;
  state.viewport = viewport;
  state.material = material;
  // Only enabled directional lights are passed on, in the map's order. Those past the eighth are
  // left out, which matches MaxActiveLights in the host's profile and keeps state.lights within
  // bounds.
  for (const auto& [index, slot] : lights) {
    if (!slot.enabled || slot.light.Type != D3DLIGHT_DIRECTIONAL || state.lightCount >= 8) continue;
    state.lights[state.lightCount++] = slot.light;
  }
  if (!inputs.shader) {
    // With a vertex format the pixel shader is ignored and the fixed-function stages colour the
    // draw. The notice is printed for the first such draw only, since the flag stays set.
    if (pixelShader && !pixelShaderNoticePrinted)
      DebugPrint("Draw: a pixel shader is not drawn with a vertex format\n");
    pixelShaderNoticePrinted = pixelShaderNoticePrinted || pixelShader;
    return program.Apply(inputs.layout, state);
  }
  // From here the vertices go through a translated shader. With a pixel shader both stages come
  // from shaderPrograms; without one, program is given the vertex shader's name.
  const ShaderDrawState shaderState{vertexConstants, kVertexShaderConstants, pixelConstants, renderStates,
                                    stageStates, viewport};
  if (pixelShader) return shaderPrograms.Use(vertexShader, pixelShader, shaderState);
  // Without a pixel shader the fixed-function stages colour the translated vertices.
  state.vertexConstants = vertexConstants;
  state.vertexConstantCount = kVertexShaderConstants;
  return program.Apply(VertexLayout{}, state, shaderPrograms.ShaderName(vertexShader), vertexShader);
}

// Turns on the array of an attribute, skipping the OpenGL call when enabledInputs says that it is
// on. The remembered constant is forgotten even then, because OpenGL does not promise an
// attribute's constant value after a draw that read it from an array.
void HostDevice::EnableInput(uint32_t location) {
  const uint32_t bit = 1u << location;
  knownConstants &= ~bit;
  if (enabledInputs & bit) return;
  glEnableVertexAttribArray(location);
  enabledInputs |= bit;
}

// Turns the array off and gives the attribute one value for all vertices. The value is sent only
// when it differs from the last one known to hold. Enabled arrays belong to the vertex array
// object, so vertexArray must be bound before this or EnableInput is called.
void HostDevice::DisableInput(uint32_t location, const float constant[4]) {
  const uint32_t bit = 1u << location;
  if (enabledInputs & bit) {
    glDisableVertexAttribArray(location);
    enabledInputs &= ~bit;
  }
  if ((knownConstants & bit) && std::memcmp(inputConstants[location], constant, sizeof inputConstants[location]) == 0)
    return;
  glVertexAttrib4fv(location, constant);
  std::memcpy(inputConstants[location], constant, sizeof inputConstants[location]);
  knownConstants |= bit;
}

// Points each register of a vertex shader at its stream; stride and base describe stream 0, whose
// buffer the caller has bound to GL_ARRAY_BUFFER. Vertex array and precondition are those of
// SetVertexAttributes, its only caller here.
void HostDevice::SetShaderAttributes(const ShaderInputs& inputs, uint32_t stride, uintptr_t base) {
  struct GlType {
    GLint size;
    GLenum type;
    GLboolean normalised;
  };
  // Indexed by the declaration's type. A colour lies in memory as blue, green, red, alpha, so its
  // size is GL_BGRA, which OpenGL accepts only with normalised bytes; the other integer types
  // reach the shader as whole numbers in floats.
  static const GlType kTypes[kDeclTypeCount] = {{1, GL_FLOAT, GL_FALSE}, {2, GL_FLOAT, GL_FALSE},
                                                {3, GL_FLOAT, GL_FALSE}, {4, GL_FLOAT, GL_FALSE},
                                                {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE}, {4, GL_UNSIGNED_BYTE, GL_FALSE},
                                                {2, GL_SHORT, GL_FALSE}, {4, GL_SHORT, GL_FALSE}};
  // Stream 0's registers first, while its buffer is bound; then the others.
  for (uint32_t pass = 0; pass < 2; ++pass) {
    // Pass 0 takes the registers of stream 0 and pass 1 those of the other streams. In a single
    // pass, BindOtherStream would replace the binding of stream 0 before its remaining registers
    // were set.
    for (uint32_t reg = 0; reg < kVertexShaderInputCount; ++reg) {
      const ShaderInputs::Input& input = inputs.registers[reg];
      if (input.offset < 0) {
        // Registers that the declaration leaves out read as (0, 0, 0, 1). Setting them in pass 0
        // alone is enough.
        static const float kAbsent[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        if (pass == 0) DisableInput(reg, kAbsent);
        continue;
      }
      if ((input.stream != 0) != (pass == 1)) continue;
      const uint32_t at = pass == 0 ? stride : BindOtherStream(input.stream);
      const GlType& t = kTypes[input.type];
      EnableInput(reg);
      glVertexAttribPointer(reg, t.size, t.type, t.normalised, static_cast<GLsizei>(at),
                            reinterpret_cast<const void*>((pass == 0 ? base : 0) + static_cast<uintptr_t>(input.offset)));
    }
  }
}

// Points the attributes at their streams for either kind of vertex input. Stream 0's buffer must
// be bound to GL_ARRAY_BUFFER beforehand; binding the vertex array does not disturb that.
// Afterwards another stream's buffer may be bound there, so a caller that needs a certain one
// binds it again.
void HostDevice::SetVertexAttributes(const DrawInputs& inputs, uint32_t stride, uintptr_t base) {
  glBindVertexArray(vertexArray);
  if (inputs.shader) {
    SetShaderAttributes(*inputs.shader, stride, base);
    return;
  }
  const VertexLayout& layout = inputs.layout;
  struct Element {
    GLuint location;
    int32_t offset;
    GLint size;
    GLenum type;
    GLboolean normalised;
    // The value for an element that the vertices lack: white for diffuse and zero for specular, so
    // that neither changes the colour by its absence, and (0, 0, 0, 1) for texture coordinates.
    float fallback[4];
  };
  constexpr uint32_t kFixedElements = 4;
  Element elements[kFixedElements + VertexLayout::kTexCoordSets] = {
      {0, layout.position, static_cast<GLint>(layout.positionSize), GL_FLOAT, GL_FALSE, {0, 0, 0, 1}},
      {1, layout.normal, 3, GL_FLOAT, GL_FALSE, {0, 0, 0, 0}},
      {2, layout.diffuse, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, {1, 1, 1, 1}},
      {3, layout.specular, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, {0, 0, 0, 0}},
  };
  for (uint32_t set = 0; set < VertexLayout::kTexCoordSets; ++set)
    elements[kFixedElements + set] = {kFixedElements + set, layout.texCoord[set],
                                      static_cast<GLint>(layout.texCoordSize[set]), GL_FLOAT, GL_FALSE, {0, 0, 0, 1}};
  // Stream 0's elements first, while its buffer is bound; then the others.
  for (uint32_t pass = 0; pass < 2; ++pass) {
    for (const Element& e : elements) {
      if (e.offset < 0) {
        if (pass == 0) DisableInput(e.location, e.fallback);
        continue;
      }
      // The location is also the index into layout.stream, so the elements must keep their
      // numbering. The passes work as in SetShaderAttributes.
      const uint32_t stream = layout.stream[e.location];
      if ((stream != 0) != (pass == 1)) continue;
      const uint32_t at = pass == 0 ? stride : BindOtherStream(stream);
      EnableInput(e.location);
      glVertexAttribPointer(e.location, e.size, e.type, e.normalised, static_cast<GLsizei>(at),
                            reinterpret_cast<const void*>((pass == 0 ? base : 0) + static_cast<uintptr_t>(e.offset)));
    }
  }
}

// Draws straight from the bound streams. Wrong arguments are refused, but a device that is not
// operational, a missing layout or a context that cannot be made current gives D3D_OK with nothing
// drawn.
Result HostDevice::DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) {
  uint32_t vertices = 0;
  const Result checked = CheckDraw(type, primitiveCount, &vertices);
  if (checked != D3D_OK) return checked;
  // Comes before any OpenGL state is touched, since draws kept by DrawIndexedPrimitive may still
  // be waiting for the state they were made with.
  BeforeChange();
  HostVertexBuffer* const stream = streams[0];
  if (!stream || streamStrides[0] == 0) return D3DERR_INVALIDCALL;
  // Widened before adding, so startVertex + vertices cannot wrap. From vertex 4, six vertices of
  // 32 bytes end at byte 320.
  const uint64_t end = (static_cast<uint64_t>(startVertex) + vertices) * streamStrides[0];
  if (end > stream->Bytes().size()) {
    DebugPrint("DrawPrimitive: vertices %u + %u outside the stream\n", startVertex, vertices);
    return D3DERR_INVALIDCALL;
  }
  DrawInputs layout;
  if (cooperation != Cooperation::kOperational || !CurrentLayout(&layout) || !core->MakeCurrent()) return D3D_OK;
  // Stream 0 was measured above; this adds the other streams that the layout reads.
  if (!StreamsHold("DrawPrimitive", layout, static_cast<uint64_t>(startVertex) + vertices, false))
    return D3DERR_INVALIDCALL;
  if (!ApplyDrawState(layout)) return D3D_OK;
  stream->Bind(GL_ARRAY_BUFFER);
  SetVertexAttributes(layout, streamStrides[0], 0);
  glDrawArrays(PrimitiveMode(type), static_cast<GLint>(startVertex), static_cast<GLsizei>(vertices));
  ++driverDrawCalls;
  return D3D_OK;
}

// The caller's vertex range is left unnamed and unused: the indices themselves are searched for
// the largest vertex. Depending on Batchable, the draw is made at once or kept for DrawKept to
// join with its neighbours.
Result HostDevice::DrawIndexedPrimitive(PrimitiveType type, uint32_t, uint32_t, uint32_t startIndex,
                                        uint32_t primitiveCount) {
  uint32_t count = 0;
  const Result checked = CheckDraw(type, primitiveCount, &count);
  if (checked != D3D_OK) return checked;
  HostVertexBuffer* const stream = streams[0];
  const uint32_t streamStride = streamStrides[0];
  if (!stream || streamStride == 0 || !indices) return D3DERR_INVALIDCALL;
  IndexBufferDesc desc{};
  indices->GetDesc(&desc);
  const uint32_t indexSize = desc.Format == D3DFMT_INDEX16 ? 2 : 4;
  // Must come before LargestIndex, which reads this range of the index buffer without a check.
  if ((static_cast<uint64_t>(startIndex) + count) * indexSize > desc.Size) {
    DebugPrint("DrawIndexedPrimitive: indices %u + %u outside the index buffer\n", startIndex, count);
    return D3DERR_INVALIDCALL;
  }
  // Every vertex an index names must lie inside the stream.
  const uint64_t largest = static_cast<uint64_t>(LargestIndex(indices->Bytes().data(), desc.Format, startIndex, count)) +
                           baseVertexIndex;
  // A largest index of 23 with a base of 100 names vertex 123, so a stride of 32 needs 124 * 32 =
  // 3968 bytes.
  if ((largest + 1) * streamStride > stream->Bytes().size()) {
    DebugPrint("DrawIndexedPrimitive: vertex %llu outside the stream\n", static_cast<unsigned long long>(largest));
    return D3DERR_INVALIDCALL;
  }
  DrawInputs layout;
  if (cooperation != Cooperation::kOperational || !CurrentLayout(&layout)) return D3D_OK;
  if (!StreamsHold("DrawIndexedPrimitive", layout, largest + 1, false)) return D3DERR_INVALIDCALL;
  // A kept draw needs no context until the kept draws are drawn.
  if (batching && Batchable(layout)) {
    // DrawKept draws the whole batch in one primitive mode from one set of vertex and index bytes,
    // so another type or changed bytes end the batch before this draw joins.
    if (!keptDraws.empty() &&
        (type != keptType || keptVertices.Changed(stream->Bytes()) || keptIndices.Changed(indices->Bytes())))
      DrawKept();
    if (keptDraws.empty()) {
      // The first draw fixes what the batch shares. Later ones add only their index range, base
      // and matrix.
      keptType = type;
      keptInputs = layout;
      keptVertices.buffer = stream;
      keptIndices.buffer = indices;
    }
    const auto world = worlds.find(D3DTS_WORLD);
    // keptDraws and keptMatrices grow together: entry i of one belongs to entry i of the other.
    // Multiplying the matrices now lets the transforms differ between draws of a batch.
    keptDraws.push_back({startIndex, count, baseVertexIndex});
    keptMatrices.push_back(WorldViewProjection(world == worlds.end() ? Identity() : world->second, view, projection));
    return D3D_OK;
  }
  BeforeChange();
  if (!core->MakeCurrent() || !ApplyDrawState(layout)) return D3D_OK;
  glBindVertexArray(vertexArray);
  stream->Bind(GL_ARRAY_BUFFER);
  SetVertexAttributes(layout, streamStride, 0);
  // The index buffer binding is part of the vertex array object, so this comes after vertexArray
  // has been bound.
  indices->Bind(GL_ELEMENT_ARRAY_BUFFER);
  glDrawElementsBaseVertex(PrimitiveMode(type), static_cast<GLsizei>(count),
                           indexSize == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                           reinterpret_cast<const void*>(static_cast<uintptr_t>(startIndex) * indexSize),
                           static_cast<GLint>(baseVertexIndex));
  ++driverDrawCalls;
  return D3D_OK;
}

// Draws vertices from the caller's memory by way of the streamingVertices buffer. Once the
// arguments and the other streams have passed, stream 0 and the indices end up unset, whether or
// not anything was drawn.
Result HostDevice::DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertices,
                                   uint32_t stride) {
  uint32_t count = 0;
  const Result checked = CheckDraw(type, primitiveCount, &count);
  if (checked != D3D_OK) return checked;
  if (!vertices || stride == 0) return D3DERR_INVALIDCALL;
  BeforeChange();
  DrawInputs layout;
  if (cooperation != Cooperation::kOperational || !CurrentLayout(&layout) || !core->MakeCurrent()) {
    UnsetUserMemoryBindings();
    return D3D_OK;
  }
  // Stream 0 is the caller's memory and is left out, but a shader or layout may read other streams
  // too, and these must hold count vertices.
  if (!StreamsHold("DrawPrimitiveUP", layout, count, true)) return D3DERR_INVALIDCALL;
  if (ApplyDrawState(layout)) {
    glBindVertexArray(vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, streamingVertices);
    // glBufferData copies the memory before it returns, so the caller may reuse it at once.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count) * stride, vertices, GL_STREAM_DRAW);
    SetVertexAttributes(layout, stride, 0);
    glDrawArrays(PrimitiveMode(type), 0, static_cast<GLsizei>(count));
    ++driverDrawCalls;
  }
  UnsetUserMemoryBindings();
  return D3D_OK;
}

// As DrawPrimitiveUP, with the indices from the caller's memory as well. Indices count from the
// start of the vertex memory, not from minIndex.
Result HostDevice::DrawIndexedPrimitiveUP(PrimitiveType type, uint32_t minIndex, uint32_t numVertices,
                                          uint32_t primitiveCount, const void* indexData, Format indexFormat,
                                          const void* vertices, uint32_t stride) {
  uint32_t count = 0;
  const Result checked = CheckDraw(type, primitiveCount, &count);
  if (checked != D3D_OK) return checked;
  if (!indexData || !vertices || stride == 0 || numVertices == 0 ||
      (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32))
    return D3DERR_INVALIDCALL;
  const uint32_t indexSize = indexFormat == D3DFMT_INDEX16 ? 2 : 4;
  const auto* data = static_cast<const uint8_t*>(indexData);
  // With minIndex 4 and numVertices 8 the memory holds vertices 0 to 11, so 11 is the largest
  // index accepted. Indices below minIndex pass, as those vertices are uploaded too.
  if (static_cast<uint64_t>(LargestIndex(data, indexFormat, 0, count)) >= static_cast<uint64_t>(minIndex) + numVertices)
    return D3DERR_INVALIDCALL;
  BeforeChange();
  DrawInputs layout;
  if (cooperation != Cooperation::kOperational || !CurrentLayout(&layout) || !core->MakeCurrent()) {
    UnsetUserMemoryBindings();
    return D3D_OK;
  }
  if (!StreamsHold("DrawIndexedPrimitiveUP", layout, static_cast<uint64_t>(minIndex) + numVertices, true))
    return D3DERR_INVALIDCALL;
  if (ApplyDrawState(layout)) {
    glBindVertexArray(vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, streamingVertices);
    // Uploads from vertex 0, including those before minIndex, so that the indices can be used
    // unchanged.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(minIndex + numVertices) * stride, vertices,
                 GL_STREAM_DRAW);
    SetVertexAttributes(layout, stride, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, streamingIndices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(count) * indexSize, data, GL_STREAM_DRAW);
    glDrawElements(PrimitiveMode(type), static_cast<GLsizei>(count),
                   indexSize == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT, nullptr);
    ++driverDrawCalls;
  }
  UnsetUserMemoryBindings();
  return D3D_OK;
}

Result HostDevice::SetStreamSource(uint32_t streamNumber, VertexBuffer* buffer, uint32_t stride) {
  // The number of streams comes from the profile, held between 1 and kMaxStreams so that an
  // installed profile cannot lead past the arrays. A null buffer may come with a stride of 0 and
  // empties the stream.
  if (streamNumber >= std::clamp(profile.caps.MaxStreams, 1u, kMaxStreams) || stride > profile.caps.MaxStreamStride ||
      (buffer && stride == 0))
    return D3DERR_INVALIDCALL;
  // Tells BeforeChange whether anything differs; setting the same buffer and stride again does not
  // count as a change.
  BeforeChange(buffer != streams[streamNumber] || stride != streamStrides[streamNumber]);
  // The new reference is taken before the old one is dropped. In the other order, setting a buffer
  // again that only the device still holds would destroy it.
  if (buffer) buffer->AddRef();
  if (streams[streamNumber]) streams[streamNumber]->Release();
  streams[streamNumber] = static_cast<HostVertexBuffer*>(buffer);
  streamStrides[streamNumber] = stride;
  return D3D_OK;
}

Result HostDevice::SetIndices(IndexBuffer* buffer, uint32_t base) {
  // The index base is each kept draw's own.
  BeforeChange(buffer != indices);
  // Takes the new reference first, as in SetStreamSource.
  if (buffer) buffer->AddRef();
  if (indices) indices->Release();
  indices = static_cast<HostIndexBuffer*>(buffer);
  baseVertexIndex = base;
  return D3D_OK;
}

// Does nothing when the core has no device; BeforeBufferWrite below follows the same rule.
void DeviceCore::DrawKeptDraws() const {
  if (device) static_cast<HostDevice*>(device)->DrawKept();
}

void DeviceCore::BeforeBufferWrite(const void* buffer, const std::vector<uint8_t>& bytes) const {
  if (device) static_cast<HostDevice*>(device)->BeforeBufferWrite(buffer, bytes);
}

// Saves the bytes that waiting draws still need, and must run before the buffer's contents change.
// A batch copies each of its two buffers at most once: after the first write the copy already
// holds the old bytes, and later writes do not concern it.
void HostDevice::BeforeBufferWrite(const void* buffer, const std::vector<uint8_t>& bytes) {
  if (keptDraws.empty()) return;
  for (KeptSource* source : {&keptVertices, &keptIndices}) {
    if (source->buffer != buffer || source->copied) continue;
    source->bytes = bytes;
    source->copied = true;
  }
}

bool HostDevice::Batchable(const DrawInputs& inputs) const {
  // The instanced program has the world-view-projection matrix alone: lit
  // and vertex-fogged draws need the world matrix too.
  const uint32_t* rs = renderStates;
  return !inputs.shader && !pixelShader && !inputs.layout.pretransformed && !rs[D3DRS_LIGHTING] &&
         !rs[D3DRS_FOGENABLE] && streams[0] && indices;
}

// Draws the kept draws in their order, joining equal neighbours into instanced calls, and empties
// the batch. The streams, indices and render states must still be those the draws were kept with,
// as only the inputs, type, matrices and overwritten bytes were saved.
void HostDevice::DrawKept() {
  if (keptDraws.empty()) return;
  if (cooperation == Cooperation::kOperational && core->MakeCurrent() && ApplyDrawState(keptInputs, true)) {
    glBindVertexArray(vertexArray);
    // The bytes the draws were kept with: the buffers', or the copies made
    // before the buffers were written again.
    if (keptVertices.copied) {
      glBindBuffer(GL_ARRAY_BUFFER, streamingVertices);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(keptVertices.bytes.size()), keptVertices.bytes.data(),
                   GL_STREAM_DRAW);
    } else {
      streams[0]->Bind(GL_ARRAY_BUFFER);
    }
    SetVertexAttributes(keptInputs, streamStrides[0], 0);
    if (keptIndices.copied) {
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, streamingIndices);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(keptIndices.bytes.size()),
                   keptIndices.bytes.data(), GL_STREAM_DRAW);
    } else {
      indices->Bind(GL_ELEMENT_ARRAY_BUFFER);
    }
    // The buffer is made at the first batch that is drawn and used again by later ones.
    if (!instanceMatrices) glGenBuffers(1, &instanceMatrices);
    glBindBuffer(GL_ARRAY_BUFFER, instanceMatrices);
    // The buffer keeps its storage while it is large enough: the driver
    // then writes the matrices in place.
    const size_t matrixBytes = keptMatrices.size() * sizeof(Matrix);
    if (matrixBytes > instanceMatrixCapacity) {
      instanceMatrixCapacity = matrixBytes;
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(matrixBytes), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(matrixBytes), keptMatrices.data());
    for (uint32_t column = 0; column < 4; ++column) {
      // A matrix input takes four locations, one for each four floats. The divisor of 1 moves it
      // on once per instance instead of once per vertex.
      EnableInput(kInstanceMatrixLocation + column);
      glVertexAttribDivisor(kInstanceMatrixLocation + column, 1);
    }
    IndexBufferDesc desc{};
    indices->GetDesc(&desc);
    const uint32_t indexSize = desc.Format == D3DFMT_INDEX16 ? 2 : 4;
    // A run is a stretch of neighbours with the same index range and base. Only neighbours are
    // joined, so the drawing order stays: A A A B A becomes three calls with 3, 1 and 1 instances.
    for (size_t run = 0; run < keptDraws.size();) {
      const KeptDraw& first = keptDraws[run];
      size_t end = run + 1;
      while (end < keptDraws.size() && keptDraws[end].startIndex == first.startIndex &&
             keptDraws[end].indexCount == first.indexCount && keptDraws[end].baseVertex == first.baseVertex)
        ++end;
      // The pointers are moved to the run's first matrix, since the draw call itself has no
      // argument for a first instance. With matrices of 64 bytes, run 3 and column 2 start at 3 *
      // 64 + 2 * 16 = 224. This relies on instanceMatrices still being bound to GL_ARRAY_BUFFER.
      for (uint32_t column = 0; column < 4; ++column)
        glVertexAttribPointer(kInstanceMatrixLocation + column, 4, GL_FLOAT, GL_FALSE, sizeof(Matrix),
                              reinterpret_cast<const void*>(run * sizeof(Matrix) + column * 4 * sizeof(float)));
      glDrawElementsInstancedBaseVertex(
          PrimitiveMode(keptType), static_cast<GLsizei>(first.indexCount),
          indexSize == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
          reinterpret_cast<const void*>(static_cast<uintptr_t>(first.startIndex) * indexSize),
          static_cast<GLsizei>(end - run), static_cast<GLint>(first.baseVertex));
      ++driverDrawCalls;
      run = end;
    }
    // The matrix inputs go back to plain vertex inputs, off.
    for (uint32_t column = 0; column < 4; ++column) {
      // The divisor must return to 0, or a later draw that uses this location would read it per
      // instance. The array is turned off directly, so the bit in enabledInputs is cleared by hand
      // to keep EnableInput's record true.
      const uint32_t location = kInstanceMatrixLocation + column;
      glVertexAttribDivisor(location, 0);
      glDisableVertexAttribArray(location);
      enabledInputs &= ~(1u << location);
    }
  }
  // Also reached when nothing could be drawn, as on a lost device: those draws are dropped, not
  // tried again. Clearing the copied flags makes the next batch read the buffers themselves.
  keptDraws.clear();
  keptMatrices.clear();
  keptVertices.copied = keptIndices.copied = false;
}

}  // namespace D3D8

