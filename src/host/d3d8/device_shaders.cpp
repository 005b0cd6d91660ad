// The device's shaders: vertex and pixel shaders made from their tokens,
// translated and compiled, chosen by handle, and their constant registers.

#include <cstring>

#include "host/d3d8/host_device_class.h"
#include "host/d3d8/shader_tokens.h"
#include "host/d3d8/shader_translator.h"

namespace D3D8 {
namespace {

// The words of a token array up to and including its end token; 0 when
// there is none within the limit or the first token is not a version of the kind.
uint32_t ShaderTokenCount(const uint32_t* function, uint32_t versionKind) {
  if ((function[0] & 0xFFFF0000u) != versionKind) return 0;
  const uint32_t length = ShaderTokenLength(function, kMaxShaderTokens);
  if (length == 0) DebugPrint("ShaderTokenCount: no end token within %u words\n", kMaxShaderTokens);
  return length;
}

// Copies count four-float registers from reg on into a table of size registers.
template <uint32_t size>
Result StoreConstants(float (&table)[size][4], uint32_t reg, const void* data, uint32_t count) {
  if (!data || reg >= size || count > size - reg) return D3DERR_INVALIDCALL;
  std::memcpy(table[reg], data, 16 * static_cast<size_t>(count));
  return D3D_OK;
}

// Forgets a shader handle; the current one becomes none when it was this.
template <class Table>
Result DeleteShader(Table& table, uint32_t handle, uint32_t* current) {
  if (!table.erase(handle)) return D3DERR_INVALIDCALL;
  if (*current == handle) *current = 0;
  return D3D_OK;
}

}  // namespace

// Translates a shader's tokens and compiles the result under the handle it
// will get; false (with a debug line naming the caller) when either fails.
bool HostDevice::MakeShader(const char* caller, std::span<const uint32_t> tokens, uint32_t handle) {
  ShaderLimits limits;
  limits.vertexConstants = kVertexShaderConstants;
  limits.pixelValueRange = profile.caps.MaxPixelShaderValue;
  ShaderTranslation translation;
  std::string error;
  if (!TranslateShader(tokens, limits, &translation, &error)) {
    DebugPrint("%s: %s\n", caller, error.c_str());
    return false;
  }
  if (!core->MakeCurrent() || !shaderPrograms.Add(handle, translation)) {
    DebugPrint("%s: the translated shader does not compile\n", caller);
    return false;
  }
  return true;
}

Result HostDevice::CreateVertexShader(const uint32_t* declaration, const uint32_t* function, uint32_t* handle,
                                      uint32_t usage) {
  if (!declaration || !handle || (usage & ~D3DUSAGE_SOFTWAREPROCESSING)) return D3DERR_INVALIDCALL;
  VertexShaderRecord record;
  uint32_t tokens = 0;
  if (function) {
    const uint32_t length = ShaderTokenCount(function, kVertexShaderVersionKind);
    if (!ShaderInputsFromDeclaration(declaration, kMaxShaderTokens, &record.inputs, &tokens) || length == 0 ||
        !MakeShader("CreateVertexShader", {function, length}, nextVertexShader))
      return D3DERR_INVALIDCALL;
    record.translated = true;
  } else if (!LayoutFromDeclaration(declaration, kMaxShaderTokens, &record.layout, &tokens)) {
    return D3DERR_INVALIDCALL;
  }
  record.declaration.assign(declaration, declaration + tokens);
  *handle = nextVertexShader;
  nextVertexShader += 2;
  vertexShaders.emplace(*handle, std::move(record));
  return D3D_OK;
}

Result HostDevice::SetVertexShader(uint32_t handle) {
  if (handle >= kFirstShaderHandle ? !vertexShaders.count(handle)
                                   : (handle & D3DFVF_POSITION_MASK) == 0 || handle > 0xFFFF)
    return D3DERR_INVALIDCALL;
  BeforeChange(handle != vertexShader);
  vertexShader = handle;
  // The declaration's constants are loaded as the shader is set.
  if (handle >= kFirstShaderHandle) {
    for (const auto& [reg, values] : vertexShaders.at(handle).inputs.constants)
      if (reg < kVertexShaderConstants) std::copy(values.begin(), values.end(), vertexConstants[reg]);
  }
  return D3D_OK;
}

Result HostDevice::DeleteVertexShader(uint32_t handle) {
  BeforeChange();
  const Result result = DeleteShader(vertexShaders, handle, &vertexShader);
  if (result == D3D_OK && core->MakeCurrent()) {
    shaderPrograms.Remove(handle, false);
    program.ForgetVertexShader(handle);
  }
  return result;
}

Result HostDevice::SetVertexShaderConstant(uint32_t reg, const void* data, uint32_t count) {
  BeforeChange();
  return StoreConstants(vertexConstants, reg, data, count);
}

Result HostDevice::CreatePixelShader(const uint32_t* function, uint32_t* handle) {
  if (!function || !handle) return D3DERR_INVALIDCALL;
  const uint32_t length = ShaderTokenCount(function, kPixelShaderVersionKind);
  if (length == 0 || !MakeShader("CreatePixelShader", {function, length}, nextPixelShader))
    return D3DERR_INVALIDCALL;
  *handle = nextPixelShader;
  nextPixelShader += 2;
  pixelShaders.insert(*handle);
  return D3D_OK;
}

Result HostDevice::SetPixelShader(uint32_t handle) {
  if (handle != 0 && !pixelShaders.count(handle)) return D3DERR_INVALIDCALL;
  BeforeChange(handle != pixelShader);
  pixelShader = handle;
  return D3D_OK;
}

Result HostDevice::DeletePixelShader(uint32_t handle) {
  BeforeChange();
  const Result result = DeleteShader(pixelShaders, handle, &pixelShader);
  if (result == D3D_OK && core->MakeCurrent()) shaderPrograms.Remove(handle, true);
  return result;
}

Result HostDevice::SetPixelShaderConstant(uint32_t reg, const void* data, uint32_t count) {
  BeforeChange();
  return StoreConstants(pixelConstants, reg, data, count);
}

}  // namespace D3D8
