// The device's recorded state: render and texture-stage states with their
// defaults, transforms, the viewport, lights, bound textures and palettes.

#include <algorithm>

#include "host/d3d8/host_device_class.h"

namespace D3D8 {

// Runs at the end of MakeSurfaces, which stores the new presentation parameters first, because the
// depth default and the viewport size are read from them here. States, transforms, lights,
// material and shader handles are overwritten; the bound textures are left as they are.
void HostDevice::DefaultStates() {
  // States not named below stay 0, which leaves alpha blending, fog and the stencil test switched
  // off. On a second run this also clears what earlier calls had set.
  std::fill(std::begin(renderStates), std::end(renderStates), 0);
  uint32_t* rs = renderStates;
  rs[D3DRS_ZENABLE] = present.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
  rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
  rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
  rs[D3DRS_ZWRITEENABLE] = 1;
  rs[D3DRS_LASTPIXEL] = 1;
  rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
  rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
  rs[D3DRS_CULLMODE] = D3DCULL_CCW;
  rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
  rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
  // Render states are held as 32-bit integers, so a float state keeps its bit pattern instead of a
  // converted number: 1.0f is stored as 0x3F800000, not as 1.
  rs[D3DRS_FOGEND] = FloatBits(1.0f);
  rs[D3DRS_FOGDENSITY] = FloatBits(1.0f);
  rs[D3DRS_STENCILFAIL] = D3DSTENCILOP_KEEP;
  rs[D3DRS_STENCILZFAIL] = D3DSTENCILOP_KEEP;
  rs[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
  rs[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
  rs[D3DRS_STENCILMASK] = 0xFFFFFFFFu;
  rs[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFFu;
  rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFFu;
  rs[D3DRS_CLIPPING] = 1;
  rs[D3DRS_LIGHTING] = 1;
  rs[D3DRS_COLORVERTEX] = 1;
  rs[D3DRS_LOCALVIEWER] = 1;
  rs[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
  rs[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
  rs[D3DRS_SOFTWAREVERTEXPROCESSING] = (creation.BehaviorFlags & D3DCREATE_SOFTWARE_VERTEXPROCESSING) ? 1 : 0;
  rs[D3DRS_POINTSIZE] = FloatBits(1.0f);
  rs[D3DRS_MULTISAMPLEANTIALIAS] = 1;
  rs[D3DRS_MULTISAMPLEMASK] = 0xFFFFFFFFu;
  rs[D3DRS_COLORWRITEENABLE] = 0xF;
  rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
  for (uint32_t s = 0; s < kMaxTextureStages; ++s) {
    uint32_t* ts = stageStates[s];
    std::fill(ts, ts + kTextureStageStateCount, 0);
    // Stage 0 starts by multiplying the texture with the incoming colour and taking alpha from the
    // texture, its first argument. The later stages are disabled until their operations are set.
    ts[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    ts[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    ts[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    ts[D3DTSS_COLORARG2] = D3DTA_CURRENT;
    ts[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    ts[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    // Each stage starts with the coordinate set of its own number, so stage 2 reads set 2.
    ts[D3DTSS_TEXCOORDINDEX] = s;
    ts[D3DTSS_ADDRESSU] = D3DTADDRESS_WRAP;
    ts[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
    ts[D3DTSS_ADDRESSW] = D3DTADDRESS_WRAP;
    ts[D3DTSS_MAGFILTER] = D3DTEXF_POINT;
    ts[D3DTSS_MINFILTER] = D3DTEXF_POINT;
    ts[D3DTSS_MAXANISOTROPY] = 1;
    ts[D3DTSS_COLORARG0] = D3DTA_CURRENT;
    ts[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
    ts[D3DTSS_RESULTARG] = D3DTA_CURRENT;
    textureTransforms[s] = Identity();
  }
  view = Identity();
  projection = Identity();
  // An empty map is a valid default, since GetTransform answers the identity for a world matrix
  // without an entry.
  worlds.clear();
  lights.clear();
  material = Material{};
  viewport = {0, 0, present.BackBufferWidth, present.BackBufferHeight, 0.0f, 1.0f};
  vertexShader = 0;
  pixelShader = 0;
  inScene = false;
}

Result HostDevice::SetTransform(TransformStateType state, const Matrix* matrix) {
  if (!matrix) return D3DERR_INVALIDCALL;
  // Kept draws carry their own world matrix; any other matrix they share.
  if (state != D3DTS_WORLD) {
    // The stored matrix is read through GetTransform so that BeforeChange hears of a change only
    // when the bytes differ. A state that GetTransform refuses counts as a change as well, and
    // then ends in the D3DERR_INVALIDCALL below.
    Matrix current{};
    BeforeChange(GetTransform(state, &current) != D3D_OK || std::memcmp(&current, matrix, sizeof current) != 0);
  }
  // Texture matrices are indexed by their distance from D3DTS_TEXTURE0, while world matrices are
  // keyed by the state value itself. Both upper bounds are exclusive.
  if (state == D3DTS_VIEW)
    view = *matrix;
  else if (state == D3DTS_PROJECTION)
    projection = *matrix;
  else if (state >= D3DTS_TEXTURE0 && state < D3DTS_TEXTURE0 + kMaxTextureStages)
    textureTransforms[state - D3DTS_TEXTURE0] = *matrix;
  else if (state >= D3DTS_WORLD && state < D3DTS_WORLDMATRIX(256))
    worlds[state] = *matrix;
  else
    return D3DERR_INVALIDCALL;
  return D3D_OK;
}

Result HostDevice::GetTransform(TransformStateType state, Matrix* matrix) {
  if (!matrix) return D3DERR_INVALIDCALL;
  if (state == D3DTS_VIEW) {
    *matrix = view;
  } else if (state == D3DTS_PROJECTION) {
    *matrix = projection;
  } else if (state >= D3DTS_TEXTURE0 && state < D3DTS_TEXTURE0 + kMaxTextureStages) {
    *matrix = textureTransforms[state - D3DTS_TEXTURE0];
  } else if (state >= D3DTS_WORLD && state < D3DTS_WORLDMATRIX(256)) {
    // Looked up with find, so that asking for a world matrix never set adds no entry.
    const auto found = worlds.find(state);
    *matrix = found == worlds.end() ? Identity() : found->second;
  } else {
    return D3DERR_INVALIDCALL;
  }
  return D3D_OK;
}

Result HostDevice::SetViewport(const Viewport* value) {
  if (!value) return D3DERR_INVALIDCALL;
  const SurfaceDesc& target = renderTarget->Desc();
  // Unsigned sums wrap, hence the second pair of tests: X 0xFFFFFFFF with Width 2 gives 1, which
  // passes the size test, and only the comparison with X refuses it. The depth range is a negated
  // condition so that a NaN, which fails every ordered comparison, is refused too.
  if (value->Width == 0 || value->Height == 0 || value->X + value->Width > target.Width ||
      value->Y + value->Height > target.Height || value->X + value->Width < value->X ||
      value->Y + value->Height < value->Y || !(value->MinZ >= 0.0f && value->MinZ <= value->MaxZ && value->MaxZ <= 1.0f))
    return D3DERR_INVALIDCALL;
  BeforeChange(std::memcmp(&viewport, value, sizeof viewport) != 0);
  viewport = *value;
  return D3D_OK;
}

Result HostDevice::SetLight(uint32_t index, const Light* light) {
  if (!light || light->Type < D3DLIGHT_POINT || light->Type > D3DLIGHT_DIRECTIONAL) return D3DERR_INVALIDCALL;
  BeforeChange();
  // Indexing makes the slot when the index is new. In an existing slot only the light is replaced,
  // so its enabled flag survives.
  lights[index].light = *light;
  return D3D_OK;
}

Result HostDevice::GetLight(uint32_t index, Light* light) {
  const auto found = lights.find(index);
  if (!light || found == lights.end()) return D3DERR_INVALIDCALL;
  *light = found->second.light;
  return D3D_OK;
}

Result HostDevice::LightEnable(uint32_t index, int32_t enable) {
  BeforeChange();
  auto found = lights.find(index);
  if (found == lights.end()) {
    // Enabling a light never set makes the default one: white, along +z.
    Light light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
    light.Direction = {0.0f, 0.0f, 1.0f};
    // Disabling a light never set makes a slot as well, so GetLight and GetLightEnable succeed for
    // that index afterwards.
    found = lights.emplace(index, LightSlot{light, false}).first;
  }
  // Any nonzero value enables: after a call with 2, GetLightEnable answers 1.
  found->second.enabled = enable != 0;
  return D3D_OK;
}

Result HostDevice::GetLightEnable(uint32_t index, int32_t* enable) {
  const auto found = lights.find(index);
  if (!enable || found == lights.end()) return D3DERR_INVALIDCALL;
  *enable = found->second.enabled ? 1 : 0;
  return D3D_OK;
}

Result HostDevice::SetRenderState(RenderStateType state, uint32_t value) {
  if (state >= kRenderStateCount) return D3DERR_INVALIDCALL;
  // Must come before the write, while the old value is still stored. Setting the same value again
  // is reported as no change.
  BeforeChange(renderStates[state] != value);
  renderStates[state] = value;
  return D3D_OK;
}

Result HostDevice::GetRenderState(RenderStateType state, uint32_t* value) {
  if (!value || state >= kRenderStateCount) return D3DERR_INVALIDCALL;
  *value = renderStates[state];
  return D3D_OK;
}

Result HostDevice::SetTexture(uint32_t stage, BaseTexture* texture) {
  if (stage >= kMaxTextureStages) return D3DERR_INVALIDCALL;
  BeforeChange(textures[stage] != texture);
  // The new reference is taken before the old one is dropped. If the same texture is set again and
  // the device holds its last reference, the opposite order would free it and then keep a dangling
  // pointer.
  if (texture) texture->AddRef();
  if (textures[stage]) textures[stage]->Release();
  textures[stage] = texture;
  return D3D_OK;
}

Result HostDevice::GetTexture(uint32_t stage, BaseTexture** texture) {
  if (!texture || stage >= kMaxTextureStages) return D3DERR_INVALIDCALL;
  *texture = textures[stage];
  // The caller gets a reference of its own and has to release it. An empty stage gives null with
  // D3D_OK.
  if (*texture) (*texture)->AddRef();
  return D3D_OK;
}

Result HostDevice::SetTextureStageState(uint32_t stage, TextureStageStateType type, uint32_t value) {
  // Type 0 is refused because the stage states are numbered from 1.
  if (stage >= kMaxTextureStages || type == 0 || type >= kTextureStageStateCount) return D3DERR_INVALIDCALL;
  BeforeChange(stageStates[stage][type] != value);
  stageStates[stage][type] = value;
  return D3D_OK;
}

Result HostDevice::GetTextureStageState(uint32_t stage, TextureStageStateType type, uint32_t* value) {
  if (!value || stage >= kMaxTextureStages || type == 0 || type >= kTextureStageStateCount)
    return D3DERR_INVALIDCALL;
  *value = stageStates[stage][type];
  return D3D_OK;
}

Result HostDevice::SetPaletteEntries(uint32_t number, const PaletteEntry* entries) {
  if (!entries) return D3DERR_INVALIDCALL;
  BeforeChange();
  // Reads exactly kPaletteEntries entries from the caller, and makes the palette if the number is
  // new.
  std::copy(entries, entries + kPaletteEntries, core->palettes[number].begin());
  // Counts only changes to the current palette. Writing palette 5 while 2 is current leaves the
  // counter alone; selecting 5 later moves it in SetCurrentTexturePalette.
  if (number == core->currentPalette) ++core->paletteChanges;
  return D3D_OK;
}

Result HostDevice::GetPaletteEntries(uint32_t number, PaletteEntry* entries) {
  const auto found = core->palettes.find(number);
  if (!entries || found == core->palettes.end()) return D3DERR_INVALIDCALL;
  // Writes a whole palette, so the caller's array needs room for kPaletteEntries entries.
  std::copy(found->second.begin(), found->second.end(), entries);
  return D3D_OK;
}

Result HostDevice::SetCurrentTexturePalette(uint32_t number) {
  // A palette has to be filled before it can be selected; a refused number leaves the current one
  // in place.
  if (!core->palettes.count(number)) return D3DERR_INVALIDCALL;
  BeforeChange(number != core->currentPalette);
  // Has to compare before the assignment below, after which the two numbers are equal.
  if (number != core->currentPalette) ++core->paletteChanges;
  core->currentPalette = number;
  return D3D_OK;
}

}  // namespace D3D8
