/*
 * Gives the device and its callers one set of numbers and memory layouts, and holds no state of
 * its own. A call's outcome travels as a signed Result, whose sign Succeeded and Failed test. The
 * other codes are aliases of uint32_t, so the compiler accepts a Pool where a Format is wanted.
 * Some numbers are enumerated and must be compared for equality, while others are bits to be
 * combined with OR; several capability bits are 1 shifted left by an enumerated value less one.
 * The records are plain aggregates without default initialisers, so a local one holds
 * indeterminate values until it is zeroed or filled.
 */
#pragma once
// The numbers and records of the Direct3D-8-shaped device: result codes,
// format codes, usages and pools, render, texture-stage and transform state
// numbers, vertex format bits, capability bits and the plain records passed
// through the device's calls. The numbers are the ones the graphics library
// stores and compares (format codes in its capability record, render states
// it writes by number), so they keep the values of that interface.

#include <cstdint>

namespace host {
// A declaration is enough here because the records below hold only pointers to a Window; the
// header needs neither its size nor its members.
struct Window;
}

namespace D3D8 {

using Result = int32_t;
using Format = uint32_t;
using Color = uint32_t;  // 0xAARRGGBB

// Tests the sign alone, so a positive code counts as success just as D3D_OK does. Comparing with
// D3D_OK instead would reject such codes.
inline bool Succeeded(Result result) { return result >= 0; }
inline bool Failed(Result result) { return result < 0; }

// Result codes.
constexpr Result D3D_OK = 0;
// The literal is above INT32_MAX; the cast keeps its bit pattern and so makes it negative
// (0x80004005 becomes -2147467259), which is what Failed looks for.
constexpr Result E_FAIL = static_cast<Result>(0x80004005u);
constexpr Result E_OUTOFMEMORY = static_cast<Result>(0x8007000Eu);
// The 0x8876 codes share their upper half and carry their own number in the lower 16 bits: 0x017C
// is 380 and 0x086C is 2156.
constexpr Result D3DERR_OUTOFVIDEOMEMORY = static_cast<Result>(0x8876017Cu);
// Negative like the other error codes, so Failed reports it too; a caller that wants to try again
// has to compare for this code before the general test.
constexpr Result D3DERR_WASSTILLDRAWING = static_cast<Result>(0x8876021Cu);
constexpr Result D3DERR_DRIVERINTERNALERROR = static_cast<Result>(0x88760827u);
constexpr Result D3DERR_NOTFOUND = static_cast<Result>(0x88760866u);
constexpr Result D3DERR_MOREDATA = static_cast<Result>(0x88760867u);
// Lost and not-reset are separate codes because the answer differs: a lost device cannot be reset
// yet, while D3DERR_DEVICENOTRESET says that a reset may now be tried.
constexpr Result D3DERR_DEVICELOST = static_cast<Result>(0x88760868u);
constexpr Result D3DERR_DEVICENOTRESET = static_cast<Result>(0x88760869u);
constexpr Result D3DERR_NOTAVAILABLE = static_cast<Result>(0x8876086Au);
constexpr Result D3DERR_INVALIDDEVICE = static_cast<Result>(0x8876086Bu);
constexpr Result D3DERR_INVALIDCALL = static_cast<Result>(0x8876086Cu);

// Format codes.
constexpr Format D3DFMT_UNKNOWN = 0;
constexpr Format D3DFMT_R8G8B8 = 20;
// The name lists the channels from the highest bits down, matching Color. In little-endian memory
// the bytes therefore run blue, green, red, alpha.
constexpr Format D3DFMT_A8R8G8B8 = 21;
// Same layout as D3DFMT_A8R8G8B8, but the top byte carries no alpha, so whatever is stored there
// must not be read as opacity.
constexpr Format D3DFMT_X8R8G8B8 = 22;
constexpr Format D3DFMT_R5G6B5 = 23;
constexpr Format D3DFMT_X1R5G5B5 = 24;
constexpr Format D3DFMT_A1R5G5B5 = 25;
constexpr Format D3DFMT_A4R4G4B4 = 26;
constexpr Format D3DFMT_R3G3B2 = 27;
constexpr Format D3DFMT_A8 = 28;
constexpr Format D3DFMT_A8R3G3B2 = 29;
constexpr Format D3DFMT_X4R4G4B4 = 30;
constexpr Format D3DFMT_A8P8 = 40;
// The pixels are indices into a palette of PaletteEntry records, so they have no colour until a
// palette is applied.
constexpr Format D3DFMT_P8 = 41;
constexpr Format D3DFMT_L8 = 50;
constexpr Format D3DFMT_A8L8 = 51;
constexpr Format D3DFMT_A4L4 = 52;
// The U, V, W and Q channels are signed offsets for bump mapping, unlike the unsigned colour
// channels above; L is an unsigned luminance.
constexpr Format D3DFMT_V8U8 = 60;
constexpr Format D3DFMT_L6V5U5 = 61;
constexpr Format D3DFMT_X8L8V8U8 = 62;
constexpr Format D3DFMT_Q8W8V8U8 = 63;
constexpr Format D3DFMT_V16U16 = 64;
constexpr Format D3DFMT_W11V11U10 = 65;
// Packs the first character into the lowest byte, so the code reads in order in little-endian
// memory: 'D', 'X', 'T', '1' gives 0x31545844. The inner cast to uint8_t stops a negative char
// from spreading its sign over the higher bytes, and the cast to uint32_t keeps the shift by 24
// out of the sign bit of int.
constexpr Format FourCC(char a, char b, char c, char d) {
  return static_cast<uint32_t>(static_cast<uint8_t>(a)) | static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}
constexpr Format D3DFMT_UYVY = FourCC('U', 'Y', 'V', 'Y');
constexpr Format D3DFMT_YUY2 = FourCC('Y', 'U', 'Y', '2');
constexpr Format D3DFMT_DXT1 = FourCC('D', 'X', 'T', '1');
// DXT2 and DXT4 use the block layouts of DXT3 and DXT5; they differ in that their colours are
// already multiplied by alpha.
constexpr Format D3DFMT_DXT2 = FourCC('D', 'X', 'T', '2');
constexpr Format D3DFMT_DXT3 = FourCC('D', 'X', 'T', '3');
constexpr Format D3DFMT_DXT4 = FourCC('D', 'X', 'T', '4');
constexpr Format D3DFMT_DXT5 = FourCC('D', 'X', 'T', '5');
// Has a code apart from D3DFMT_D16 (80), so a test for 16-bit depth has to look for both.
constexpr Format D3DFMT_D16_LOCKABLE = 70;
constexpr Format D3DFMT_D32 = 71;
constexpr Format D3DFMT_D15S1 = 73;
constexpr Format D3DFMT_D24S8 = 75;
constexpr Format D3DFMT_D24X8 = 77;
constexpr Format D3DFMT_D24X4S4 = 79;
constexpr Format D3DFMT_D16 = 80;
constexpr Format D3DFMT_VERTEXDATA = 100;
constexpr Format D3DFMT_INDEX16 = 101;
constexpr Format D3DFMT_INDEX32 = 102;

// Device types and creation behaviour.
using DeviceType = uint32_t;
constexpr DeviceType D3DDEVTYPE_HAL = 1;
constexpr DeviceType D3DDEVTYPE_REF = 2;
constexpr DeviceType D3DDEVTYPE_SW = 3;
// The creation flags are single bits for CreationParameters::BehaviorFlags. Software, hardware and
// mixed vertex processing are alternatives to each other, while the pure-device bit is added to
// the hardware one.
constexpr uint32_t D3DCREATE_PUREDEVICE = 0x10;
constexpr uint32_t D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20;
constexpr uint32_t D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x40;
constexpr uint32_t D3DCREATE_MIXED_VERTEXPROCESSING = 0x80;
constexpr uint32_t D3DADAPTER_DEFAULT = 0;
constexpr uint32_t D3DENUM_NO_WHQL_LEVEL = 2;

// Swap effects, presentation intervals, back-buffer kinds.
constexpr uint32_t D3DSWAPEFFECT_DISCARD = 1;
constexpr uint32_t D3DSWAPEFFECT_FLIP = 2;
constexpr uint32_t D3DSWAPEFFECT_COPY = 3;
constexpr uint32_t D3DSWAPEFFECT_COPY_VSYNC = 4;
constexpr uint32_t D3DPRESENT_INTERVAL_DEFAULT = 0;
constexpr uint32_t D3DPRESENT_INTERVAL_ONE = 1;
constexpr uint32_t D3DPRESENT_INTERVAL_TWO = 2;
// Intervals one to four are the bits 1 << (n - 1), so three is 4 and four is 8, and a capability
// mask can hold several at once. D3DPRESENT_INTERVAL_DEFAULT is 0 and cannot be found with a bit
// test.
constexpr uint32_t D3DPRESENT_INTERVAL_THREE = 4;
constexpr uint32_t D3DPRESENT_INTERVAL_FOUR = 8;
constexpr uint32_t D3DPRESENT_INTERVAL_IMMEDIATE = 0x80000000u;
constexpr uint32_t D3DPRESENT_RATE_DEFAULT = 0;
constexpr uint32_t D3DBACKBUFFER_TYPE_MONO = 0;
constexpr uint32_t D3DMULTISAMPLE_NONE = 0;

// Resource usage, pools, resource types, lock flags.
constexpr uint32_t D3DUSAGE_RENDERTARGET = 0x1;
constexpr uint32_t D3DUSAGE_DEPTHSTENCIL = 0x2;
constexpr uint32_t D3DUSAGE_WRITEONLY = 0x8;
constexpr uint32_t D3DUSAGE_SOFTWAREPROCESSING = 0x10;
constexpr uint32_t D3DUSAGE_DONOTCLIP = 0x20;
constexpr uint32_t D3DUSAGE_POINTS = 0x40;
constexpr uint32_t D3DUSAGE_DYNAMIC = 0x200;
using Pool = uint32_t;
// Pools are enumerated from 0, not bits: D3DPOOL_SCRATCH (3) would pass a mask test for both
// managed and system memory, so compare for equality.
constexpr Pool D3DPOOL_DEFAULT = 0;
constexpr Pool D3DPOOL_MANAGED = 1;
constexpr Pool D3DPOOL_SYSTEMMEM = 2;
constexpr Pool D3DPOOL_SCRATCH = 3;
using ResourceType = uint32_t;
constexpr ResourceType D3DRTYPE_SURFACE = 1;
constexpr ResourceType D3DRTYPE_VOLUME = 2;
constexpr ResourceType D3DRTYPE_TEXTURE = 3;
constexpr ResourceType D3DRTYPE_VOLUMETEXTURE = 4;
constexpr ResourceType D3DRTYPE_CUBETEXTURE = 5;
constexpr ResourceType D3DRTYPE_VERTEXBUFFER = 6;
constexpr ResourceType D3DRTYPE_INDEXBUFFER = 7;
constexpr uint32_t D3DLOCK_READONLY = 0x10;
constexpr uint32_t D3DLOCK_NOSYSLOCK = 0x800;
// A promise by the caller to leave alone the data that earlier draws may still read, which lets
// the lock return without waiting. D3DLOCK_DISCARD instead gives up the whole old contents.
constexpr uint32_t D3DLOCK_NOOVERWRITE = 0x1000;
constexpr uint32_t D3DLOCK_DISCARD = 0x2000;

// Clear flags.
constexpr uint32_t D3DCLEAR_TARGET = 0x1;
constexpr uint32_t D3DCLEAR_ZBUFFER = 0x2;
constexpr uint32_t D3DCLEAR_STENCIL = 0x4;

// Primitive types.
using PrimitiveType = uint32_t;
constexpr PrimitiveType D3DPT_POINTLIST = 1;
constexpr PrimitiveType D3DPT_LINELIST = 2;
constexpr PrimitiveType D3DPT_LINESTRIP = 3;
// The type decides how many vertices a primitive count needs: a list takes 3 per triangle, a strip
// or fan 2 more than the count. Ten triangles take 30 vertices as a list and 12 as a strip.
constexpr PrimitiveType D3DPT_TRIANGLELIST = 4;
constexpr PrimitiveType D3DPT_TRIANGLESTRIP = 5;
constexpr PrimitiveType D3DPT_TRIANGLEFAN = 6;

// Transform states.
using TransformStateType = uint32_t;
constexpr TransformStateType D3DTS_VIEW = 2;
constexpr TransformStateType D3DTS_PROJECTION = 3;
// Stage n's matrix is at D3DTS_TEXTURE0 + n, so the eight stages take 16 to 23.
constexpr TransformStateType D3DTS_TEXTURE0 = 16;
constexpr TransformStateType D3DTS_WORLD = 256;
// Index 0 gives D3DTS_WORLD itself and index 3 gives 259. The index is not checked, and these
// numbers lie far above the view, projection and texture ones, so a table indexed directly by
// state needs room for them.
constexpr TransformStateType D3DTS_WORLDMATRIX(uint32_t index) { return 256 + index; }

// Render states.
using RenderStateType = uint32_t;
constexpr RenderStateType D3DRS_ZENABLE = 7;
constexpr RenderStateType D3DRS_FILLMODE = 8;
constexpr RenderStateType D3DRS_SHADEMODE = 9;
constexpr RenderStateType D3DRS_ZWRITEENABLE = 14;
constexpr RenderStateType D3DRS_ALPHATESTENABLE = 15;
constexpr RenderStateType D3DRS_LASTPIXEL = 16;
constexpr RenderStateType D3DRS_SRCBLEND = 19;
constexpr RenderStateType D3DRS_DESTBLEND = 20;
constexpr RenderStateType D3DRS_CULLMODE = 22;
constexpr RenderStateType D3DRS_ZFUNC = 23;
constexpr RenderStateType D3DRS_ALPHAREF = 24;
constexpr RenderStateType D3DRS_ALPHAFUNC = 25;
constexpr RenderStateType D3DRS_DITHERENABLE = 26;
constexpr RenderStateType D3DRS_ALPHABLENDENABLE = 27;
constexpr RenderStateType D3DRS_FOGENABLE = 28;
constexpr RenderStateType D3DRS_SPECULARENABLE = 29;
constexpr RenderStateType D3DRS_FOGCOLOR = 34;
constexpr RenderStateType D3DRS_FOGTABLEMODE = 35;
// State values travel as 32-bit words. Fog start, end and density, like the point size and tween
// factor, are floats whose bits are stored in the word, so they must be copied bit for bit and not
// converted as integers.
constexpr RenderStateType D3DRS_FOGSTART = 36;
constexpr RenderStateType D3DRS_FOGEND = 37;
constexpr RenderStateType D3DRS_FOGDENSITY = 38;
constexpr RenderStateType D3DRS_ZBIAS = 47;
constexpr RenderStateType D3DRS_RANGEFOGENABLE = 48;
constexpr RenderStateType D3DRS_STENCILENABLE = 52;
constexpr RenderStateType D3DRS_STENCILFAIL = 53;
constexpr RenderStateType D3DRS_STENCILZFAIL = 54;
constexpr RenderStateType D3DRS_STENCILPASS = 55;
constexpr RenderStateType D3DRS_STENCILFUNC = 56;
constexpr RenderStateType D3DRS_STENCILREF = 57;
constexpr RenderStateType D3DRS_STENCILMASK = 58;
constexpr RenderStateType D3DRS_STENCILWRITEMASK = 59;
constexpr RenderStateType D3DRS_TEXTUREFACTOR = 60;
// Coordinate set n uses D3DRS_WRAP0 + n, which fills 128 to 135 for eight sets; one more would
// land on D3DRS_CLIPPING.
constexpr RenderStateType D3DRS_WRAP0 = 128;
constexpr RenderStateType D3DRS_CLIPPING = 136;
constexpr RenderStateType D3DRS_LIGHTING = 137;
constexpr RenderStateType D3DRS_AMBIENT = 139;
constexpr RenderStateType D3DRS_FOGVERTEXMODE = 140;
constexpr RenderStateType D3DRS_COLORVERTEX = 141;
constexpr RenderStateType D3DRS_LOCALVIEWER = 142;
constexpr RenderStateType D3DRS_NORMALIZENORMALS = 143;
constexpr RenderStateType D3DRS_DIFFUSEMATERIALSOURCE = 145;
constexpr RenderStateType D3DRS_SPECULARMATERIALSOURCE = 146;
constexpr RenderStateType D3DRS_AMBIENTMATERIALSOURCE = 147;
constexpr RenderStateType D3DRS_EMISSIVEMATERIALSOURCE = 148;
constexpr RenderStateType D3DRS_VERTEXBLEND = 151;
// The value is a mask with one bit per user clip plane, not a boolean.
constexpr RenderStateType D3DRS_CLIPPLANEENABLE = 152;
constexpr RenderStateType D3DRS_SOFTWAREVERTEXPROCESSING = 153;
constexpr RenderStateType D3DRS_POINTSIZE = 154;
constexpr RenderStateType D3DRS_MULTISAMPLEANTIALIAS = 161;
constexpr RenderStateType D3DRS_MULTISAMPLEMASK = 162;
constexpr RenderStateType D3DRS_PATCHEDGESTYLE = 163;
constexpr RenderStateType D3DRS_PATCHSEGMENTS = 164;
constexpr RenderStateType D3DRS_INDEXEDVERTEXBLENDENABLE = 167;
constexpr RenderStateType D3DRS_COLORWRITEENABLE = 168;
constexpr RenderStateType D3DRS_TWEENFACTOR = 170;
// The highest state named here, 171, which leaves it inside a table of kRenderStateCount entries.
// The numbering has gaps, so not every index below the bound has a name.
constexpr RenderStateType D3DRS_BLENDOP = 171;
// Render state numbers run below this bound.
constexpr RenderStateType kRenderStateCount = 176;

// Values of the render states.
constexpr uint32_t D3DZB_FALSE = 0;
constexpr uint32_t D3DZB_TRUE = 1;
// Makes D3DRS_ZENABLE a three-way value: code that only tests it for non-zero treats W buffering
// as ordinary depth buffering.
constexpr uint32_t D3DZB_USEW = 2;
constexpr uint32_t D3DFILL_POINT = 1;
constexpr uint32_t D3DFILL_WIREFRAME = 2;
constexpr uint32_t D3DFILL_SOLID = 3;
constexpr uint32_t D3DSHADE_FLAT = 1;
constexpr uint32_t D3DSHADE_GOURAUD = 2;
// Numbered from 1, so a zeroed state is not "no culling". The other two name the winding that is
// thrown away, not the one that is kept.
constexpr uint32_t D3DCULL_NONE = 1;
constexpr uint32_t D3DCULL_CW = 2;
constexpr uint32_t D3DCULL_CCW = 3;
// Less one, the value is a mask of accepted outcomes: 1 for less, 2 for equal, 4 for greater.
// D3DCMP_LESSEQUAL gives 4 - 1 = 3, less or equal, and D3DCMP_ALWAYS gives 7. Depth, alpha and
// stencil tests share these numbers.
constexpr uint32_t D3DCMP_NEVER = 1;
constexpr uint32_t D3DCMP_LESS = 2;
constexpr uint32_t D3DCMP_EQUAL = 3;
constexpr uint32_t D3DCMP_LESSEQUAL = 4;
constexpr uint32_t D3DCMP_GREATER = 5;
constexpr uint32_t D3DCMP_NOTEQUAL = 6;
constexpr uint32_t D3DCMP_GREATEREQUAL = 7;
constexpr uint32_t D3DCMP_ALWAYS = 8;
constexpr uint32_t D3DBLEND_ZERO = 1;
constexpr uint32_t D3DBLEND_ONE = 2;
constexpr uint32_t D3DBLEND_SRCCOLOR = 3;
constexpr uint32_t D3DBLEND_INVSRCCOLOR = 4;
constexpr uint32_t D3DBLEND_SRCALPHA = 5;
constexpr uint32_t D3DBLEND_INVSRCALPHA = 6;
// The destination factors put alpha before colour, the reverse of the source factors above, so one
// group cannot be derived from the other by a fixed offset.
constexpr uint32_t D3DBLEND_DESTALPHA = 7;
constexpr uint32_t D3DBLEND_INVDESTALPHA = 8;
constexpr uint32_t D3DBLEND_DESTCOLOR = 9;
constexpr uint32_t D3DBLEND_INVDESTCOLOR = 10;
constexpr uint32_t D3DBLEND_SRCALPHASAT = 11;
constexpr uint32_t D3DBLENDOP_ADD = 1;
// Source minus destination; D3DBLENDOP_REVSUBTRACT swaps the operands, so exchanging the two
// changes the picture.
constexpr uint32_t D3DBLENDOP_SUBTRACT = 2;
constexpr uint32_t D3DBLENDOP_REVSUBTRACT = 3;
constexpr uint32_t D3DBLENDOP_MIN = 4;
constexpr uint32_t D3DBLENDOP_MAX = 5;
constexpr uint32_t D3DSTENCILOP_KEEP = 1;
constexpr uint32_t D3DSTENCILOP_ZERO = 2;
constexpr uint32_t D3DSTENCILOP_REPLACE = 3;
// The SAT forms stop at the end of the range, while D3DSTENCILOP_INCR and D3DSTENCILOP_DECR wrap:
// with 8 stencil bits, incrementing 255 gives 255 here and 0 there.
constexpr uint32_t D3DSTENCILOP_INCRSAT = 4;
constexpr uint32_t D3DSTENCILOP_DECRSAT = 5;
constexpr uint32_t D3DSTENCILOP_INVERT = 6;
constexpr uint32_t D3DSTENCILOP_INCR = 7;
constexpr uint32_t D3DSTENCILOP_DECR = 8;
constexpr uint32_t D3DFOG_NONE = 0;
constexpr uint32_t D3DFOG_EXP = 1;
constexpr uint32_t D3DFOG_EXP2 = 2;
constexpr uint32_t D3DFOG_LINEAR = 3;
// Red is the lowest bit here although it lies above green and blue in Color, so the mask cannot be
// taken from a colour's byte order. Writing all four channels is 0xF.
constexpr uint32_t D3DCOLORWRITEENABLE_RED = 1;
constexpr uint32_t D3DCOLORWRITEENABLE_GREEN = 2;
constexpr uint32_t D3DCOLORWRITEENABLE_BLUE = 4;
constexpr uint32_t D3DCOLORWRITEENABLE_ALPHA = 8;
constexpr uint32_t D3DMCS_MATERIAL = 0;
constexpr uint32_t D3DMCS_COLOR1 = 1;
constexpr uint32_t D3DMCS_COLOR2 = 2;

// Texture-stage states and their values.
using TextureStageStateType = uint32_t;
constexpr TextureStageStateType D3DTSS_COLOROP = 1;
constexpr TextureStageStateType D3DTSS_COLORARG1 = 2;
constexpr TextureStageStateType D3DTSS_COLORARG2 = 3;
constexpr TextureStageStateType D3DTSS_ALPHAOP = 4;
constexpr TextureStageStateType D3DTSS_ALPHAARG1 = 5;
constexpr TextureStageStateType D3DTSS_ALPHAARG2 = 6;
// The four matrix entries take 7 to 10 and hold float bits, as do the luminance scale and offset.
constexpr TextureStageStateType D3DTSS_BUMPENVMAT00 = 7;  // 01, 10 and 11 follow
constexpr TextureStageStateType D3DTSS_TEXCOORDINDEX = 11;
constexpr TextureStageStateType D3DTSS_ADDRESSU = 13;
constexpr TextureStageStateType D3DTSS_ADDRESSV = 14;
constexpr TextureStageStateType D3DTSS_BORDERCOLOR = 15;
constexpr TextureStageStateType D3DTSS_MAGFILTER = 16;
constexpr TextureStageStateType D3DTSS_MINFILTER = 17;
constexpr TextureStageStateType D3DTSS_MIPFILTER = 18;
constexpr TextureStageStateType D3DTSS_MIPMAPLODBIAS = 19;
constexpr TextureStageStateType D3DTSS_MAXMIPLEVEL = 20;
constexpr TextureStageStateType D3DTSS_MAXANISOTROPY = 21;
constexpr TextureStageStateType D3DTSS_BUMPENVLSCALE = 22;
constexpr TextureStageStateType D3DTSS_BUMPENVLOFFSET = 23;
constexpr TextureStageStateType D3DTSS_TEXTURETRANSFORMFLAGS = 24;
// Values of D3DTSS_TEXTURETRANSFORMFLAGS: the coordinate count the matrix yields.
constexpr uint32_t D3DTTFF_DISABLE = 0;
constexpr uint32_t D3DTTFF_COUNT2 = 2;
// Not next to its siblings: D3DTSS_ADDRESSV + 1 is the border colour, so a loop over U, V and W
// needs the three names. The ARG0 states below are likewise apart from ARG1 and ARG2.
constexpr TextureStageStateType D3DTSS_ADDRESSW = 25;
constexpr TextureStageStateType D3DTSS_COLORARG0 = 26;
constexpr TextureStageStateType D3DTSS_ALPHAARG0 = 27;
constexpr TextureStageStateType D3DTSS_RESULTARG = 28;
// Texture-stage state numbers run below this bound; stages below kMaxTextureStages.
constexpr TextureStageStateType kTextureStageStateCount = 29;
// Valid stages are 0 to 7, so a table of every stage state needs 8 * 29 = 232 entries.
constexpr uint32_t kMaxTextureStages = 8;
constexpr uint32_t D3DTOP_DISABLE = 1;
constexpr uint32_t D3DTOP_SELECTARG1 = 2;
constexpr uint32_t D3DTOP_SELECTARG2 = 3;
constexpr uint32_t D3DTOP_MODULATE = 4;
constexpr uint32_t D3DTOP_MODULATE2X = 5;
constexpr uint32_t D3DTOP_MODULATE4X = 6;
constexpr uint32_t D3DTOP_ADD = 7;
constexpr uint32_t D3DTOP_ADDSIGNED = 8;
constexpr uint32_t D3DTOP_ADDSIGNED2X = 9;
constexpr uint32_t D3DTOP_SUBTRACT = 10;
// The number 11 has no name here, so a table indexed by operation has to allow for the gap, as it
// does for the jump to 25.
constexpr uint32_t D3DTOP_BLENDDIFFUSEALPHA = 12;
constexpr uint32_t D3DTOP_BLENDTEXTUREALPHA = 13;
// This and D3DTOP_LERP take a third input from the ARG0 states: here it is added to the product of
// the other two, while for D3DTOP_LERP it is the weight between them, 1 selecting ARG1 and 0
// selecting ARG2.
constexpr uint32_t D3DTOP_MULTIPLYADD = 25;
constexpr uint32_t D3DTOP_LERP = 26;
// An argument is a source in the low four bits plus modifier bits above. 0x32 is D3DTA_TEXTURE
// with both modifiers: the texture's alpha copied to all channels and then subtracted from 1. Mask
// before comparing with a source, or a modified argument matches none.
constexpr uint32_t D3DTA_SELECTMASK = 0xF;
constexpr uint32_t D3DTA_DIFFUSE = 0;
constexpr uint32_t D3DTA_CURRENT = 1;
constexpr uint32_t D3DTA_TEXTURE = 2;
constexpr uint32_t D3DTA_TFACTOR = 3;
constexpr uint32_t D3DTA_SPECULAR = 4;
constexpr uint32_t D3DTA_TEMP = 5;
constexpr uint32_t D3DTA_COMPLEMENT = 0x10;
constexpr uint32_t D3DTA_ALPHAREPLICATE = 0x20;
constexpr uint32_t D3DTADDRESS_WRAP = 1;
constexpr uint32_t D3DTADDRESS_MIRROR = 2;
constexpr uint32_t D3DTADDRESS_CLAMP = 3;
// As the mip filter this means that only the top level is sampled.
constexpr uint32_t D3DTEXF_NONE = 0;
constexpr uint32_t D3DTEXF_POINT = 1;
constexpr uint32_t D3DTEXF_LINEAR = 2;

// Flexible vertex format bits (a vertex shader handle below 0x10000 with
// these bits names a fixed-function layout).
constexpr uint32_t D3DFVF_XYZ = 0x002;
constexpr uint32_t D3DFVF_XYZRHW = 0x004;
// The position field is a code, not a set of bits: mask it and compare. The value 0x006, a
// position with one blend weight, contains the bits of both D3DFVF_XYZ and D3DFVF_XYZRHW, so
// testing for either bit alone would misread it.
constexpr uint32_t D3DFVF_POSITION_MASK = 0x00E;
constexpr uint32_t D3DFVF_NORMAL = 0x010;
constexpr uint32_t D3DFVF_PSIZE = 0x020;
constexpr uint32_t D3DFVF_DIFFUSE = 0x040;
constexpr uint32_t D3DFVF_SPECULAR = 0x080;
// Holds a count of coordinate sets, not one bit per set. For 0x144 (transformed position, diffuse,
// one set) masking and shifting by 8 gives 1; 0x300 means three sets, not the first and second
// together.
constexpr uint32_t D3DFVF_TEXCOUNT_MASK = 0xF00;
constexpr uint32_t D3DFVF_TEXCOUNT_SHIFT = 8;
constexpr uint32_t D3DFVF_TEX1 = 0x100;
constexpr uint32_t D3DFVF_TEX2 = 0x200;
// The end token of a vertex shader declaration.
constexpr uint32_t D3DVSD_END = 0xFFFFFFFFu;

// Capability bits the graphics library reads.
constexpr uint32_t D3DDEVCAPS_HWTRANSFORMANDLIGHT = 0x10000;
constexpr uint32_t D3DDEVCAPS_HWRASTERIZATION = 0x80000;
constexpr uint32_t D3DDEVCAPS_PUREDEVICE = 0x100000;
// The cull bits are 0x10 << (mode - 1): D3DCULL_CCW is 3, which gives 0x40.
constexpr uint32_t D3DPMISCCAPS_CULLNONE = 0x10;
constexpr uint32_t D3DPMISCCAPS_CULLCW = 0x20;
constexpr uint32_t D3DPMISCCAPS_CULLCCW = 0x40;
constexpr uint32_t D3DPMISCCAPS_COLORWRITEENABLE = 0x80;
constexpr uint32_t D3DPMISCCAPS_BLENDOP = 0x800;
constexpr uint32_t D3DPMISCCAPS_TSSARGTEMP = 0x400;
constexpr uint32_t D3DPRASTERCAPS_ZTEST = 0x10;
constexpr uint32_t D3DPRASTERCAPS_FOGVERTEX = 0x80;
constexpr uint32_t D3DPRASTERCAPS_FOGTABLE = 0x100;
constexpr uint32_t D3DPRASTERCAPS_WFOG = 0x100000;
// Each blend bit is 1 << (factor - 1): D3DBLEND_SRCALPHASAT is 11, which gives 0x400. Renumbering
// either list alone would break the match.
constexpr uint32_t D3DPBLENDCAPS_ZERO = 0x1;
constexpr uint32_t D3DPBLENDCAPS_ONE = 0x2;
constexpr uint32_t D3DPBLENDCAPS_SRCCOLOR = 0x4;
constexpr uint32_t D3DPBLENDCAPS_INVSRCCOLOR = 0x8;
constexpr uint32_t D3DPBLENDCAPS_SRCALPHA = 0x10;
constexpr uint32_t D3DPBLENDCAPS_INVSRCALPHA = 0x20;
constexpr uint32_t D3DPBLENDCAPS_DESTALPHA = 0x40;
constexpr uint32_t D3DPBLENDCAPS_INVDESTALPHA = 0x80;
constexpr uint32_t D3DPBLENDCAPS_DESTCOLOR = 0x100;
constexpr uint32_t D3DPBLENDCAPS_INVDESTCOLOR = 0x200;
constexpr uint32_t D3DPBLENDCAPS_SRCALPHASAT = 0x400;
constexpr uint32_t D3DPCMPCAPS_ALL = 0xFF;  // never .. always
// Eight bits, one for each operation at 1 << (operation - 1), from keep (0x1) to the wrapping
// decrement (0x80).
constexpr uint32_t D3DSTENCILCAPS_ALL = 0xFF;
// The upper half marks a vertex shader and the lower half holds the version, so 1.1 is 0xFFFE0101
// and later versions compare greater. Neither argument is masked: a minor above 255 would run into
// the major byte.
constexpr uint32_t D3DVS_VERSION(uint32_t major, uint32_t minor) { return 0xFFFE0000u | major << 8 | minor; }
// Differs from the vertex form in the upper half, so 1.4 is 0xFFFF0104. Remove the upper half
// before comparing versions across the two kinds.
constexpr uint32_t D3DPS_VERSION(uint32_t major, uint32_t minor) { return 0xFFFF0000u | major << 8 | minor; }

// Plain records.
struct Rect {
  // Right and bottom lie just outside the area, so the width is right - left and an empty
  // rectangle has equal edges.
  int32_t left, top, right, bottom;
};

// Sixteen floats stored row by row, for vectors multiplied from the left, so transforms chain as
// world * view * projection. GLSL reads the same memory by columns, so an untransposed upload
// already gives the right result for matrix * vector.
struct Matrix {
  float m[4][4];  // row vectors: translation in the last row
};

struct Vector {
  float x, y, z;
};

struct ColorValue {
  float r, g, b, a;
};

// X and Y give the top-left corner, with Y counted downwards; OpenGL counts window rows from the
// bottom, so a conversion needs the target's height. MinZ and MaxZ are the depth range that the
// projected 0 to 1 is mapped to.
struct Viewport {
  uint32_t X, Y, Width, Height;
  float MinZ, MaxZ;
};

struct Material {
  ColorValue Diffuse, Ambient, Specular, Emissive;
  float Power;
};

constexpr uint32_t D3DLIGHT_POINT = 1;
constexpr uint32_t D3DLIGHT_SPOT = 2;
constexpr uint32_t D3DLIGHT_DIRECTIONAL = 3;
// Type decides which fields count: a directional light has no use for position, range or
// attenuation, and only a spot light uses Falloff, Theta and Phi. Attenuation is 1 / (A0 + A1 * d
// + A2 * d * d), so 1, 0 and 0.25 at distance 2 give 0.5, and three zeros would divide by zero.
// Specular comes before Ambient here but after it in Material, so the colours cannot be copied
// across as a block.
struct Light {
  uint32_t Type;
  ColorValue Diffuse, Specular, Ambient;
  Vector Position, Direction;
  float Range, Falloff, Attenuation0, Attenuation1, Attenuation2, Theta, Phi;
};

struct DisplayMode {
  uint32_t Width, Height, RefreshRate;
  // The type is qualified because the member has the same name and hides it inside the struct; the
  // records below do the same.
  D3D8::Format Format;
};

struct AdapterIdentifier {
  // A fixed buffer with room for 511 characters and the terminator; longer text has to be cut when
  // it is filled in.
  char Driver[512];
  char Description[512];
  int64_t DriverVersion;
  uint32_t VendorId, DeviceId, SubSysId, Revision;
  uint8_t DeviceIdentifier[16];
  uint32_t WHQLLevel;
};

// The 13 words of the presentation: back-buffer width, height, format and
// count, multisample type, swap effect, device window, windowed flag,
// automatic depth-stencil and its format, flags, full-screen refresh rate
// and presentation interval.
struct PresentParameters {
  uint32_t BackBufferWidth, BackBufferHeight;
  Format BackBufferFormat;
  uint32_t BackBufferCount, MultiSampleType, SwapEffect;
  // A pointer, so the record's size follows the build: 52 bytes with 32-bit pointers, 56 with
  // 64-bit ones. Use sizeof when copying it and not a word count.
  host::Window* hDeviceWindow;
  // Flags held as 32-bit integers to keep the layout; any non-zero value means true, so do not
  // compare with 1.
  int32_t Windowed, EnableAutoDepthStencil;
  Format AutoDepthStencilFormat;
  uint32_t Flags, FullScreen_RefreshRateInHz, FullScreen_PresentationInterval;
};

struct CreationParameters {
  uint32_t AdapterOrdinal;
  D3D8::DeviceType DeviceType;
  host::Window* hFocusWindow;
  uint32_t BehaviorFlags;
};

// The first five fields, Format to Size, have the same types and order as in the two buffer
// records below; the differing ones come after.
struct SurfaceDesc {
  D3D8::Format Format;
  ResourceType Type;
  uint32_t Usage;
  D3D8::Pool Pool;
  uint32_t Size, MultiSampleType, Width, Height;
};

struct VertexBufferDesc {
  D3D8::Format Format;
  ResourceType Type;
  uint32_t Usage;
  D3D8::Pool Pool;
  uint32_t Size, FVF;
};

struct IndexBufferDesc {
  D3D8::Format Format;
  ResourceType Type;
  uint32_t Usage;
  D3D8::Pool Pool;
  uint32_t Size;
};

struct LockedRect {
  // Bytes from one row to the next, which may exceed the width times the pixel size. With a pitch
  // of 1024, the 32-bit pixel at x 5, y 3 starts at byte 3 * 1024 + 5 * 4 = 3092. For DXT formats
  // a step covers a row of 4 by 4 blocks.
  int32_t Pitch;
  void* pBits;
};

// One entry of a 256-entry texture palette; the flags byte is the alpha.
struct PaletteEntry {
  // Red is the first byte, so an entry read as a little-endian word has red lowest and blue above
  // green. That is not the order of Color, and conversion has to swap red and blue.
  uint8_t peRed, peGreen, peBlue, peFlags;
};
static_assert(sizeof(PaletteEntry) == 4);
// Covers every value of an 8-bit index, so a lookup by byte cannot leave the palette; a full one
// is 1024 bytes.
constexpr uint32_t kPaletteEntries = 256;

// The device's capabilities: 53 words in this order (the graphics library
// copies the record whole).
struct Caps {
  D3D8::DeviceType DeviceType;
  uint32_t AdapterOrdinal;
  // The first member shares the struct's name, which C++ allows only while the struct declares no
  // constructor; adding one would stop this from compiling.
  uint32_t Caps, Caps2, Caps3, PresentationIntervals, CursorCaps, DevCaps, PrimitiveMiscCaps, RasterCaps,
      ZCmpCaps, SrcBlendCaps, DestBlendCaps, AlphaCmpCaps, ShadeCaps, TextureCaps, TextureFilterCaps,
      CubeTextureFilterCaps, VolumeTextureFilterCaps, TextureAddressCaps, VolumeTextureAddressCaps, LineCaps,
      MaxTextureWidth, MaxTextureHeight, MaxVolumeExtent, MaxTextureRepeat, MaxTextureAspectRatio, MaxAnisotropy;
  float MaxVertexW, GuardBandLeft, GuardBandTop, GuardBandRight, GuardBandBottom, ExtentsAdjust;
  uint32_t StencilCaps, FVFCaps, TextureOpCaps, MaxTextureBlendStages, MaxSimultaneousTextures,
      VertexProcessingCaps, MaxActiveLights, MaxUserClipPlanes, MaxVertexBlendMatrices, MaxVertexBlendMatrixIndex;
  float MaxPointSize;
  // The version fields carry the tagged form made by D3DVS_VERSION and D3DPS_VERSION, not a bare
  // major and minor.
  uint32_t MaxPrimitiveCount, MaxVertexIndex, MaxStreams, MaxStreamStride, VertexShaderVersion,
      MaxVertexShaderConst, PixelShaderVersion;
  float MaxPixelShaderValue;
};
// 53 words of 4 bytes are 212. This catches a field added, dropped or widened, but not two fields
// swapped, so the order has to be checked by hand.
static_assert(sizeof(Caps) == 212);

// Bits per pixel of a colour, depth or texture format; 0 for codes the
// device does not know (four-character codes give their block size per pixel
// rounded up: DXT1 4, the other DXTs 8, UYVY and YUY2 16).
uint32_t FormatBitsPerPixel(Format format);

}  // namespace D3D8
