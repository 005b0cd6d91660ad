/*
 * Prints a library as source text in the assembler's own language. DescribeLibrary puts the
 * external declarations first, then the library with its types, behaviours and functions, and last
 * the graphs through DescribeGraph. Names are made up from a letter and an index or id, so a node
 * is declared as n0 and wired by that same name. Wiring that equals an empty slot is left out,
 * since the assembler fills such slots with zeros by itself.
 */
#include "bhv_disassembler.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace bhvasm {
namespace {

// The printf attribute lets the compiler check the arguments against the format. The buffer holds
// 127 characters and vsnprintf cuts off the rest, so lists of any length are joined from several
// calls, as in Sizes.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  char text[128];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  return text;
}

// The fallback for words that the short forms cannot express without losing an operand.
std::string Raw(uint32_t kind, uint16_t a, uint16_t b) { return Format("#%u.%u.%u", kind, a, b); }

std::string Sizes(const uint32_t* sizes, uint32_t count) {
  std::string text;
  for (uint32_t i = 0; i < count; ++i) text += Format(" %u", sizes[i]);
  return text;
}

// A short form is used only if it shows the whole word. An expression reference with operands 3
// and 0 prints as "e3"; with 3 and 1 it breaks out of the switch and prints raw, so the 1 is not
// lost.
std::string Reference(const ValueReference& r) {
  switch (r.kind) {
    case kValueNull:
      if (r.a == 0 && r.b == 0) return "null";
      break;
    case kValueNodeOutput:
      return Format("n%u:%u", r.a, r.b);
    case kValueExpression:
      if (r.b == 0) return Format("e%u", r.a);
      break;
    case kValueGraphInput:
      if (r.b == 0) return Format("$%u", r.a);
      break;
    case kValueConstant:
      if (r.b == 0) return Format("c%u", r.a);
      break;
    default:
      break;
  }
  return Raw(r.kind, r.a, r.b);
}

// Empty for an action of kind 0 with no operands (nothing to wire).
std::string Target(const BehaviourAction& action) {
  switch (action.kind) {
    case kActionNone:
      if (action.a == 0 && action.b == 0) return "";
      break;
    case kActionSendToNode:
      return Format("n%u %u", action.a, action.b);
    case kActionFireOutput:
      if (action.b == 0) return Format("fire %u", action.a);
      break;
    case kActionSetOutput:
      if (action.b == 0) return Format("set %u", action.a);
      break;
    default:
      break;
  }
  return Raw(action.kind, action.a, action.b);
}

// Declares the nodes, expressions and constants first and wires them afterwards. The graph's
// descriptor must be set, because it supplies the number of event inputs and output values to
// print.
void DescribeGraph(const CBehaviourGraph& graph, std::string& out) {
  const CBehaviourDesc& d = *graph.descriptor.get();
  const auto* base = reinterpret_cast<const uint8_t*>(&graph);
  out += Format("graph 0x%x\n", graph.id);
  // Collects where each record begins, counted from the graph's start, because a constant has no
  // stored length and its end has to be found from whatever follows it.
  std::vector<size_t> starts;
  for (uint32_t i = 0; i < graph.nodeCount; ++i) starts.push_back(reinterpret_cast<const uint8_t*>(graph.nodes.get()[i].get()) - base);
  for (uint32_t i = 0; i < graph.expressionCount; ++i)
    starts.push_back(reinterpret_cast<const uint8_t*>(graph.expressions.get()[i].get()) - base);
  for (uint32_t i = 0; i < graph.constantCount; ++i) starts.push_back(graph.constants.get()[i].get() - base);
  // The graph's own size closes the list, so even the last record has an end after it.
  starts.push_back(graph.size);
  std::sort(starts.begin(), starts.end());
  for (uint32_t i = 0; i < graph.nodeCount; ++i) {
    const CGraphNode& node = *graph.nodes.get()[i].get();
    out += Format("  node n%u 0x%x", i, node.id);
    if (node.extraEventInputs) out += Format(" xevin %u", node.extraEventInputs);
    if (node.extraEventOutputs) out += Format(" xevout %u", node.extraEventOutputs);
    if (node.extraInputValues) out += " xin" + Sizes(node.extraInputSizes.get(), node.extraInputValues);
    if (node.extraOutputValues) out += " xout" + Sizes(node.extraOutputSizes.get(), node.extraOutputValues);
    out += "\n";
  }
  for (uint32_t i = 0; i < graph.expressionCount; ++i) {
    const CGraphExpression& expression = *graph.expressions.get()[i].get();
    const CFunctionDesc* f = expression.descriptor.get();
    out += Format("  expr e%u 0x%x", i, expression.id);
    // Without a descriptor the fixed count is unknown and only the extra arguments are printed.
    const uint32_t count = (f ? f->fixedArguments : 0u) + expression.extraArguments;
    for (uint32_t k = 0; k < count; ++k) {
      out += ' ';
      out += Reference(expression.arguments.get()[k]);
    }
    out += "\n";
  }
  for (uint32_t i = 0; i < graph.constantCount; ++i) {
    const uint8_t* constant = graph.constants.get()[i].get();
    const size_t start = static_cast<size_t>(constant - base);
    // The search needs the sorted list, and takes the first start beyond this one, as the
    // constant's own start is in the list too. With starts 92, 136 and 148 and a size of 160, the
    // constant at 136 ends at 148 and the one at 148 at 160. Padding bytes are printed as part of
    // the value.
    const size_t end = *std::upper_bound(starts.begin(), starts.end(), start);
    out += Format("  const c%u bytes", i);
    for (size_t k = start + kConstantValueOffset; k < end; ++k) out += Format(" %02x", base[k]);
    out += "\n";
  }
  for (uint32_t i = 0; i < d.eventInputs; ++i) {
    const std::string target = Target(graph.inputActions.get()[i]);
    if (!target.empty()) out += Format("  input %u -> ", i) + target + "\n";
  }
  for (uint32_t i = 0; i < graph.nodeCount; ++i) {
    const CGraphNode& node = *graph.nodes.get()[i].get();
    for (uint32_t k = 0; k < NodeEventOutputCount(node); ++k) {
      const std::string target = Target(node.outputActions.get()[k]);
      if (!target.empty()) out += Format("  on n%u %u -> ", i, k) + target + "\n";
    }
    for (uint32_t k = 0; k < NodeInputCount(node); ++k) {
      const std::string reference = Reference(node.inputReferences.get()[k]);
      // "null" is what an unwired input holds anyway, so a line for it would add nothing.
      if (reference != "null") out += Format("  value n%u %u = ", i, k) + reference + "\n";
    }
  }
  for (uint32_t i = 0; i < d.outputValues; ++i) {
    const std::string reference = Reference(graph.outputReferences.get()[i]);
    if (reference != "null") out += Format("  output %u = ", i) + reference + "\n";
  }
  out += "end\n";
}

// The name is the id in hex behind a b, so two behaviours share a name only if they share an id.
std::string BehaviourLine(const CBehaviourDesc& b) {
  std::string out = Format("behaviour b%x 0x%x events %u %u", b.id, b.id, b.eventInputs, b.eventOutputs);
  if (b.inputValues) out += " in" + Sizes(b.inputSizes.get(), b.inputValues);
  if (b.outputValues) out += " out" + Sizes(b.outputSizes.get(), b.outputValues);
  return out + "\n";
}

std::string FunctionLine(const CFunctionDesc& f) {
  return Format("function f%x 0x%x args %u result %u\n", f.id, f.id, f.fixedArguments, f.resultSize);
}

// The behaviours and functions of other libraries that the graphs use.
std::string Externs(const CBehaviourLibrary& library) {
  // Ids already printed, so that a behaviour or function used by several nodes or expressions is
  // declared once.
  std::vector<uint32_t> seen;
  std::string out;
  // Answers true once per foreign id and records it on the way, so it has to be called only when
  // the line will really be printed.
  auto outside = [&](uint32_t id) {
    if (library.Contains(ElementNumber(id)) || std::find(seen.begin(), seen.end(), id) != seen.end()) return false;
    seen.push_back(id);
    return true;
  };
  for (int32_t g = 0; g < library.GraphCount(); ++g) {
    const CBehaviourGraph* graph = library.graphs.get()[g].get();
    // A graph entry may be null, and the loop condition then ends the loop before the graph is
    // read. Nodes without a descriptor are passed over, as there are no counts to declare.
    for (uint32_t i = 0; graph && i < graph->nodeCount; ++i)
      if (const CBehaviourDesc* d = graph->nodes.get()[i]->descriptor.get(); d && outside(d->id))
        out += Format("extern ") + BehaviourLine(*d);
    for (uint32_t i = 0; graph && i < graph->expressionCount; ++i)
      if (const CFunctionDesc* f = graph->expressions.get()[i]->descriptor.get(); f && outside(f->id))
        out += Format("extern ") + FunctionLine(*f);
  }
  return out;
}

}  // namespace

// The extern lines go before the library line, which the assembler allows. They are needed because
// it sizes a node's slots from the declared counts and would refuse wiring to slots it does not
// know.
std::string DescribeLibrary(const CBehaviourLibrary& library) {
  std::string out = Externs(library) + Format("library %u %u\n", library.First(), library.Last());
  for (int32_t i = 0; i < library.entityTypeCount; ++i) {
    const CEntityTypeDesc& type = *library.entityTypes.get()[i].get();
    out += Format("entity 0x%x", type.id) + Sizes(type.AttributeSizes(), type.attributeCount) + "\n";
  }
  for (int32_t i = 0; i < library.eventCount; ++i) {
    const CEventTypeDesc& event = *library.events.get()[i].get();
    out += Format("event 0x%x", event.id) + Sizes(event.ParameterSizes(), event.parameterCount) + "\n";
  }
  for (int32_t i = 0; i < library.behaviourCount; ++i) {
    out += BehaviourLine(*library.behaviours.get()[i].get());
  }
  for (int32_t i = 0; i < library.functionCount; ++i) {
    out += FunctionLine(*library.functions.get()[i].get());
  }
  for (int32_t i = 0; i < library.GraphCount(); ++i)
    if (const CBehaviourGraph* graph = library.graphs.get()[i].get()) DescribeGraph(*graph, out);
  return out;
}

}  // namespace bhvasm
