#pragma once
// Builds a flat XML tree from XML events, with the same rules as the TinyXML writer, so an
// answer replayed into either holds the same nodes.

#include "util/ztXMLFlatTree.h"
#include "util/ztXMLWriter.h"

#include <string_view>

class ztXMLFlatWriter final : public ztXMLViewWriter {
public:
    // Appends below inNode of ioTree, which must outlive the writer.
    ztXMLFlatWriter(ztXMLFlatTree& ioTree, ztXMLFlatTree::Node inNode)
        : itsTree(ioTree), itsCurrentNode(inNode) {}

    // Reads the XML net form at ioReader's cursor up to its end tag (see ztReplayNetFormXML)
    // into the tree, calling this writer's events directly.
    void build(ztNetReader& ioReader);

    // The events, as ztXMLWriter describes them (the NUL-terminated ones forward here).
    using ztXMLViewWriter::attribute;
    using ztXMLViewWriter::comment;
    using ztXMLViewWriter::declaration;
    using ztXMLViewWriter::document;
    using ztXMLViewWriter::startElement;
    using ztXMLViewWriter::text;
    using ztXMLViewWriter::unknown;
    void declaration(std::string_view inVersion, std::string_view inEncoding,
                     std::string_view inStandalone) override;
    void finish() override {}
    void startElement(std::string_view inName) override;
    void endElement() override;
    // An empty text adds nothing.
    void text(std::string_view inText, bool inIsCData) override;
    // Sets the attribute when the current node is an element; a nameless one is dropped.
    void attribute(std::string_view inName, std::string_view inValue) override;
    void comment(std::string_view inText) override;
    // Adds nothing: the children that follow land on the current node.
    void document(std::string_view) override {}
    void unknown(std::string_view inText) override;

private:
    ztXMLFlatTree& itsTree;
    ztXMLFlatTree::Node itsCurrentNode;
};
