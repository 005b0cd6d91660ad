/*
 * Turns the text form of models into module text for the assembler stage that follows. Reader goes
 * through the statements once, filling a list of ModelSource and checking each statement as it
 * comes; when the text ends it puts the arguments of skinned meshes into their method's order,
 * which needs the finished model. Writer then walks the same list and prints imports, state blocks
 * and, model by model, the tables and the record that points at them. The two share the model list
 * and the set of library names that Reader gathers for import, so Writer may run only after
 * Reader::Run has succeeded. Tables refer to each other through generated labels, so a change in
 * numbering on one side has to be made on the other too.
 */
#include "modgen/model_encoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <sstream>
#include <vector>

#include "modgen/mesh_normals.h"
#include "modgen/module_writer.h"
#include "modgen/skinned_method.h"
#include "modgen/statement_text.h"

namespace modgen {
namespace {

// A TAR record as Textures writes it: 4 zero bytes, 4 name bytes, then 48 - 4 - 4 = 40 zero bytes.
constexpr uint32_t kTarRecordBytes = 48;
// The parameter through which render objects set a model's drawing states.
constexpr char kStateParameter[] = "GeoPrimState";
constexpr uint32_t kTarNameOffset = 4;

// One argument of a geoprim after "Parameters": its count and its data lines.
struct Argument {
  // Elements, not bytes: vertices, indices or values. A tars argument holds the model's variations
  // here, a state or a plain library 1.
  uint32_t count = 0;
  std::string data;        // module-text lines of the data block; empty: the word below
  std::string word;        // the argument's data word when it has no block of its own
  bool vertices = false;   // takes the vertex lines that follow
  bool indices = false;
  bool state = false;
  std::string stateText;  // a state's: the text its block is made from
  std::string tarGroup;  // the TARs of this texture group's first entry
  std::string parameter;  // the model parameter whose value this data is
};

// What a skinned mesh adds to its geoprim (skinned_method.h).
struct Skin {
  bool device = false;
  bool textured = false;
  bool shadow = false;  // drawn in the shadow colour
  bool palette = false;  // its palette statement was read
  // How many palette entries blend three bones, two bones and one bone. The entries follow in that
  // order, so an entry's place alone tells how many bones it has.
  uint32_t counts[3] = {};
  // Up to three words per entry, each with a weight in its upper 24 bits and a bone number in its
  // low 8. Unused words and the fourth stay 0.
  std::vector<std::array<uint32_t, 4>> entries;
  std::string bones;  // the library variable of its bone matrices
  // At least 1 once the bones statement has been read; FinishSkin checks the bone numbers of the
  // entries against it.
  uint32_t boneCount = 0;
  // A software-skinned mesh's vertex values and indices as read: its
  // vertices are written once its normals are known.
  std::vector<std::vector<std::string>> vertices;
  // Collected for device meshes as well, but read only when WriteLitVertices rebuilds a software
  // mesh.
  std::vector<uint32_t> indices;
};

struct Geoprim {
  std::string method;
  // -1 means no primitives statement was given, and WriteGeoprim then derives the number. An
  // explicit 0 is kept as 0.
  int64_t primitives = -1;
  std::vector<Argument> arguments;
  bool skinned = false;
  int line = 0;  // of its skinned statement
  Skin skin;
};

struct Part {
  std::string name;
  bool enabled = true;
  std::vector<Geoprim> geoprims;
};

// One shape per variation of the model; when there are fewer shapes than variations the last one
// is repeated.
struct TextureEntry {
  std::string group;
  std::vector<std::string> shapes;
};

// One model as read. Reader changes it until its Run returns; Writer only reads it.
struct ModelSource {
  std::string name;
  bool local = false;
  uint32_t variations = 1, variation = 0, drawable = 1;
  std::array<float, 16> matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  bool named = false;  // has "part" statements
  // Starts with one unnamed part so that geoprims have a place to go before any part statement.
  // The list is never empty, which the uses of parts.back() rely on.
  std::vector<Part> parts{Part{}};
  std::vector<TextureEntry> textures;
  std::array<std::vector<std::string>, 3> chains;  // same, local, product
  std::vector<std::pair<std::string, uint32_t>> assignments;
  std::string next = "0";
  // Set once a parent has taken this model into one of its chains. A model sits in at most one
  // chain, which NextOf relies on.
  bool child = false;
  std::array<float, 3> low{}, high{};
  // The positions from the vertex lines of the model's geoprims, in whatever part. They give the
  // bounding box, the sphere and the middle that normals point away from.
  std::vector<std::array<float, 3>> positions;
  std::string ownState;  // the text of its "GeoPrimState" block, when it has one
};

// Nine significant digits are enough for any float to read back as exactly the same value.
std::string Float(float value) {
  std::ostringstream text;
  text.precision(9);
  text << value;
  return text.str();
}

// The whole text has to be a finite number: an empty text, trailing characters, "inf", "nan" and
// values too large for a float are refused. *value is written even when the result is false.
bool ParseFloat(const std::string& text, float* value) {
  char* end = nullptr;
  *value = std::strtof(text.c_str(), &end);
  return !text.empty() && !*end && std::isfinite(*value);
}

// Parses statement by statement. The current geoprim is a bare pointer into the model list, so
// each step that adds a model, part or geoprim also has to reset or renew that pointer.
class Reader {
 public:
  Reader(std::string_view text, const std::string& source, std::string* error) : lines(text, source, error) {}

  // Returns false at the first fault, leaving the models half filled. A model statement is handled
  // here since it needs no current model; the others go to Statement with the last model as their
  // target.
  bool Run(std::vector<ModelSource>* models) {
    std::string keyword;
    std::istringstream words;
    while (lines.Next(&keyword, &words)) {
      if (keyword == "model") {
        ModelSource model;
        std::string scope;
        if (!(words >> model.name) || ((words >> scope) && scope != "local"))
          return lines.Fail("expected: model NAME [local]");
        // With no second word the read fails and scope stays empty, which makes the model a global
        // one.
        model.local = scope == "local";
        for (const ModelSource& other : *models)
          if (other.name == model.name) return lines.Fail("a second model " + model.name);
        models->push_back(std::move(model));
        // Growing the list may move the models and leave the pointer dangling. It also keeps
        // geoprim statements of the new model from landing in the previous one.
        geoprim = nullptr;
        continue;
      }
      if (models->empty()) return lines.Fail(keyword + " before the first model");
      if (!Statement(keyword, words, models->back(), *models) || !lines.End(words)) return false;
    }
    if (models->empty()) return lines.Fail("no model");
    // Skins wait until the text has ended because their normals depend on the middle of the whole
    // model, and later geoprims can still move that middle.
    for (ModelSource& model : *models)
      for (Part& part : model.parts)
        for (Geoprim& g : part.geoprims)
          if (g.skinned && !FinishSkin(g, Middle(model))) return false;
    return true;
  }

 private:
  // Reads one integer within low..high, both included. On failure *value keeps its old content.
  // The bounds passed here are never negative and fit 32 bits, so the cast loses nothing.
  bool Count(std::istringstream& words, int64_t low, int64_t high, uint32_t* value) {
    std::string text;
    int64_t parsed = 0;
    if (!(words >> text) || !ParseInteger(text, low, high, &parsed)) return false;
    *value = static_cast<uint32_t>(parsed);
    return true;
  }

  // Statements about the model are handled first and return. What falls through belongs to the
  // current geoprim and is checked against its kind before being passed on. `models` includes
  // `model` as its last element.
  bool Statement(const std::string& keyword, std::istringstream& words, ModelSource& model,
                 std::vector<ModelSource>& models) {
    if (keyword == "variations") return Count(words, 1, 256, &model.variations) || lines.Fail("variations 1..256");
    if (keyword == "variation") return Count(words, 0, 255, &model.variation) || lines.Fail("variation 0..255");
    if (keyword == "drawable") return Count(words, 0, 1, &model.drawable) || lines.Fail("drawable 0 or 1");
    if (keyword == "matrix") {
      for (float& value : model.matrix) {
        std::string text;
        if (!(words >> text) || !ParseFloat(text, &value)) return lines.Fail("matrix wants 16 numbers");
      }
      return true;
    }
    if (keyword == "part") {
      Part part;
      std::string flag;
      if (!(words >> part.name) || ((words >> flag) && flag != "off")) return lines.Fail("expected: part NAME [off]");
      part.enabled = flag != "off";
      // A model has either the one unnamed part or only named ones. Clearing the list below would
      // otherwise throw geoprims away.
      if (!model.named && !model.parts[0].geoprims.empty())
        return lines.Fail("a part after geoprims outside any part");
      // Only the first part statement removes the unnamed placeholder; later ones must keep the
      // parts already read.
      if (!model.named) model.parts.clear();
      model.named = true;
      model.parts.push_back(std::move(part));
      // Until the new part has a geoprim of its own, statements such as vertices are refused
      // instead of going to the previous part's last geoprim.
      geoprim = nullptr;
      return true;
    }
    if (keyword == "geoprim") {
      Geoprim added;
      if (!(words >> added.method)) return lines.Fail("expected: geoprim METHOD");
      model.parts.back().geoprims.push_back(std::move(added));
      // Taken after the push, since the push may move the list. It stays valid until the next
      // geoprim, part or model is added.
      geoprim = &model.parts.back().geoprims.back();
      return true;
    }
    if (keyword == "texture") {
      TextureEntry entry;
      std::string shape;
      if (!(words >> entry.group)) return lines.Fail("expected: texture GROUP SHAPE...");
      while (words >> shape) {
        // The name has to fit the four name bytes of a TAR record.
        if (shape.size() > 4) return lines.Fail("a shape name has at most four characters: " + shape);
        entry.shapes.push_back(shape);
      }
      if (entry.shapes.empty()) return lines.Fail("expected: texture GROUP SHAPE...");
      model.textures.push_back(std::move(entry));
      return true;
    }
    if (keyword == "skinned") {
      Geoprim added;
      std::string form, texture;
      if (!(words >> added.method >> form) || (form != "software" && form != "device") ||
          ((words >> texture) && texture != "textured" && texture != "shadow"))
        return lines.Fail("expected: skinned NAME software|device [textured|shadow]");
      if (form == "device" && texture == "textured") return lines.Fail("a textured skinned mesh is skinned in software");
      if (form == "software" && texture == "shadow") return lines.Fail("a shadow skinned mesh is skinned on the device");
      // A skinned mesh's name becomes the name of a method written into this module, so it has to
      // be unique over the models read so far, the current one included.
      for (const ModelSource& other : models)
        for (const Part& part : other.parts)
          for (const Geoprim& g : part.geoprims)
            if (g.skinned && g.method == added.method) return lines.Fail("a second skinned mesh " + added.method);
      added.skinned = true;
      added.line = lines.Line();
      added.skin.device = form == "device";
      added.skin.textured = texture == "textured";
      added.skin.shadow = texture == "shadow";
      model.parts.back().geoprims.push_back(std::move(added));
      geoprim = &model.parts.back().geoprims.back();
      return true;
    }
    if (keyword == "child") return Child(words, model, models);
    // The current model is the last in the list, so the size is its place in the text counted from
    // 1.
    if (keyword == "parameter") return Parameter(words, model, models.size());
    if (keyword == "assign") {
      std::string name, value;
      int64_t parsed = 0;
      // Both signed and unsigned spellings of a 32-bit word are taken: -1 and 4294967295 store the
      // same bits.
      if (!(words >> name >> value) || !ParseInteger(value, INT32_MIN, UINT32_MAX, &parsed))
        return lines.Fail("expected: assign NAME VALUE");
      model.assignments.emplace_back(name, static_cast<uint32_t>(parsed));
      return true;
    }
    static const std::set<std::string> kGeoprimStatements = {"primitives", "state", "vertices", "vertex", "indices",
                                                             "floats",     "words", "library",  "tars"};
    static const std::set<std::string> kSkinStatements = {"palette", "entry", "bones"};
    const bool skinStatement = kSkinStatements.count(keyword) != 0;
    if (!kGeoprimStatements.count(keyword) && !skinStatement) return lines.Fail("unknown statement " + keyword);
    if (!geoprim) return lines.Fail(keyword + " outside a geoprim");
    // The two kinds differ in two cases. A skin statement in a plain geoprim is always an error. A
    // geoprim statement in a skinned mesh is an error only for floats, words and library, and for
    // tars unless the mesh is textured, because FinishSkin supplies the remaining arguments
    // itself.
    if (skinStatement != geoprim->skinned &&
        (skinStatement || keyword == "floats" || keyword == "words" || keyword == "library" ||
         (keyword == "tars" && !geoprim->skin.textured)))
      return lines.Fail(keyword + (skinStatement ? " outside a skinned mesh" : " in a skinned mesh"));
    if (skinStatement) return SkinStatement(keyword, words, geoprim->skin);
    return GeoprimStatement(keyword, words, model);
  }

  // The geoprim's last argument, a block of floats or words, becomes the
  // value of the model's parameter NAME.
  bool Parameter(std::istringstream& words, ModelSource& model, size_t modelNumber) {
    std::string name;
    if (!(words >> name)) return lines.Fail("expected: parameter NAME");
    // Handled apart because a state argument has no data lines and would fail the checks below.
    if (name == kStateParameter) return StateParameter(model, modelNumber);
    if (!geoprim || geoprim->skinned || geoprim->arguments.empty()) return lines.Fail("parameter after no argument");
    Argument& argument = geoprim->arguments.back();
    // A library or tars argument has no data of its own to point the table at, and vertex and
    // index blocks are not values.
    if (argument.data.empty() || argument.vertices || argument.indices)
      return lines.Fail("a parameter's value is a floats or words argument");
    if (!argument.parameter.empty()) return lines.Fail("the argument is already parameter " + argument.parameter);
    // Names are unique within the model, over its parts, since they all end up in one table.
    for (const Part& part : model.parts)
      for (const Geoprim& g : part.geoprims)
        for (const Argument& other : g.arguments)
          if (other.parameter == name) return lines.Fail("a second parameter " + name);
    argument.parameter = name;
    return true;
  }

  // The state above becomes the model's own block, numbered by the model's
  // place in the text so that no other model of the module shares it (the
  // "UID" statement also has the loader release it with the module).
  bool StateParameter(ModelSource& model, size_t modelNumber) {
    if (!geoprim || geoprim->arguments.empty() || !geoprim->arguments.back().state)
      return lines.Fail(std::string("parameter ") + kStateParameter + " names no state above it");
    Argument& argument = geoprim->arguments.back();
    if (!argument.parameter.empty()) return lines.Fail("the argument is already parameter " + argument.parameter);
    // A state text S in the second model becomes "S;UID=2", while the same S in the first becomes
    // "S;UID=1", so the two get separate blocks.
    const std::string own = argument.stateText + ";UID=" + std::to_string(modelNumber);
    // A model has one such block. Several of its geoprims may name it, but only with the same
    // state text.
    if (!model.ownState.empty() && model.ownState != own)
      return lines.Fail(std::string("the model's ") + kStateParameter + " is '" + model.ownState + "', not '" + own +
                        "'");
    // The first state so named holds the table's entry; the others share its block.
    if (model.ownState.empty()) argument.parameter = kStateParameter;
    model.ownState = own;
    // stateText and word have to change together: Writer declares the block from the first, and
    // the geoprim refers to it through the second.
    argument.stateText = own;
    argument.word = quoted("RUNTIME_ALLOC::" + own);
    return true;
  }

  // Looks the child up among the models read so far. As a parent can take only models from before
  // it, the chains cannot form a loop.
  bool Child(std::istringstream& words, ModelSource& model, std::vector<ModelSource>& models) {
    static const std::array<std::string, 3> kChains = {"same", "local", "product"};
    std::string chain, name;
    if (!(words >> chain >> name)) return lines.Fail("expected: child same|local|product NAME");
    const auto which = std::find(kChains.begin(), kChains.end(), chain);
    if (which == kChains.end()) return lines.Fail("no chain " + chain);
    const auto child = std::find_if(models.begin(), models.end(), [&](const ModelSource& m) { return m.name == name; });
    if (child == models.end()) return lines.Fail("no model " + name + " before this one");
    // The list searched includes the current model, so naming itself is caught here. A second
    // parent is refused because a model record has a single link to its next sibling.
    if (child->child || &*child == &model) return lines.Fail(name + " is already a child");
    child->child = true;
    // Reading order is chain order: the first name becomes the head in the parent's record and the
    // others are reached through NextOf.
    model.chains[static_cast<size_t>(which - kChains.begin())].push_back(name);
    return true;
  }

  // The middle of the model's bounding box.
  static Point3 Middle(const ModelSource& model) {
    // Without vertices the middle is the origin.
    if (model.positions.empty()) return {};
    Point3 low = model.positions[0], high = low;
    for (const std::array<float, 3>& p : model.positions)
      for (int i = 0; i < 3; ++i) low[i] = std::min(low[i], p[i]), high[i] = std::max(high[i], p[i]);
    // The middle of the box, not the mean of the vertices: x values 0, 0, 0 and 4 give 2, not 1,
    // so a densely modelled end does not pull it over.
    return {(low[0] + high[0]) / 2, (low[1] + high[1]) / 2, (low[2] + high[2]) / 2};
  }

  // A software-skinned mesh's vertices with their normals (X Y Z ENTRY NX NY
  // NZ COLOUR [U V], skinned_method.h), each face its own corners, and its
  // indices over them.
  bool WriteLitVertices(Geoprim& g, const Point3& outside, Argument* vertices, Argument* indices) {
    const Skin& skin = g.skin;
    std::vector<Point3> positions;
    for (const std::vector<std::string>& values : skin.vertices) {
      Point3 p{};
      // The result needs no check: a vertex line whose position did not parse has already ended
      // the reading.
      for (int i = 0; i < 3; ++i) ParseFloat(values[i], &p[i]);
      positions.push_back(p);
    }
    // FlatShadedMesh requires indices within the positions. This can be checked only now, because
    // the indices statement may stand before or after the vertices.
    for (uint32_t index : skin.indices)
      if (index >= positions.size())
        return lines.FailAt(g.line, "the skinned mesh " + g.method + " names vertex " + std::to_string(index) +
                                        " of " + std::to_string(positions.size()));
    const FlatMesh mesh = FlatShadedMesh(positions, skin.indices, outside);
    // Indices are written as 16-bit halves, so 65535 is the highest vertex they can name and 65536
    // vertices are the most allowed.
    if (mesh.sources.size() > 0x10000)
      return lines.FailAt(g.line, "the skinned mesh " + g.method + " has more than 65536 vertices with its normals");
    vertices->data.clear();
    for (size_t v = 0; v < mesh.sources.size(); ++v) {
      const std::vector<std::string>& values = skin.vertices[mesh.sources[v]];
      for (size_t i = 0; i < values.size(); ++i) {
        // The values as read are X Y Z ENTRY COLOUR and perhaps U V, so number 4 is the colour.
        // Writing three normal values before it turns 5 values into 8, or 7 into 10.
        if (i == 4) {  // the normal goes before the colour
          for (float n : mesh.normals[v]) vertices->data += "  float " + Float(n) + "\n";
          vertices->data += "  word " + values[i] + "\n";
          continue;
        }
        float value = 0;
        ParseFloat(values[i], &value);  // read once already
        vertices->data += "  float " + Float(value) + "\n";
      }
    }
    // WriteGeoprim puts this count into the geoprim's header and the skinned method, so it has to
    // match the rewritten lines.
    vertices->count = static_cast<uint32_t>(mesh.sources.size());
    indices->data.clear();
    for (uint32_t index : mesh.indices) indices->data += "  half " + std::to_string(index) + "\n";
    // An odd number of halves ends off a word boundary: 3 indices take 6 bytes and are padded to
    // 8.
    indices->data += "align 4\n";
    return true;
  }

  // A skinned mesh's arguments in its method's order (skinned_method.h),
  // once its statements are checked.
  bool FinishSkin(Geoprim& g, const Point3& outside) {
    const Skin& skin = g.skin;
    const std::string fault = "the skinned mesh " + g.method + " ";
    const auto fail = [&](const std::string& message) { return lines.FailAt(g.line, fault + message); };
    // Tells whether exactly one argument has the given flag set.
    const auto one = [&](bool Argument::*kind) {
      return std::count_if(g.arguments.begin(), g.arguments.end(), [&](const Argument& a) { return a.*kind; }) == 1;
    };
    if (!skin.palette || skin.entries.size() != size_t{skin.counts[0]} + skin.counts[1] + skin.counts[2])
      return fail("wants a palette and each of its entries");
    if (skin.bones.empty()) return fail("wants its bones");
    // The low byte of each word is a bone number. A zero word is an unused slot, or bone 0 with no
    // weight, and needs no check.
    for (const std::array<uint32_t, 4>& entry : skin.entries)
      for (int i = 0; i < 3; ++i)
        if (entry[i] && (entry[i] & 0xFF) >= skin.boneCount)
          return fail("names bone " + std::to_string(entry[i] & 0xFF) + " of " +
                            std::to_string(skin.boneCount));
    const size_t tars = std::count_if(g.arguments.begin(), g.arguments.end(),
                                      [](const Argument& a) { return !a.tarGroup.empty(); });
    // The total together with one of each kind leaves no room for other arguments. This is what
    // makes the lookups through `find` below sure to hit.
    if (g.arguments.size() != 3 + tars || !one(&Argument::state) || !one(&Argument::vertices) ||
        !one(&Argument::indices))
      return fail("wants one state, one vertices and one indices statement");
    if (tars != (skin.textured ? 1u : 0u)) return fail(skin.textured ? "wants one tars statement" : "has no texture");
    const auto find = [&](bool Argument::*kind) -> Argument& {
      return *std::find_if(g.arguments.begin(), g.arguments.end(), [&](const Argument& a) { return a.*kind; });
    };
    const auto texture = std::find_if(g.arguments.begin(), g.arguments.end(),
                                      [](const Argument& a) { return !a.tarGroup.empty(); });
    // A copy, because the iterator dies when the argument list is replaced below.
    const Argument textureArgument = texture != g.arguments.end() ? *texture : Argument{};
    if (find(&Argument::vertices).count == 0) return fail("has no vertices");
    // Has to come before the new list is built, since that list takes copies of the vertices and
    // indices arguments.
    if (!skin.device && !WriteLitVertices(g, outside, &find(&Argument::vertices), &find(&Argument::indices)))
      return false;
    // Also registers the name for import, without which the module text would use a symbol it
    // never declares.
    const auto library = [&](const std::string& name, uint32_t count) {
      libraries.insert(name);
      Argument argument;
      argument.count = count;
      argument.word = quoted(name);
      return argument;
    };
    Argument layout;
    layout.count = static_cast<uint32_t>(skin.entries.size());
    for (const std::array<uint32_t, 4>& entry : skin.entries)
      layout.data += "  word " + std::to_string(entry[0]) + " " + std::to_string(entry[1]) + " " +
                     std::to_string(entry[2]) + " 0\n";
    // The new list is built in full from copies before the old arguments go away. The vertices are
    // the fifth entry here, or the sixth after one of the inserts below; WriteGeoprim names their
    // label by that place.
    g.arguments = {layout,
                   library(skin.bones, skin.boneCount),
                   library("QXGL::ViewPort::gpModelViewProjectionMatrix", 1),
                   find(&Argument::state),
                   find(&Argument::vertices),
                   find(&Argument::indices),
                   library("QXGL::ViewPort::gpModelMatrix", 1),
                   library("QXGL::ViewPort::gpViewMatrix", 1),
                   library("QXGL::ViewPort::gpProjectionMatrix", 1)};
    // The texture follows the state, the shadow colour the matrix (skinned_method.h).
    if (skin.textured) g.arguments.insert(g.arguments.begin() + 4, textureArgument);
    // Position 3 is just behind the matrix. It cannot meet the texture insert: shadow meshes are
    // device-skinned and textured ones software-skinned, so at most one argument is inserted.
    if (skin.shadow) g.arguments.insert(g.arguments.begin() + 3, library("gShadowColour", 1));
    // The software form draws lit by the render facade's body light block.
    if (!skin.device) g.arguments.push_back(library("gpIrradiance", 1));
    return true;
  }

  // Handles palette, bones and, as the remaining case, entry. The palette has to come before the
  // entries because its counts decide how many bones each entry reads.
  bool SkinStatement(const std::string& keyword, std::istringstream& words, Skin& skin) {
    if (keyword == "palette") {
      if (skin.palette) return lines.Fail("a second palette");
      for (uint32_t& count : skin.counts)
        if (!Count(words, 0, 129, &count)) return lines.Fail("expected: palette THREE TWO ONE");
      // Each count is at most 129, so the sum cannot overflow. The limit depends on where the mesh
      // is skinned.
      const uint32_t total = skin.counts[0] + skin.counts[1] + skin.counts[2];
      if (total == 0 || total > (skin.device ? kDeviceSkinEntries : 129))
        return lines.Fail("a palette of 1.." + std::to_string(skin.device ? kDeviceSkinEntries : 129) + " entries");
      // Set only after the counts have passed, so entry and vertex lines can take them as valid.
      skin.palette = true;
      return true;
    }
    if (keyword == "bones") {
      std::string name;
      if (!skin.bones.empty() || !(words >> name) || !Count(words, 1, 256, &skin.boneCount))
        return lines.Fail("expected one: bones LIBRARY COUNT");
      skin.bones = name;
      return true;
    }
    // entry BONE WEIGHT...: as many pairs as the entry's place in the palette wants.
    const size_t k = skin.entries.size();
    if (!skin.palette) return lines.Fail("entry before the palette");
    // With "palette 2 1 1", entries 0 and 1 take three bones, entry 2 takes two and entry 3 takes
    // one.
    const uint32_t used = k < skin.counts[0] ? 3 : k < skin.counts[0] + skin.counts[1] ? 2 : 1;
    if (k >= skin.counts[0] + skin.counts[1] + skin.counts[2]) return lines.Fail("more entries than the palette");
    // Weight and bone share a word: 0.3 is 0x3E99999A, its low byte is dropped, and with bone 5
    // the word is 0x3E999905. The weight loses a little precision, and a bone number has to fit 8
    // bits.
    std::array<uint32_t, 4> entry{};
    for (uint32_t i = 0; i < used; ++i) {
      uint32_t bone = 0;
      std::string text;
      float weight = 0;
      if (!Count(words, 0, 255, &bone) || !(words >> text) || !ParseFloat(text, &weight))
        return lines.Fail("entry " + std::to_string(k) + " wants " + std::to_string(used) + " bones and weights");
      // The weight's low byte carries the bone.
      entry[i] = (std::bit_cast<uint32_t>(weight) & ~0xFFu) | bone;
    }
    skin.entries.push_back(entry);
    return true;
  }

  // Takes the whole line into `values` first. primitives and vertex change what is already there
  // and return; the other keywords each build one argument and append it.
  bool GeoprimStatement(const std::string& keyword, std::istringstream& words, ModelSource& model) {
    std::vector<std::string> values;
    for (std::string value; words >> value;) values.push_back(value);
    // The loop above leaves the stream in a failed state. Resetting it and emptying its text gives
    // Run's check for leftover words a clean, empty line.
    words.clear();
    words.str("");
    if (keyword == "primitives") {
      int64_t count = 0;
      if (values.size() != 1 || !ParseInteger(values[0], 0, UINT32_MAX, &count))
        return lines.Fail("expected: primitives N");
      geoprim->primitives = count;
      return true;
    }
    if (keyword == "vertex") {
      // Vertex lines attach to the last argument, so any other argument statement in between ends
      // the block.
      if (geoprim->arguments.empty() || !geoprim->arguments.back().vertices)
        return lines.Fail("vertex outside a vertices argument");
      if (values.size() < 3) return lines.Fail("a vertex starts with its position");
      if (geoprim->skinned) {
        const Skin& skin = geoprim->skin;
        int64_t entry = 0;
        if (values.size() != (skin.textured ? 7u : 5u) || !ParseInteger(values[3], 0, 255, &entry) ||
            !values[4].starts_with("0x"))
          return lines.Fail(skin.textured ? "a textured skinned vertex is: X Y Z ENTRY 0xCOLOUR U V"
                                          : "a skinned vertex is: X Y Z ENTRY 0xCOLOUR");
        // The entry number is an index into the palette, which therefore has to be read before the
        // first vertex line. With "palette 2 1 1" the valid entries are 0 to 3.
        if (!skin.palette || entry >= skin.counts[0] + skin.counts[1] + skin.counts[2])
          return lines.Fail("a vertex names entry " + values[3] + " past its palette");
      }
      Argument& argument = geoprim->arguments.back();
      // The raw words are kept because the normals are still unknown. The lines added to the
      // argument below are replaced later for such a mesh.
      if (geoprim->skinned && !geoprim->skin.device) geoprim->skin.vertices.push_back(values);
      std::array<float, 3> position{};
      for (size_t i = 0; i < values.size(); ++i) {
        int64_t word = 0;
        float value = 0;
        // A 0x value is stored as a bit pattern, such as a colour, and anything else as a float.
        // So 255 becomes the float 255 while 0xFF becomes the word 0xFF.
        if (values[i].starts_with("0x") && ParseInteger(values[i], 0, UINT32_MAX, &word)) {
          if (i < 3) return lines.Fail("a vertex position is three numbers");
          argument.data += "  word " + values[i] + "\n";
        } else if (ParseFloat(values[i], &value)) {
          if (i < 3) position[i] = value;
          argument.data += "  float " + Float(value) + "\n";
        } else {
          return lines.Fail("'" + values[i] + "' is not a vertex value");
        }
      }
      model.positions.push_back(position);
      ++argument.count;
      return true;
    }
    Argument argument;
    if (keyword == "vertices") {
      if (!values.empty()) return lines.Fail("vertices takes the vertex lines below");
      argument.vertices = true;
    } else if (keyword == "state") {
      if (values.empty()) return lines.Fail("expected: state TEXT");
      // Words are joined by single spaces, so state lines that differ only in spacing give the
      // same text and share one block.
      std::string text = values[0];
      for (size_t i = 1; i < values.size(); ++i) text += " " + values[i];
      argument.count = 1;
      argument.state = true;
      argument.stateText = text;
      argument.word = quoted("RUNTIME_ALLOC::" + text);
    } else if (keyword == "tars") {
      if (values.size() != 1) return lines.Fail("expected: tars GROUP");
      if (std::none_of(model.textures.begin(), model.textures.end(),
                       [&](const TextureEntry& entry) { return entry.group == values[0]; }))
        return lines.Fail("no texture group " + values[0] + " before this line");
      // Taken at this point, so a variations statement has to stand above the tars line to count
      // here.
      argument.count = model.variations;
      // Only the group is kept. The label number depends on the entries of earlier groups, and
      // more of them may still follow, so TarLabel works it out when writing.
      argument.tarGroup = values[0];
    } else if (keyword == "library") {
      if (values.size() != 1) return lines.Fail("expected: library NAME");
      argument.count = 1;
      argument.word = quoted(values[0]);
      libraries.insert(values[0]);
    } else {  // indices, floats, words
      if (values.empty()) return lines.Fail(keyword + " wants values");
      for (const std::string& value : values) {
        int64_t parsed = 0;
        float number = 0;
        // Indices are stored in 16 bits.
        if (keyword == "indices" && !ParseInteger(value, 0, 0xFFFF, &parsed)) return lines.Fail("an index is 0..65535");
        if (keyword == "indices" && geoprim->skinned) geoprim->skin.indices.push_back(static_cast<uint32_t>(parsed));
        if (keyword == "words" && !ParseInteger(value, INT32_MIN, UINT32_MAX, &parsed))
          return lines.Fail("'" + value + "' is not a word");
        if (keyword == "floats" && !ParseFloat(value, &number)) return lines.Fail("'" + value + "' is not a number");
        argument.data += keyword == "indices" ? "  half " + value + "\n"
                         : keyword == "words" ? "  word " + value + "\n"
                                              : "  float " + Float(number) + "\n";
      }
      // The number of values; the padding after indices is not counted.
      argument.count = static_cast<uint32_t>(values.size());
      if (keyword == "indices") {
        argument.data += "align 4\n";
        argument.indices = true;
      }
    }
    geoprim->arguments.push_back(std::move(argument));
    return true;
  }

  StatementText lines;
  // The geoprim that statements apply to, or null right after a model or part statement. It points
  // into the model list given to Run.
  Geoprim* geoprim = nullptr;

 public:
  // Names used by library arguments and skinned meshes. Writer adds the assignment names and
  // imports each once.
  std::set<std::string> libraries;
};

// The module text of the models.
class Writer {
 public:
  // Both arguments are held by reference and have to outlive the writer.
  Writer(const std::vector<ModelSource>& models, const Reader& reader) : models(models), reader(reader) {}

  // Collecting names in sets gives one declaration for each, in sorted order, however often the
  // models use them.
  std::string Run() {
    text = "section .data\nalign 4\n";
    std::set<std::string> methods;
    // Skinned methods are left out of the imports because WriteGeoprim writes them into this
    // module itself.
    for (const ModelSource& model : models)
      for (const Part& part : model.parts)
        for (const Geoprim& geoprim : part.geoprims)
          if (!geoprim.skinned) methods.insert(geoprim.method);
    for (const std::string& method : methods) text += "import " + quoted(method) + " RenderMethod\n";
    std::set<std::string> libraries = reader.libraries;
    for (const ModelSource& model : models)
      for (const auto& assignment : model.assignments) libraries.insert(assignment.first);
    for (const std::string& library : libraries) text += "import " + quoted(library) + "\n";
    // Geoprims with equal state text, even in different models, refer to one block, so it is
    // declared once.
    std::set<std::string> states;
    for (const ModelSource& model : models)
      for (const Part& part : model.parts)
        for (const Geoprim& geoprim : part.geoprims)
          for (const Argument& argument : geoprim.arguments)
            if (argument.state) states.insert(argument.stateText);
    for (const std::string& state : states) text += "runtime QXGL::GeoPrimState " + quoted(state) + "\n";
    for (size_t m = 0; m < models.size(); ++m) Model(m);
    return text;
  }

 private:
  // Labels start with the model's place in the list, not its name, so they are unique across the
  // module.
  static std::string Prefix(size_t model) { return "model" + std::to_string(model) + "_"; }

  // The sibling after this model in its parent's chain: for a chain a, b, c the result for b is c,
  // and for c it is 0. The first match is the only one, since a model has at most one parent.
  std::string NextOf(const std::string& name) const {
    for (const ModelSource& model : models)
      for (const std::vector<std::string>& chain : model.chains)
        for (size_t c = 0; c + 1 < chain.size(); ++c)
          if (chain[c] == name) return quoted(chain[c + 1]);
    return "0";
  }

  // Writes the tables first and the record last, as the record needs their labels. A table the
  // model does not have is given as 0.
  void Model(size_t m) {
    const ModelSource& model = models[m];
    const std::string prefix = Prefix(m);
    std::string partNames = "0", partRecords = "0", textures = "0", assignments = "0";
    if (model.named) {
      partNames = prefix + "names";
      partRecords = prefix + "parts";
      text += "local " + partNames + "\n  word";
      for (size_t p = 0; p < model.parts.size(); ++p) text += " " + prefix + "name" + std::to_string(p);
      // After a leading word 0 there are four bytes per part, the third of which is 1 for an
      // enabled part and 0 for one marked off.
      text += "\nlocal " + partRecords + "\n  word 0\n";
      for (const Part& part : model.parts) text += std::string("  byte 0 0 ") + (part.enabled ? "1" : "0") + " 0\n";
      for (size_t p = 0; p < model.parts.size(); ++p)
        text += "local " + prefix + "name" + std::to_string(p) + "\n  string " + quoted(model.parts[p].name) +
                "\nalign 4\n";
    }
    // The list is filled as a side effect of Geoprims, so it has to be emptied before that call
    // and turned into a table only after it.
    parameters.clear();
    Geoprims(m);
    const std::string parameterTable = Parameters(m);
    if (!model.textures.empty()) textures = Textures(m);
    if (!model.assignments.empty()) {
      assignments = prefix + "assignments";
      text += "local " + assignments + "\n  word " + std::to_string(model.assignments.size()) + "\n";
      for (const auto& [name, value] : model.assignments)
        text += "  word " + quoted(name) + " " + std::to_string(value) + "\n";
    }
    Record(model, parameterTable, partNames, partRecords, textures, assignments, prefix + "geoprims");
  }

  // The parameter table: per parameter its name, its size in bytes, a word
  // 0 and its value; "0 0" without parameters, else the table's label and
  // count.
  std::string Parameters(size_t m) {
    // The result fills two words of the model record, so both cases have to give two values.
    if (parameters.empty()) return "0 0";
    const std::string prefix = Prefix(m);
    // The names are gathered apart and written after the table, so that the four-word rows stay
    // next to each other.
    std::string table = "local " + prefix + "parameters\n", names;
    for (size_t p = 0; p < parameters.size(); ++p) {
      const std::string name = prefix + "parameter" + std::to_string(p);
      table += "  word " + name + " " + std::to_string(parameters[p].bytes) + " 0 " + parameters[p].value + "\n";
      names += "local " + name + "\n  string " + quoted(parameters[p].name) + "\nalign 4\n";
    }
    text += table + names;
    return prefix + "parameters " + std::to_string(parameters.size());
  }

  void Geoprims(size_t m) {
    const ModelSource& model = models[m];
    const std::string prefix = Prefix(m);
    // Held back until the end: WriteGeoprim appends to `text` meanwhile, and writing straight away
    // would put its blocks in the middle of the table.
    std::string table = "local " + prefix + "geoprims\n  word 0\n";
    for (size_t p = 0; p < model.parts.size(); ++p) {
      const std::vector<Geoprim>& geoprims = model.parts[p].geoprims;
      // One run per part: the number of its geoprims, then their labels. An unnamed model has a
      // single run.
      table += "  word " + std::to_string(geoprims.size());
      for (size_t g = 0; g < geoprims.size(); ++g) {
        const std::string name = prefix + "g" + std::to_string(p) + "_" + std::to_string(g);
        table += " " + name;
        WriteGeoprim(model, m, geoprims[g], name);
      }
      table += "\n";
    }
    text += table;
  }

  void WriteGeoprim(const ModelSource& source, size_t m, const Geoprim& geoprim, const std::string& name) {
    uint32_t vertices = 0, indices = 0;
    for (const Argument& argument : geoprim.arguments) {
      if (argument.vertices) vertices = std::max(vertices, argument.count);
      if (argument.indices) indices = std::max(indices, argument.count);
    }
    // Without an explicit number the geoprim counts as a triangle list: 36 indices give 12
    // primitives, and with no indices 24 vertices give 8.
    const int64_t primitives = geoprim.primitives >= 0 ? geoprim.primitives : (indices ? indices : vertices) / 3;
    if (geoprim.skinned) {
      SkinnedMethod method;
      method.name = geoprim.method;
      method.device = geoprim.skin.device;
      method.textured = geoprim.skin.textured;
      method.shadow = geoprim.skin.shadow;
      // The vertices follow Layout, Bones, MVPMatrix, State and a texture or
      // the shadow colour.
      method.vertices = name + (geoprim.skin.textured || geoprim.skin.shadow ? "_a6" : "_a5");
      method.vertexCount = vertices;
      std::copy(std::begin(geoprim.skin.counts), std::end(geoprim.skin.counts), method.counts);
      text += SkinnedMethodText(method);
    }
    // The geoprim block: its method, a 1 and the header label, then a count and an address per
    // argument.
    std::string block = "local " + name + "\n  word " + quoted(geoprim.method) + " 1 " + name + "_a0";
    // The header _a0 holds the index, vertex and primitive counts, so argument labels start at
    // _a1.
    std::string data = "local " + name + "_a0\n  word " + std::to_string(indices) + " " + std::to_string(vertices) +
                       " " + std::to_string(primitives) + " 0\n";
    for (size_t a = 0; a < geoprim.arguments.size(); ++a) {
      const Argument& argument = geoprim.arguments[a];
      const std::string label = name + "_a" + std::to_string(a + 1);
      // The records are written by Textures, so only the count and label are needed here and no
      // data follows.
      if (!argument.tarGroup.empty()) {
        block += " " + std::to_string(argument.count) + " " + TarLabel(source, m, argument.tarGroup);
        continue;
      }
      block += " " + std::to_string(argument.count) + " " + (argument.word.empty() ? label : argument.word);
      // Arguments with a word point at a symbol declared elsewhere; only the others need a data
      // block under their label.
      if (argument.word.empty()) data += "local " + label + "\n" + argument.data;
      // The count times 4 is the size in bytes, since floats and words take 4 bytes each. A state
      // has count 1 and so gets size 4, with its symbol as the value.
      if (!argument.parameter.empty())
        parameters.push_back({argument.parameter, 4 * argument.count, argument.word.empty() ? label : argument.word});
    }
    text += block + "\n" + data;
  }

  // The texture groups in the order of their first entries.
  static std::vector<std::string> Groups(const ModelSource& model) {
    std::vector<std::string> groups;
    for (const TextureEntry& entry : model.textures)
      if (std::find(groups.begin(), groups.end(), entry.group) == groups.end()) groups.push_back(entry.group);
    return groups;
  }

  // The label of the TARs of the group's first entry, numbered as Textures writes them.
  static std::string TarLabel(const ModelSource& model, size_t m, const std::string& group) {
    size_t tar = 0;
    for (const std::string& name : Groups(model)) {
      if (name == group) break;
      tar += std::count_if(model.textures.begin(), model.textures.end(),
                           [&](const TextureEntry& entry) { return entry.group == name; });
    }
    return Prefix(m) + "tars" + std::to_string(tar);
  }

  // Writes the TAR records straight to `text` and keeps the table of groups back until the records
  // are done. Entries are numbered group by group, not in reading order.
  std::string Textures(size_t m) {
    const ModelSource& model = models[m];
    const std::string prefix = Prefix(m);
    const std::vector<std::string> groups = Groups(model);
    std::string table = "local " + prefix + "textures\n";
    size_t tar = 0;
    for (size_t g = 0; g < groups.size(); ++g) {
      std::vector<std::string> entries;
      for (const TextureEntry& entry : model.textures) {
        if (entry.group != groups[g]) continue;
        const std::string label = prefix + "tars" + std::to_string(tar++);
        entries.push_back(label);
        for (uint32_t v = 0; v < model.variations; ++v) {
          // Two shapes x and y over four variations give x, y, y, y.
          const std::string& shape = entry.shapes[std::min<size_t>(v, entry.shapes.size() - 1)];
          // The first record carries two labels, one for the entry as a whole and one for its
          // variation 0. The others follow directly, so the entry's label is the start of an array
          // with a 48-byte step.
          text += std::string("align 4\n") + (v == 0 ? "local " + label + "\n" : "") + "local " + label + "_" +
                  std::to_string(v) + " QXGL::TAR\n  zero " + std::to_string(kTarNameOffset) + "\n  byte";
          for (size_t c = 0; c < 4; ++c) {
            // Names shorter than four characters are filled up with zero bytes: "ab" becomes 97 98
            // 0 0.
            text += ' ';
            text += std::to_string(c < shape.size() ? static_cast<uint8_t>(shape[c]) : 0);
          }
          text += "\n  zero " + std::to_string(kTarRecordBytes - kTarNameOffset - 4) + "\n";
        }
      }
      table += "  word " + prefix + "group" + std::to_string(g) + " " + std::to_string(entries.size());
      for (const std::string& entry : entries) table += " " + entry;
      table += "\n";
    }
    // A zero word in place of a group name ends the table, as its length is stored nowhere else in
    // it.
    table += "  word 0\n";
    for (size_t g = 0; g < groups.size(); ++g)
      table += "local " + prefix + "group" + std::to_string(g) + "\n  string " + quoted(groups[g]) + "\nalign 4\n";
    text += table;
    return prefix + "textures";
  }

  // Prints the model's fixed record. The order and number of the words are the layout itself, so a
  // value may not be left out; absent things are written as 0.
  void Record(const ModelSource& model, const std::string& parameterTable, const std::string& partNames,
              const std::string& partRecords,
              const std::string& textures, const std::string& assignments, const std::string& geoprims) {
    std::array<float, 3> low{}, high{};
    // Starting from a real vertex keeps the origin out of the box unless the model reaches it.
    // Without vertices both corners stay zero.
    if (!model.positions.empty()) low = high = model.positions[0];
    for (const std::array<float, 3>& p : model.positions)
      for (int i = 0; i < 3; ++i) low[i] = std::min(low[i], p[i]), high[i] = std::max(high[i], p[i]);
    const std::array<float, 3> centre = {(low[0] + high[0]) / 2, (low[1] + high[1]) / 2, (low[2] + high[2]) / 2};
    // Measured in double from the centre as it is stored, already rounded to float. The conversion
    // back to float may round down, which the step to the next larger float makes up for.
    double radius = 0;
    for (const std::array<float, 3>& p : model.positions)
      radius = std::max(radius, std::hypot(double{p[0]} - centre[0], double{p[1]} - centre[1], double{p[2]} - centre[2]));
    // Rounded up so that every vertex lies inside the stored sphere.
    const float stored = std::nextafter(static_cast<float>(radius), INFINITY);
    std::string chains[3];
    // Only the head of each chain is stored; the siblings are linked through their own records.
    for (int c = 0; c < 3; ++c) chains[c] = model.chains[c].empty() ? "0" : quoted(model.chains[c][0]);
    text += "align 4\n" + std::string(model.local ? "local " : "object ") + quoted(model.name) +
            (model.local ? "\n" : " Model\n");
    text += "  word " + parameterTable + " " + std::to_string(model.variations) + "\n  float";
    for (float value : model.matrix) text += " " + Float(value);
    text += "\n  zero 32\n  float " + Float(low[0]) + " " + Float(low[1]) + " " + Float(low[2]) + " 0 " +
            Float(high[0]) + " " + Float(high[1]) + " " + Float(high[2]) + " 0\n";
    // A model without vertices gets radius 0 itself; the rounding step would have turned it into
    // the smallest float above 0.
    text += "  float " + Float(centre[0]) + " " + Float(centre[1]) + " " + Float(centre[2]) + " " +
            Float(model.positions.empty() ? 0.0f : stored) + "\n";
    // An unnamed model gives 0 parts and null name and part tables, although its geoprim table
    // still has one run.
    text += "  word " + std::to_string(model.named ? model.parts.size() : 0) + " " + partNames + " " + chains[0] +
            " " + chains[1] + " " + chains[2] + " " + NextOf(model.name) + " 0 0 " + textures + " " +
            std::to_string(model.variation) + " " + partRecords + " " + std::to_string(model.drawable) + " " +
            geoprims + " " + assignments + " 0 0 0\n";
  }

  struct ParameterValue {
    std::string name;
    uint32_t bytes;
    std::string value;  // the label of its data, or the symbol of a state block
  };

  const std::vector<ModelSource>& models;
  const Reader& reader;
  std::string text;
  // WriteGeoprim appends to it and Parameters turns it into the table.
  std::vector<ParameterValue> parameters;  // of the model being written
};

}  // namespace

// Looks at the first statement only, so true does not mean the text is valid. The error text is
// local and dropped.
bool IsModelText(std::string_view text) {
  std::string error;
  StatementText lines(text, "", &error);
  std::string keyword;
  std::istringstream words;
  return lines.Next(&keyword, &words) && keyword == "model";
}

// On failure *error holds the message and *moduleText is left untouched.
bool ModelModuleText(std::string_view text, const std::string& source, std::string* moduleText, std::string* error) {
  std::vector<ModelSource> models;
  Reader reader(text, source, error);
  if (!reader.Run(&models)) return false;
  // Checked after reading has ended because a parent stands below its children in the text. The
  // record of a local model is reached through a parent's chain, so one without a parent is
  // refused.
  for (const ModelSource& model : models)
    if (model.local && !model.child) {
      *error = source + ": the local model " + model.name + " is nobody's child";
      return false;
    }
  *moduleText = Writer(models, reader).Run();
  return true;
}

}  // namespace modgen
