/*
 * Turns the text language into bytes in three steps: parsing, resolving and writing. Parse splits
 * the source into words and fills one LibraryDecl per library statement, keeping wiring and
 * expression arguments as text because they may name things declared further down. Resolve looks
 * those names up, sizes the action and reference slots from the declared counts and fills them
 * with Words. It must run before CheckGraphNumbers and GraphRecord, which follow the behaviour
 * pointer it sets. LibraryImage and GraphRecord then lay the result out through Bytes. A source
 * error is thrown as a Failure, and Assemble turns it into its error message.
 */
#include "bhv_assembler.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <sstream>
#include <type_traits>

#include "behaviour/records.h"

namespace bhvasm {
namespace {

// The counts here decide how many action and reference slots a graph or node of this behaviour
// gets in Resolve. The two vectors hold one size per value, so their lengths are the value counts.
struct BehaviourDecl {
  std::string name;
  uint32_t id = 0;
  uint16_t eventInputs = 0, eventOutputs = 0;
  std::vector<uint32_t> inputs, outputs;
};

// fixed is the number of leading arguments a call has to give; the ones past it are written as
// extra arguments.
struct FunctionDecl {
  std::string name;
  uint32_t id = 0;
  uint16_t fixed = 0, result = 0;
};

// Serves entities and events alike, since LibraryImage writes both with the same layout; the
// length of sizes becomes the stored count.
struct TypeDecl {
  uint32_t id = 0;
  std::vector<uint32_t> sizes;
};

// Takes eight bytes in the output: a 32-bit kind and two 16-bit operands. The same shape holds an
// action or a value reference, so what kind means depends on the slot the word sits in. The
// all-zero default is what a slot keeps when no line wires it.
struct Word {
  uint32_t kind = 0;
  uint16_t a = 0, b = 0;
};

// behaviour stays null when the token is a numeric id that no declaration covers, and id is then
// that number. The line is kept because the behaviour is looked up long after its line was read.
struct NodeDecl {
  std::string name;
  std::string behaviourToken;
  int line = 0;
  uint32_t id = 0;
  const BehaviourDecl* behaviour = nullptr;
  uint8_t xevin = 0, xevout = 0;
  std::vector<uint32_t> xin, xout;
  std::vector<Word> actions, references;
};

// arguments keeps the source words, references the Words that Resolve makes from them in the same
// order. fixed stays 0 for a function known just by its number, which makes its whole argument
// list extra.
struct ExprDecl {
  std::string name;
  std::string functionToken;
  int line = 0;
  uint32_t id = 0;
  uint32_t fixed = 0;
  std::vector<std::string> arguments;
  std::vector<Word> references;
};

// ConstValue has already padded value to a multiple of 4 bytes; the unpadded length is not kept.
struct ConstDecl {
  std::string name;
  std::vector<uint8_t> value;
};

// Words name a node, expression or constant by its position in these vectors, so their order must
// not change once Resolve has run. GraphRecord writes the records in this same order.
struct GraphDecl {
  std::string behaviourName;
  const BehaviourDecl* behaviour = nullptr;
  std::vector<NodeDecl> nodes;
  std::vector<ExprDecl> exprs;
  std::vector<ConstDecl> consts;
  std::vector<Word> inputActions, outputReferences;
  // Wiring lines, resolved once every node, expression and constant is known.
  std::vector<std::pair<int, std::vector<std::string>>> wiring;
};

// Resolve stores pointers to the behaviours held here, and the parser keeps one to the graph being
// read. A deque leaves its elements in place when more are appended, so such pointers survive
// push_back; they do not survive copying or destroying the library.
struct LibraryDecl {
  uint16_t first = 0, last = 0;
  std::vector<TypeDecl> entities, events;
  std::deque<BehaviourDecl> behaviours;
  std::deque<FunctionDecl> functions;
  std::deque<GraphDecl> graphs;
};

// Carries a finished message out of nested parsing, so the helpers can return plain values instead
// of error codes.
class Failure {
 public:
  explicit Failure(std::string text) : message(std::move(text)) {}
  std::string message;
};

// Being noreturn lets functions that return a value, such as Reference, end in a call to it.
[[noreturn]] void Fail(int line, const std::string& what) {
  throw Failure("line " + std::to_string(line) + ": " + what);
}

// Base 0 lets the prefix choose: "10" gives 10, "0x10" gives 16 and "010" gives 8. The whole token
// has to be used up, so "12a" is refused, and errno, cleared beforehand, reveals values beyond 64
// bits. A leading minus is refused separately because strtoull would accept it and wrap around.
// *value is left alone on failure.
bool ParseNumber(const std::string& token, uint64_t* value) {
  if (token.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const unsigned long long parsed = std::strtoull(token.c_str(), &end, 0);
  if (errno || *end || token[0] == '-') return false;
  *value = parsed;
  return true;
}

// Callers that narrow the result to 16 or 8 bits pass the matching max, so their casts lose
// nothing: 70000 against UINT16_MAX ends in Fail.
uint32_t Number(int line, const std::string& token, uint64_t max = UINT32_MAX) {
  uint64_t value = 0;
  if (!ParseNumber(token, &value) || value > max) Fail(line, "expected a number up to " + std::to_string(max) + ", not '" + token + "'");
  return static_cast<uint32_t>(value);
}

class Assembler {
 public:
  void Parse(const std::string& text);
  // Resolves names and wiring once the whole source is read.
  void Resolve(GraphDecl& graph);
  std::deque<LibraryDecl> libraries;
  // Declarations of other sources' behaviours and functions, for their counts.
  LibraryDecl externs;

 private:
  // The libraries, then the external declarations.
  std::vector<const LibraryDecl*> Scopes() const {
    // The external declarations come last, so one of the source's own libraries wins over an
    // extern with the same name or id.
    std::vector<const LibraryDecl*> scopes;
    for (const LibraryDecl& library : libraries) scopes.push_back(&library);
    scopes.push_back(&externs);
    return scopes;
  }
  const BehaviourDecl* FindBehaviour(const std::string& token) const;
  const FunctionDecl* FindFunction(const std::string& token) const;
  Word Target(int line, const GraphDecl& graph, const std::vector<std::string>& t, size_t at) const;
  Word Reference(int line, const GraphDecl& graph, const std::string& token) const;
  void DeclareLine(int line, const std::vector<std::string>& t);
  void DeclareIn(int line, const std::vector<std::string>& t, LibraryDecl& library, bool external);
  // The unnamed parameter only lets the compiler deduce T, by which Items picks the list to
  // search. The search spans the libraries read so far, because names and ids are looked up across
  // them; externs are left out, so an extern may repeat a declaration.
  template <typename T>
  bool Declared(const std::deque<T>&, const std::string& name, uint32_t id) const {
    for (const LibraryDecl& library : libraries)
      for (const auto& item : Items<T>(library))
        if (item.name == name || item.id == id) return true;
    return false;
  }
  template <typename T>
  static const std::deque<T>& Items(const LibraryDecl& library) {
    if constexpr (std::is_same_v<T, BehaviourDecl>) return library.behaviours;
    else return library.functions;
  }
  void GraphLine(int line, const std::vector<std::string>& t);

  // Set from a graph line until its end line and null elsewhere; Parse chooses between the two
  // grammars by it.
  GraphDecl* current = nullptr;
};

// A token that reads as a number is matched by id alone and any other by name, so "0x10" and "16"
// find the same behaviour. The result is null when nothing matches, which Resolve treats as an
// error for a graph but not for a node given by number.
const BehaviourDecl* Assembler::FindBehaviour(const std::string& token) const {
  uint64_t id = 0;
  const bool numeric = ParseNumber(token, &id);
  for (const LibraryDecl* library : Scopes())
    for (const BehaviourDecl& b : library->behaviours)
      if (numeric ? b.id == id : b.name == token) return &b;
  return nullptr;
}

// Follows the same number-or-name rule as FindBehaviour. Null is not yet an error: Resolve still
// accepts a numeric token as a bare id.
const FunctionDecl* Assembler::FindFunction(const std::string& token) const {
  uint64_t id = 0;
  const bool numeric = ParseNumber(token, &id);
  for (const LibraryDecl* library : Scopes())
    for (const FunctionDecl& f : library->functions)
      if (numeric ? f.id == id : f.name == token) return &f;
  return nullptr;
}

// "#KIND.A.B"
bool RawWord(const std::string& token, Word* word) {
  if (token.size() < 2 || token[0] != '#') return false;
  std::istringstream in(token.substr(1));
  std::string kind, a, b;
  uint64_t k = 0, x = 0, y = 0;
  if (!std::getline(in, kind, '.') || !std::getline(in, a, '.') || !std::getline(in, b) || !ParseNumber(kind, &k) ||
      !ParseNumber(a, &x) || !ParseNumber(b, &y) || k > UINT32_MAX || x > UINT16_MAX || y > UINT16_MAX)
    return false;
  *word = Word{static_cast<uint32_t>(k), static_cast<uint16_t>(x), static_cast<uint16_t>(y)};
  return true;
}

// The position returned is the number a Word stores for the item; -1 means the name is absent.
template <typename T>
int IndexOf(const std::vector<T>& items, const std::string& name) {
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].name == name) return static_cast<int>(i);
  return -1;
}

// Tries the forms in a fixed order, so an expression hides a constant of the same name. With nodes
// a and b declared in that order, "b:2" becomes a kValueNodeOutput word with operands 1 and 2, and
// "$3" a kValueGraphInput word with 3 and 0. Call it once the graph is fully read, since it
// searches the finished vectors.
Word Assembler::Reference(int line, const GraphDecl& graph, const std::string& token) const {
  Word word;
  if (token == "null") return word;
  if (RawWord(token, &word)) return word;
  if (token[0] == '$') return Word{kValueGraphInput, static_cast<uint16_t>(Number(line, token.substr(1), UINT16_MAX)), 0};
  const size_t colon = token.find(':');
  if (colon != std::string::npos) {
    const int node = IndexOf(graph.nodes, token.substr(0, colon));
    if (node < 0) Fail(line, "no node '" + token.substr(0, colon) + "'");
    return Word{kValueNodeOutput, static_cast<uint16_t>(node), static_cast<uint16_t>(Number(line, token.substr(colon + 1), UINT16_MAX))};
  }
  if (int e = IndexOf(graph.exprs, token); e >= 0) return Word{kValueExpression, static_cast<uint16_t>(e), 0};
  if (int c = IndexOf(graph.consts, token); c >= 0) return Word{kValueConstant, static_cast<uint16_t>(c), 0};
  Fail(line, "no value '" + token + "'");
}

// at is the index of the first word after the arrow, and the target must run to the end of the
// line: one word for the raw form, two for the others. "fire 2" gives kActionFireOutput with
// operands 2 and 0. fire and set are tested before the node names, so a node called by either word
// cannot be reached here.
Word Assembler::Target(int line, const GraphDecl& graph, const std::vector<std::string>& t, size_t at) const {
  Word word;
  if (t.size() == at + 1 && RawWord(t[at], &word)) return word;
  if (t.size() != at + 2) Fail(line, "expected a target: NODE INPUT, fire J or set J");
  const uint16_t n = static_cast<uint16_t>(Number(line, t[at + 1], UINT16_MAX));
  if (t[at] == "fire") return Word{kActionFireOutput, n, 0};
  if (t[at] == "set") return Word{kActionSetOutput, n, 0};
  const int node = IndexOf(graph.nodes, t[at]);
  if (node < 0) Fail(line, "no node '" + t[at] + "'");
  return Word{kActionSendToNode, static_cast<uint16_t>(node), n};
}

// Reads sizes from t[at] up to the first word listed in stops, a null-terminated array, or to the
// end of the line. at is left on the word that stopped it, so the caller goes on from there. Sizes
// up to and including 65536 are accepted.
std::vector<uint32_t> Sizes(int line, const std::vector<std::string>& t, size_t& at, const char* const* stops) {
  std::vector<uint32_t> sizes;
  for (; at < t.size(); ++at) {
    bool stop = false;
    for (const char* const* s = stops; *s; ++s) stop = stop || t[at] == *s;
    if (stop) break;
    sizes.push_back(Number(line, t[at], 0x10000));
  }
  return sizes;
}

// Handles the statements outside a graph. An extern line loses its first word and goes through the
// same parser as an ordinary declaration, but into externs, and may therefore stand before the
// first library. Other declarations join the library opened last.
void Assembler::DeclareLine(int line, const std::vector<std::string>& t) {
  if (t[0] == "library") {
    if (t.size() != 3) Fail(line, "library FIRST LAST");
    LibraryDecl library;
    library.first = static_cast<uint16_t>(Number(line, t[1], UINT16_MAX));
    library.last = static_cast<uint16_t>(Number(line, t[2], UINT16_MAX));
    if (library.first > library.last) Fail(line, "the library ends before it starts");
    libraries.push_back(library);
    return;
  }
  const bool external = t[0] == "extern";
  if (external) {
    if (t.size() < 2 || (t[1] != "behaviour" && t[1] != "function")) Fail(line, "extern behaviour ... | extern function ...");
    DeclareIn(line, std::vector<std::string>(t.begin() + 1, t.end()), externs, true);
    return;
  }
  if (libraries.empty()) Fail(line, "a declaration before the first library");
  DeclareIn(line, t, libraries.back(), false);
}

void Assembler::DeclareIn(int line, const std::vector<std::string>& t, LibraryDecl& library, bool external) {
  // Ids of external declarations belong to another library's range and are let through.
  auto inRange = [&](uint32_t id) {
    if (!external && (ElementNumber(id) < library.first || ElementNumber(id) > library.last))
      Fail(line, "id " + std::to_string(id) + " lies outside the library");
  };
  static const char* const kNone[] = {nullptr};
  if (t[0] == "entity" || t[0] == "event") {
    if (t.size() < 2) Fail(line, t[0] + " ID SIZE...");
    TypeDecl type{Number(line, t[1]), {}};
    inRange(type.id);
    size_t at = 2;
    type.sizes = Sizes(line, t, at, kNone);
    if (t[0] == "entity" && type.sizes.size() > 256) Fail(line, "more than 256 attributes");
    (t[0] == "entity" ? library.entities : library.events).push_back(type);
  } else if (t[0] == "behaviour") {
    if (t.size() < 6 || t[3] != "events") Fail(line, "behaviour NAME ID events IN OUT [in SIZE...] [out SIZE...]");
    BehaviourDecl b;
    b.name = t[1];
    b.id = Number(line, t[2]);
    inRange(b.id);
    b.eventInputs = static_cast<uint16_t>(Number(line, t[4], UINT16_MAX));
    b.eventOutputs = static_cast<uint16_t>(Number(line, t[5], UINT16_MAX));
    static const char* const kOut[] = {"out", nullptr};
    size_t at = 6;
    // The increment steps over the keyword before Sizes takes at by reference. For "behaviour b
    // 0x10 events 1 2 in 4 4 out 4", at starts at 6 on "in", stops at 9 on "out" and ends at 11,
    // the word count. With "out" written first, a following "in" is read as a size and fails.
    if (at < t.size() && t[at] == "in") b.inputs = Sizes(line, t, ++at, kOut);
    if (at < t.size() && t[at] == "out") b.outputs = Sizes(line, t, ++at, kNone);
    if (at != t.size()) Fail(line, "unexpected '" + t[at] + "'");
    if (!external && (Declared(library.behaviours, b.name, b.id))) Fail(line, "behaviour declared twice");
    library.behaviours.push_back(b);
  } else if (t[0] == "function") {
    if (t.size() != 7 || t[3] != "args" || t[5] != "result") Fail(line, "function NAME ID args FIXED result SIZE");
    FunctionDecl f{t[1], Number(line, t[2]), static_cast<uint16_t>(Number(line, t[4], UINT16_MAX)),
                   static_cast<uint16_t>(Number(line, t[6], UINT16_MAX))};
    inRange(f.id);
    if (!external && Declared(library.functions, f.name, f.id)) Fail(line, "function declared twice");
    library.functions.push_back(f);
  } else if (t[0] == "graph" && !external) {
    if (t.size() != 2) Fail(line, "graph BEHAVIOUR");
    library.graphs.push_back(GraphDecl{});
    // From the next line on, Parse sends the words to GraphLine, until end clears this pointer.
    current = &library.graphs.back();
    current->behaviourName = t[1];
  } else {
    Fail(line, "unknown statement '" + t[0] + "'");
  }
}

// Gives the constant's bytes as they will stand in the graph record. An int is cut to its low 32
// bits, so -1 becomes four 0xff bytes; int and float are copied in the machine's own byte order.
// The result is filled with zeros to a multiple of 4, so five listed bytes become eight and the
// records behind it stay on 4-byte steps.
std::vector<uint8_t> ConstValue(int line, const std::vector<std::string>& t) {
  std::vector<uint8_t> value;
  if (t.size() == 4 && t[2] == "int") {
    const long long v = std::strtoll(t[3].c_str(), nullptr, 0);
    const auto word = static_cast<uint32_t>(v);
    value.resize(4);
    std::memcpy(value.data(), &word, 4);
  } else if (t.size() == 4 && t[2] == "float") {
    const float f = std::strtof(t[3].c_str(), nullptr);
    value.resize(4);
    std::memcpy(value.data(), &f, 4);
  } else if (t.size() >= 3 && t[2] == "bytes") {
    // The added prefix makes ParseNumber read the word as hex, so "10" means 16; a word that
    // brings its own 0x fails.
    for (size_t i = 3; i < t.size(); ++i) value.push_back(static_cast<uint8_t>(Number(line, "0x" + t[i], 255)));
  } else {
    Fail(line, "const NAME int V | float V | bytes HEX...");
  }
  while (value.size() % 4) value.push_back(0);
  return value;
}

// Reads one line of the open graph. Nodes, expressions and constants are stored at once, while
// names inside them stay text for Resolve, so the order of lines in a graph does not matter for
// lookups.
void Assembler::GraphLine(int line, const std::vector<std::string>& t) {
  GraphDecl& graph = *current;
  if (t[0] == "end") {
    current = nullptr;
  } else if (t[0] == "node") {
    if (t.size() < 3) Fail(line, "node NAME BEHAVIOUR ...");
    NodeDecl node;
    node.name = t[1];
    node.behaviourToken = t[2];
    node.line = line;
    static const char* const kKeys[] = {"xevin", "xevout", "xin", "xout", nullptr};
    // Keys may come in any order. Sizes stops at the next key, so in "xin 4 4 xevout 1" the list
    // ends after two sizes and the loop picks up xevout.
    for (size_t at = 3; at < t.size();) {
      const std::string key = t[at++];
      // GraphRecord stores these four counts in one byte apiece, hence the limits of 255 here and
      // below.
      if (key == "xevin" && at < t.size()) node.xevin = static_cast<uint8_t>(Number(line, t[at++], 255));
      else if (key == "xevout" && at < t.size()) node.xevout = static_cast<uint8_t>(Number(line, t[at++], 255));
      else if (key == "xin") node.xin = Sizes(line, t, at, kKeys);
      else if (key == "xout") node.xout = Sizes(line, t, at, kKeys);
      else Fail(line, "unexpected '" + key + "'");
      if (node.xin.size() > 255 || node.xout.size() > 255) Fail(line, "more than 255 extra values");
    }
    if (IndexOf(graph.nodes, node.name) >= 0) Fail(line, "node declared twice");
    graph.nodes.push_back(node);
  } else if (t[0] == "expr") {
    if (t.size() < 3) Fail(line, "expr NAME FUNCTION REF...");
    ExprDecl expr;
    expr.name = t[1];
    expr.functionToken = t[2];
    expr.line = line;
    expr.arguments.assign(t.begin() + 3, t.end());
    graph.exprs.push_back(expr);
  } else if (t[0] == "const") {
    if (t.size() < 3) Fail(line, "const NAME ...");
    graph.consts.push_back(ConstDecl{t[1], ConstValue(line, t)});
  } else if (t[0] == "input" || t[0] == "on" || t[0] == "value" || t[0] == "output") {
    graph.wiring.emplace_back(line, t);
  } else {
    Fail(line, "unknown graph statement '" + t[0] + "'");
  }
}

// Runs in three stages whose order matters: nodes get their ids and empty slots, expressions get
// their ids and arguments, and last the wiring lines fill the slots. The wiring checks its indices
// against the slot counts made in the first stage. A slot without a line keeps the zero word, and
// a later line for the same slot replaces an earlier one.
void Assembler::Resolve(GraphDecl& graph) {
  graph.behaviour = FindBehaviour(graph.behaviourName);
  if (!graph.behaviour) throw Failure("graph " + graph.behaviourName + ": no such behaviour declared");
  graph.inputActions.assign(graph.behaviour->eventInputs, Word{});
  graph.outputReferences.assign(graph.behaviour->outputs.size(), Word{});
  for (NodeDecl& node : graph.nodes) {
    node.behaviour = FindBehaviour(node.behaviourToken);
    uint64_t id = 0;
    if (node.behaviour) node.id = node.behaviour->id;
    else if (ParseNumber(node.behaviourToken, &id) && id <= UINT32_MAX) node.id = static_cast<uint32_t>(id);
    else Fail(node.line, "no behaviour '" + node.behaviourToken + "'");
    const BehaviourDecl* b = node.behaviour;
    // The behaviour's own slots come first and the extras follow: with two declared event outputs
    // and xevout 1 there are three slots, and "on NODE 2" wires the extra one.
    node.actions.assign((b ? b->eventOutputs : 0) + node.xevout, Word{});
    node.references.assign((b ? b->inputs.size() : 0) + node.xin.size(), Word{});
  }
  for (ExprDecl& expr : graph.exprs) {
    const FunctionDecl* f = FindFunction(expr.functionToken);
    uint64_t id = 0;
    if (f) {
      expr.id = f->id;
      expr.fixed = f->fixed;
    } else if (ParseNumber(expr.functionToken, &id) && id <= UINT32_MAX) {
      expr.id = static_cast<uint32_t>(id);
    } else {
      Fail(expr.line, "no function '" + expr.functionToken + "'");
    }
    // GraphRecord subtracts fixed from the argument count as unsigned numbers; this check keeps
    // that from wrapping.
    if (expr.arguments.size() < expr.fixed) Fail(expr.line, "fewer arguments than the function's fixed ones");
    for (const std::string& argument : expr.arguments) expr.references.push_back(Reference(expr.line, graph, argument));
  }
  for (const auto& [line, t] : graph.wiring) {
    if (t[0] == "input") {
      if (t.size() < 4 || t[2] != "->") Fail(line, "input K -> TARGET");
      const uint32_t k = Number(line, t[1]);
      if (k >= graph.inputActions.size()) Fail(line, "no such graph event input");
      graph.inputActions[k] = Target(line, graph, t, 3);
    } else if (t[0] == "on") {
      if (t.size() < 5 || t[3] != "->") Fail(line, "on NODE OUT -> TARGET");
      const int node = IndexOf(graph.nodes, t[1]);
      const uint32_t k = Number(line, t[2]);
      if (node < 0 || k >= graph.nodes[node].actions.size()) Fail(line, "no such node event output");
      graph.nodes[node].actions[k] = Target(line, graph, t, 4);
    } else if (t[0] == "value") {
      if (t.size() != 5 || t[3] != "=") Fail(line, "value NODE IN = REF");
      const int node = IndexOf(graph.nodes, t[1]);
      const uint32_t k = Number(line, t[2]);
      if (node < 0 || k >= graph.nodes[node].references.size()) Fail(line, "no such node input value");
      graph.nodes[node].references[k] = Reference(line, graph, t[4]);
    } else {
      if (t.size() != 4 || t[2] != "=") Fail(line, "output J = REF");
      const uint32_t k = Number(line, t[1]);
      if (k >= graph.outputReferences.size()) Fail(line, "no such graph output value");
      graph.outputReferences[k] = Reference(line, graph, t[3]);
    }
  }
}

// Reads line by line, counting from 1 for the messages, and splits at white space, so no token is
// ever empty and helpers may look at token[0]. Blank and comment lines still count as lines.
void Assembler::Parse(const std::string& text) {
  std::istringstream in(text);
  std::string raw;
  int line = 0;
  while (std::getline(in, raw)) {
    ++line;
    const size_t comment = raw.find('#');
    std::string body = raw;
    // '#' opens a comment unless it starts a raw word (#KIND.A.B).
    if (comment != std::string::npos && (comment + 1 >= raw.size() || !std::isdigit(static_cast<unsigned char>(raw[comment + 1]))))
      body = raw.substr(0, comment);
    std::istringstream words(body);
    std::vector<std::string> t;
    for (std::string w; words >> w;) t.push_back(w);
    if (t.empty()) continue;
    if (current) GraphLine(line, t);
    else DeclareLine(line, t);
  }
  if (current) Fail(line, "a graph without its end");
}

// ---- writing ----

class Bytes {
 public:
  size_t size() const { return data.size(); }
  void u8(uint8_t v) { data.push_back(v); }
  // Multi-byte values are copied as they lie in memory, so the output has the byte order of the
  // machine that runs the assembler.
  void u16(uint16_t v) { append(&v, 2); }
  void u32(uint32_t v) { append(&v, 4); }
  void zeros(size_t n) { data.insert(data.end(), n, 0); }
  void word(const Word& w) {
    u32(w.kind);
    u16(w.a);
    u16(w.b);
  }
  void append(const void* p, size_t n) { data.insert(data.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n); }
  // Overwrites four bytes that must already be written; it fills in offsets and lengths that were
  // reserved as zeros because their value was not known yet.
  void put32(size_t at, uint32_t v) { std::memcpy(&data[at], &v, 4); }
  // The start of a behaviour, function, node or expression record: the
  // reserved word, the id and 16 unread bytes.
  void head(uint32_t id) {
    u32(0);
    u32(id);
    zeros(16);
  }
  void sizes(const std::vector<uint32_t>& values) {
    for (uint32_t v : values) u32(v);
  }
  std::vector<uint8_t> data;
};

// Builds one graph record: a 64-byte header, 8 bytes for each input action and output reference, a
// table of 4-byte offsets, then the node, expression and constant records. The offsets count from
// the start of this record. The graph must have been resolved.
std::vector<uint8_t> GraphRecord(const GraphDecl& graph) {
  Bytes out;
  out.u32(0);
  out.u32(graph.behaviour->id);
  out.zeros(20);
  out.u32(static_cast<uint32_t>(graph.nodes.size()));
  out.u32(static_cast<uint32_t>(graph.exprs.size()));
  out.u32(static_cast<uint32_t>(graph.consts.size()));
  out.zeros(24);
  for (const Word& w : graph.inputActions) out.word(w);
  for (const Word& w : graph.outputReferences) out.word(w);
  const size_t table = out.size();
  // One table serves the three kinds of record, and entry runs on through the three loops, so they
  // must keep the order used here. With one event input, one output value, two nodes and one
  // constant the table starts at 64 + 16 = 80 and the first node at 92.
  out.zeros(4 * (graph.nodes.size() + graph.exprs.size() + graph.consts.size()));
  size_t entry = table;
  for (const NodeDecl& node : graph.nodes) {
    out.put32(entry, static_cast<uint32_t>(out.size()));
    entry += 4;
    out.head(node.id);
    out.u8(node.xevin);
    out.u8(node.xevout);
    out.u8(static_cast<uint8_t>(node.xin.size()));
    out.u8(static_cast<uint8_t>(node.xout.size()));
    out.zeros(16);
    out.sizes(node.xin);
    out.sizes(node.xout);
    for (const Word& w : node.actions) out.word(w);
    for (const Word& w : node.references) out.word(w);
  }
  for (const ExprDecl& expr : graph.exprs) {
    out.put32(entry, static_cast<uint32_t>(out.size()));
    entry += 4;
    // Resolve has made sure there are at least fixed references. Three references with two fixed
    // give one extra argument, so 8 + 4 zero bytes follow the count before the references begin.
    const auto extra = static_cast<uint32_t>(expr.references.size() - expr.fixed);
    out.head(expr.id);
    out.u32(extra);
    out.zeros(8 + 4 * extra);
    for (const Word& w : expr.references) out.word(w);
  }
  for (const ConstDecl& c : graph.consts) {
    out.put32(entry, static_cast<uint32_t>(out.size()));
    entry += 4;
    out.zeros(kConstantValueOffset);
    out.append(c.value.data(), c.value.size());
  }
  // The first word was reserved as zero and now receives the length of the whole record.
  out.put32(0, static_cast<uint32_t>(out.size()));
  return out.data;
}

// One library image: header, section table, then the sections.
std::vector<uint8_t> LibraryImage(const LibraryDecl& library, bool withGraphs) {
  struct Section {
    uint32_t tag;
    std::vector<uint8_t> bytes;
  };
  std::vector<Section> sections;
  // Writes a count, one zero word per type and then the records back to back. No offsets are
  // filled in here; a record's own byte length leads to the next one.
  auto packed = [](const std::vector<TypeDecl>& types, size_t header) {
    Bytes out;
    out.u32(static_cast<uint32_t>(types.size()));
    out.zeros(4 * types.size());
    for (const TypeDecl& type : types) {
      // header is the size of the descriptor struct. The four fields below take its last 12 bytes,
      // so the sizes start exactly where the struct ends.
      out.zeros(header - 12);
      out.u16(static_cast<uint16_t>(header + 4 * type.sizes.size()));
      out.u16(static_cast<uint16_t>(type.sizes.size()));
      out.u32(type.id);
      out.u32(0);
      out.sizes(type.sizes);
    }
    return out.data;
  };
  // A table of record offsets from the section start, then the records.
  auto offsets = [](size_t count, auto&& write) {
    Bytes out;
    out.u32(static_cast<uint32_t>(count));
    out.zeros(4 * count);
    for (size_t i = 0; i < count; ++i) {
      // Set before write appends the record, so it holds the record's start: with two records the
      // first offset is 4 + 8 = 12.
      out.put32(4 + 4 * i, static_cast<uint32_t>(out.size()));
      write(out, i);
    }
    return out.data;
  };
  if (!library.entities.empty()) sections.push_back({kSectionEntityTypes, packed(library.entities, sizeof(CEntityTypeDesc))});
  if (!library.events.empty()) sections.push_back({kSectionEvents, packed(library.events, sizeof(CEventTypeDesc))});
  if (!library.behaviours.empty())
    sections.push_back({kSectionBehaviours, offsets(library.behaviours.size(), [&](Bytes& out, size_t i) {
                          const BehaviourDecl& b = library.behaviours[i];
                          out.head(b.id);
                          out.u16(b.eventInputs);
                          out.u16(b.eventOutputs);
                          out.u16(static_cast<uint16_t>(b.inputs.size()));
                          out.u16(static_cast<uint16_t>(b.outputs.size()));
                          out.zeros(8);
                          out.sizes(b.inputs);
                          out.sizes(b.outputs);
                        })});
  if (!library.functions.empty())
    sections.push_back({kSectionFunctions, offsets(library.functions.size(), [&](Bytes& out, size_t i) {
                          const FunctionDecl& f = library.functions[i];
                          out.head(f.id);
                          out.u16(f.fixed);
                          out.u16(f.result);
                        })});
  if (withGraphs && !library.graphs.empty())
    sections.push_back({kSectionGraphs, offsets(library.graphs.size(), [&](Bytes& out, size_t i) {
                          const std::vector<uint8_t> record = GraphRecord(library.graphs[i]);
                          out.append(record.data(), record.size());
                        })});
  Bytes out;
  out.zeros(12);
  out.u16(library.first);
  out.u16(library.last);
  out.u32(0);
  out.zeros(56);
  // Offsets count from the start of the image, and the extra entry is the closing one. Three
  // sections need 8 * 4 = 32 bytes of table. The 76 bytes written above must equal
  // kSectionTableOffset, or the offsets would miss their sections.
  size_t at = kSectionTableOffset + 8 * (sections.size() + 1);
  for (const Section& section : sections) {
    out.u32(section.tag);
    out.u32(static_cast<uint32_t>(at));
    at += section.bytes.size();
  }
  out.u32(kSectionEnd);
  out.u32(0);
  for (const Section& section : sections) out.append(section.bytes.data(), section.bytes.size());
  return out.data;
}

// Graph element numbers must run from the library's first without gaps.
void CheckGraphNumbers(const LibraryDecl& library) {
  // As many distinct in-range slots as there are graphs means no gap can remain. With first 10 and
  // three graphs the element numbers must be 10, 11 and 12, in any order; 13 gives index 3 and
  // fails, as does a second 10.
  std::vector<bool> seen(library.graphs.size(), false);
  for (const GraphDecl& graph : library.graphs) {
    const int index = ElementNumber(graph.behaviour->id) - library.first;
    if (index < 0 || index >= static_cast<int>(seen.size()) || seen[static_cast<size_t>(index)])
      throw Failure("graph " + graph.behaviourName + ": graph element numbers must run from " +
                    std::to_string(library.first) + " without gaps or repeats");
    seen[static_cast<size_t>(index)] = true;
  }
}

}  // namespace

// *bytes is assigned only once the image is complete, so a Failure leaves it as it was and sets
// *error alone.
bool Assemble(const std::string& text, Output output, std::vector<uint8_t>* bytes, std::string* error) {
  try {
    Assembler assembler;
    assembler.Parse(text);
    if (assembler.libraries.empty()) throw Failure("no library in the source");
    // Waits until the whole source is parsed, so a graph may use a behaviour or function from a
    // library further down.
    for (LibraryDecl& library : assembler.libraries)
      for (GraphDecl& graph : library.graphs) assembler.Resolve(graph);
    for (const LibraryDecl& library : assembler.libraries) CheckGraphNumbers(library);
    if (output == Output::kLibrary) {
      if (assembler.libraries.size() != 1 || !assembler.libraries[0].graphs.empty())
        throw Failure("a library image holds exactly one library and no graphs");
      *bytes = LibraryImage(assembler.libraries[0], false);
      return true;
    }
    Bytes out;
    out.u32(0);
    out.u32(static_cast<uint32_t>(assembler.libraries.size()));
    for (const LibraryDecl& library : assembler.libraries) {
      const std::vector<uint8_t> image = LibraryImage(library, true);
      // The block length counts its own four bytes: an image of 200 bytes is stored with 204.
      out.u32(static_cast<uint32_t>(image.size() + 4));
      out.append(image.data(), image.size());
    }
    *bytes = std::move(out.data);
    return true;
  } catch (const Failure& failure) {
    *error = failure.message;
    return false;
  }
}

}  // namespace bhvasm
