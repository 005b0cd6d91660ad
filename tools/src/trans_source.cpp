/*
 * Turns a table of screen transitions into one archive that holds a nested archive per transition.
 * The table is first parsed into records, then each record is written as three small texts for a
 * quad, its skeleton and its animation, and the modgen builders turn those texts into module bytes
 * in memory. An optional picture is added as a shape file before the nested archive is closed and
 * joins the outer one. The first failure ends the build with a message in the caller's error
 * string.
 */
#include "trans_source.h"

#include <sstream>

#include "archive_tool.h"
#include "checked_file.h"
#include "data_source.h"
#include "modgen/bank_source.h"
#include "modgen/module_writer.h"
#include "modgen/skeleton_encoder.h"
#include "picture_tool.h"
#include "platform/files/bigfile.h"

namespace tools {

namespace {

struct Transition {
  std::string base;
  std::string shape;
  std::vector<std::string> curves;
  // Line of the transition statement, counted from 1, kept so that later build errors can point
  // back into the table.
  int line = 0;
};

// Appends records in table order; a curve line belongs to the latest transition above it. The
// failing returns use the comma operator to set the message and yield false in one statement.
bool parseTable(const std::string& text, const std::string& source, std::vector<Transition>* out, std::string* error) {
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string word;
    if (!(words >> word)) continue;
    if (word == "transition") {
      Transition t;
      t.line = number;
      if (!(words >> t.base)) return *error = source + ":" + std::to_string(number) + ": a transition needs a base name", false;
      // A missing second word leaves shape empty, which later means that no shape file is added.
      words >> t.shape;
      out->push_back(std::move(t));
    } else if (word == "curve") {
      if (out->empty()) return *error = source + ":" + std::to_string(number) + ": a curve before any transition", false;
      std::string rest;
      // The rest keeps its leading space, so "curve rx 1" gives " rx 1", and transitionTexts can
      // append it straight after "curve quad".
      std::getline(words, rest);
      out->back().curves.push_back(rest);
    } else {
      return *error = source + ":" + std::to_string(number) + ": unknown statement \"" + word + "\"", false;
    }
  }
  if (out->empty()) return *error = source + ": no transition", false;
  return true;
}

}  // namespace

TransitionTexts transitionTexts(const std::string& base, const std::vector<std::string>& curves) {
  TransitionTexts texts;
  texts.skeleton = "skeleton " + base + "_sk\nbone quad - - 0 0 0\n";
  std::ostringstream bank;
  bank << "bank " << base << "_an\nskeleton " << base << "_sk.skeleton.txt\nanim move " << TRANS_ANIMATION_FRAMES << "\n";
  for (const std::string& curve : curves) bank << "curve quad" << curve << "\n";
  texts.bank = bank.str();
  // Texture coordinates: the captured picture's top left at the screen's top left.
  texts.model = "model " + base +
                "\n"
                "part tran\n"
                "texture TRAN TRAN\n"
                "skinned " + base + "_quad software textured\n"
                "palette 0 0 1\n"
                "entry 0 1\n"
                "bones QXGLAnimationBuffer 1\n"
                "state SetCullEnable=0\n"
                "vertices\n"
                "vertex -2 1.5 0 0 0xFFFFFFFF 0 0\n"
                "vertex 2 1.5 0 0 0xFFFFFFFF 1 0\n"
                "vertex 2 -1.5 0 0 0xFFFFFFFF 1 1\n"
                "vertex -2 -1.5 0 0 0xFFFFFFFF 0 1\n"
                "indices 0 1 2 0 2 3\n"
                "tars TRAN\n";
  return texts;
}

bool buildTransitionArchive(const std::filesystem::path& table, std::vector<uint8_t>* bytes, std::string* error) {
  std::string text;
  std::vector<Transition> transitions;
  if (!readFile(table, &text, error) || !parseTable(text, table.string(), &transitions, error)) return false;
  std::vector<BigfMember> members;
  for (const Transition& t : transitions) {
    const std::string where = table.string() + ":" + std::to_string(t.line) + " (" + t.base + ")";
    const TransitionTexts texts = transitionTexts(t.base, t.curves);
    // The three fixed slots set the member order: model, animation, skeleton.
    std::vector<BigfMember> nested(3);
    modgen::Written model;
    if (!writeModuleText(texts.model, where, &model, error)) return false;
    nested[0] = {t.base + ".o", std::move(model.bytes)};
    // The bank text refers to its skeleton by file name; this reader answers with the text made in
    // memory, whatever name it is asked for, so no skeleton file is needed.
    const auto readSkeleton = [&texts](const std::string&, std::string* out, std::string*) {
      *out = texts.skeleton;
      return true;
    };
    if (!modgen::anim::BuildBankModule(texts.bank, where, readSkeleton, &nested[1].data, error) ||
        !modgen::anim::BuildSkeletonModule(texts.skeleton, where, &nested[2].data, error))
      return false;
    nested[1].name = t.base + "_an.o";
    nested[2].name = t.base + "_sk.o";
    if (!t.shape.empty()) {
      BigfMember shape{t.shape + ".fsh", {}};
      const std::filesystem::path picture = table.parent_path() / (t.shape + ".fsh.txt");
      if (!buildShapeFile({{t.shape, picture}}, ShapeOptions{}, &shape.data, *error)) {
        *error = where + ": " + *error;
        return false;
      }
      nested.push_back(std::move(shape));
    }
    BigfMember member{t.base + ".viv", {}};
    if (!BIGF_build({}, nested, &member.data)) return *error = where + ": the nested archive cannot be built", false;
    members.push_back(std::move(member));
  }
  if (!BIGF_build({}, members, bytes)) return *error = table.string() + ": the archive cannot be built", false;
  return true;
}

}  // namespace tools
