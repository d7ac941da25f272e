/*
 * Turns a scene graph into an indented text outline, with one line for each visit to a node and
 * one for each attribute of an attribute set. zuSgOutline walks the graph with its own stack
 * instead of recursion and collects one string, which zuSgPrint sends to standard output line by
 * line. A node met again gets a line with its instance number but no attributes or children, so
 * shared subtrees are written out once and loops come to an end.
 */
#include <zusg/zuAttrSet.h>
#include <zusg/zuSgPrint.h>
#include <zusg/zuTransform.h>

#include <zucore/zuReport.h>

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <unordered_map>
#include <vector>

namespace Qel::Sg {

namespace {

// The format attribute lets the compiler check the arguments against the format string, as it does
// for printf.
void appendf(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void appendf(std::string& out, const char* format, ...)
{
    char buffer[512];
    va_list ap;
    va_start(ap, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, ap);
    va_end(ap);
    if (n < 0) return;
    // The length n leaves out the terminator, so the buffer takes up to 511 characters; longer
    // text is formatted again below.
    if (size_t(n) < sizeof buffer) {
        out.append(buffer, size_t(n));
        return;
    }
    std::string big(size_t(n) + 1, '\0');
    // The first vsnprintf used up the argument list, so it has to be started anew for the second
    // pass.
    va_start(ap, format);
    std::vsnprintf(big.data(), big.size(), format, ap);
    va_end(ap);
    out.append(big.data(), size_t(n));
}

uintmax_t addressOf(const void* p) { return uintmax_t(reinterpret_cast<uintptr_t>(p)); }

// Depth 0: nothing; 1: the arrow; d >= 2: (d - 2) x five spaces, three
// spaces, the arrow.
void appendIndent(std::string& out, int depth)
{
    if (depth <= 0) return;
    if (depth >= 2) {
        for (int i = 0; i < depth - 2; ++i) out += "     ";
        out += "   ";
    }
    out += "|--->";
}

void appendAttribute(std::string& out, const zuAttr* a, int depth)
{
    for (int i = 0; i < depth; ++i) out += "     ";
    appendf(out, "  -(%s) %" PRIXMAX " ", a->getType()->getName(), addressOf(a));
    if (auto* g = Qel::Attrs::zuGeometryAttr::dynamicCast(a)) {
        if (g->getVertexArray()) {
            static const char* const kWords[] = {"%d points", "%d lines",      "%d line strips",
                                                 "%d tris",   "%d tri strips", "%d fans"};
            const int type = g->getPrimitiveType();
            // The type is an index into the words above, whose order therefore has to follow the
            // primitive type values. Types outside the table print a dash.
            if (type >= 0 && type < int(sizeof kWords / sizeof kWords[0]))
                appendf(out, kWords[type], g->getPrimitiveCount());
            else
                out += "-";
            appendf(out, ", %d verts", g->getVertexCount());
        } else {
            out += "This geometry has no vertex data.";
        }
    } else if (auto* list = Qel::Attrs::zuVertexBlendMatrixListAttr::dynamicCast(a)) {
        appendf(out, " %d mats", list->getMatrixCount());
    } else if (auto* blend = Qel::Attrs::zuVertexBlendStateAttr::dynamicCast(a)) {
        out += blend->getState() ? "enable" : "disable";
    }
    out += "\n";
}

} // namespace

std::string zuSgOutline(zuNode* root, int depth)
{
    std::string out;
    if (!root) return out;
    // Nodes met so far with the number of times they were met again.
    std::unordered_map<const zuNode*, int> met;
    // Works as a stack of nodes with their depths, so deep graphs do not use up the call stack.
    std::vector<std::pair<zuNode*, int>> pending{{root, depth}};
    while (!pending.empty()) {
        auto [node, d] = pending.back();
        pending.pop_back();
        appendIndent(out, d);
        auto found = met.find(node);
        const bool again = found != met.end();
        // A node is entered with 0 and counted up before printing, so its second appearance reads
        // as instance number 1.
        if (again)
            appendf(out, " * Instance number %d of ", ++found->second);
        else
            met.emplace(node, 0);
        const char* className = node->getType()->getName();
        if (node->hasName())
            appendf(out, "%s named \"%s\"", className, node->getName());
        else
            appendf(out, "%s", className);
        if (auto* t = zuTransform::dynamicCast(node); t && t->getTransformSource()) {
            zuTransformSource* source = t->getTransformSource();
            appendf(out, " : %s[%" PRIXMAX "]", source->getType()->getName(), addressOf(source));
            if (auto* seq = zuTransformSequence::dynamicCast(source))
                appendf(out, " %d keys", seq->getKeyFrameCount());
        }
        out += "\n";
        // Leaving here, after the line itself is complete, is what stops a graph that contains
        // itself from being walked for ever.
        if (again) continue;
        if (auto* set = zuAttrSet::dynamicCast(node))
            for (int i = 0, n = set->getAttrCount(); i < n; ++i)
                if (const zuAttr* a = set->getAttr(i)) appendAttribute(out, a, d);
        // Children are pushed last to first, so that child 0 is taken off the stack next and the
        // outline keeps their order.
        if (auto* group = zuGroup::dynamicCast(node))
            for (int i = group->getChildCount() - 1; i >= 0; --i)
                if (zuNode* child = group->getChild(i)) pending.emplace_back(child, d + 1);
    }
    return out;
}

void zuSgPrint(zuNode* root, int depth)
{
    const std::string outline = zuSgOutline(root, depth);
    size_t start = 0;
    while (start < outline.size()) {
        size_t end = outline.find('\n', start);
        // The piece includes its newline. It is not terminated, which is why the print below
        // passes an explicit length. A null root gives an empty outline and prints nothing.
        end = end == std::string::npos ? outline.size() : end + 1;
        Qel::Core::zuOutput::toStandardOut("%.*s", int(end - start), outline.data() + start);
        Qel::Core::zuOutput::flushStandardOut();
        start = end;
    }
}

} // namespace Qel::Sg
