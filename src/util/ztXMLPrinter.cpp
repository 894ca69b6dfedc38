// Text output of XML trees.
#include "util/ztXMLPrinter.h"

#include "messages/ztAssert.h"
#include "util/ztXMLEscape.h"

#include <tinyxml.h>

#include <cstddef>
#include <cstdint>

namespace {

class Printer {
public:
    Printer(const ztXMLFlatTree& inTree, std::string& ioText, bool inReplaceControl,
            bool inSkipAttributes, bool inIndent)
        : itsTree(inTree), itsText(ioText), itsReplaceControl(inReplaceControl),
          itsSkipAttributes(inSkipAttributes), itsIndent(inIndent) {}

    // Leaves the start tag of inNode, an element without children, open after its
    // attributes; openAt() tells where in the text, openDepth() the depth of its children.
    void leaveOpen(ztXMLFlatTree::Node inNode) { itsOpen = inNode; }
    size_t openAt() const { return itsOpenAt; }
    int openDepth() const { return itsOpenDepth; }

    void print(ztXMLFlatTree::Node inNode) {
        // Depth-first through the parent and sibling links: no recursion and no stack.
        ztXMLFlatTree::Node node = inNode;
        for (;;) {
            enter(node);
            if (const ztXMLFlatTree::Node child = itsTree.firstChild(node)) {
                node = child;
                continue;
            }
            for (;;) {
                leave(node);
                if (node == inNode)
                    return;
                if (const ztXMLFlatTree::Node sibling = itsTree.nextSibling(node)) {
                    node = sibling;
                    break;
                }
                node = itsTree.parent(node);
            }
        }
    }

private:
    using Kind = ztXMLFlatTree::Kind;

    void enter(ztXMLFlatTree::Node inNode) {
        switch (itsTree.kind(inNode)) {
        case Kind::document:
            return;
        case Kind::element:
            startTag(inNode);
            return;
        case Kind::text:
            text(inNode);
            return;
        case Kind::comment:
            itsText += "<!--";
            itsText += itsTree.value(inNode);
            itsText += "-->";
            return;
        case Kind::unknown:
            itsText += '<';
            itsText += itsTree.value(inNode);
            itsText += '>';
            return;
        case Kind::declaration:
            declaration(inNode);
            return;
        }
    }

    void leave(ztXMLFlatTree::Node inNode) {
        if (itsTree.kind(inNode) != Kind::element)
            return;
        --itsDepth;
        if (itsTree.noChildren(inNode))
            return;
        if (itsIndent && itsTree.firstChildElement(inNode))
            appendLineStart();
        itsText += "</";
        itsText += itsTree.value(inNode);
        itsText += '>';
    }

    void startTag(ztXMLFlatTree::Node inNode) {
        if (itsIndent)
            appendLineStart();
        itsText += '<';
        itsText += itsTree.value(inNode);
        if (!itsSkipAttributes) {
            for (auto a = itsTree.firstAttribute(inNode); a; a = itsTree.nextAttribute(a)) {
                itsText += ' ';
                appendEscaped(itsTree.attributeName(a));
                itsText += "=\"";
                appendEscaped(itsTree.attributeValue(a));
                itsText += '"';
            }
        }
        ++itsDepth;
        if (inNode == itsOpen) {
            itsOpenAt = itsText.size();
            itsOpenDepth = itsDepth;
            return;
        }
        itsText += itsTree.noChildren(inNode) ? " />" : ">";
    }

    void declaration(ztXMLFlatTree::Node inNode) {
        itsText += "<?xml ";
        for (const char* name : {"version", "encoding", "standalone"}) {
            const char* value = itsTree.attribute(inNode, name);
            if (!value || !*value)
                continue;
            itsText += name;
            itsText += "=\"";
            itsText += value;
            itsText += "\" ";
        }
        itsText += "?>";
    }

    void text(ztXMLFlatTree::Node inNode) {
        if (itsTree.isCData(inNode))
            ztAppendXmlCData(itsText, itsTree.value(inNode));
        else
            appendEscaped(itsTree.value(inNode));
    }

    void appendLineStart() {
        itsText += '\n';
        if (itsDepth > 0)
            itsText.append(static_cast<size_t>(itsDepth) * 2, ' ');
    }

    void appendEscaped(std::string_view inText) {
        ztAppendXmlEscaped(itsText, inText, itsReplaceControl);
    }

    const ztXMLFlatTree& itsTree;
    std::string& itsText; // not owned
    bool itsReplaceControl;
    bool itsSkipAttributes;
    bool itsIndent;
    int itsDepth = 0;
    ztXMLFlatTree::Node itsOpen = ztXMLFlatTree::document; // the document is never an element
    size_t itsOpenAt = std::string::npos;
    int itsOpenDepth = 0;
};

} // namespace

void printXml(const ztXMLFlatTree& inTree, ztXMLFlatTree::Node inNode, std::string& ioText,
              bool inReplaceControl, bool inSkipAttributes, bool inIndent) {
    inTree.reserveForPrinting(ioText);
    Printer(inTree, ioText, inReplaceControl, inSkipAttributes, inIndent).print(inNode);
}

void printXml(const TiXmlNode& inNode, std::string& ioText, bool inReplaceControl,
              bool inSkipAttributes, bool inIndent) {
    ztXMLFlatTree tree;
    const ztXMLFlatTree::Node copy = tree.appendCopy(ztXMLFlatTree::document, inNode);
    printXml(tree, copy, ioText, inReplaceControl, inSkipAttributes, inIndent);
}

ztXMLTextWriter::Settings printXmlAround(const ztXMLFlatTree& inTree, ztXMLFlatTree::Node inNode,
                                         ztXMLFlatTree::Node inOpen, std::string& outHead,
                                         std::string& outTail, bool inReplaceControl,
                                         bool inIndent) {
    ztAssert(inTree.isElement(inOpen) && inTree.noChildren(inOpen));
    outHead.clear();
    outTail.clear();
    Printer printer(inTree, outHead, inReplaceControl, false, inIndent);
    printer.leaveOpen(inOpen);
    printer.print(inNode);
    ztXMLTextWriter::Settings settings;
    settings.openName = inTree.value(inOpen);
    settings.depth = -1;
    settings.replaceControl = inReplaceControl;
    settings.indent = inIndent;
    if (printer.openAt() == std::string::npos)
        return settings;
    outTail.assign(outHead, printer.openAt());
    outHead.resize(printer.openAt());
    settings.depth = printer.openDepth();
    return settings;
}
