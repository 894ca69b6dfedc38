#pragma once
// Builds a flat XML tree from XML events, with the same rules as the TinyXML writer, so an
// answer replayed into either holds the same nodes.

#include "util/ztXMLFlatTree.h"
#include "util/ztXMLWriter.h"

#include <string_view>

class ztXMLFlatWriter final : public ztXMLWriter {
public:
    // Appends below inNode of ioTree, which must outlive the writer.
    ztXMLFlatWriter(ztXMLFlatTree& ioTree, ztXMLFlatTree::Node inNode)
        : itsTree(ioTree), itsCurrentNode(inNode) {}

    // Reads the XML net form at ioReader's cursor up to its end tag (see ztReplayNetFormXML)
    // into the tree, calling this writer's events directly.
    void build(ztNetReader& ioReader);

    // Defaults: version "1.0", encoding "utf-8", no standalone value.
    void declaration(const char* inVersion, const char* inEncoding,
                     const char* inStandalone) override;
    void finish() override {}
    void startElement(const char* inName) override { startElement(view(inName)); }
    void endElement() override;
    // An empty text adds nothing.
    void text(const char* inText, bool inIsCData) override { text(view(inText), inIsCData); }
    // Sets the attribute when the current node is an element; a nameless one is dropped.
    void attribute(const char* inName, const char* inValue) override {
        attribute(view(inName), view(inValue));
    }
    void comment(const char* inText) override { comment(view(inText)); }
    // Adds nothing: the children that follow land on the current node.
    void document(const char*) override {}
    void unknown(const char* inText) override { unknown(view(inText)); }

    // The same events with the strings' lengths known (the net form's views).
    void declaration(std::string_view inVersion, std::string_view inEncoding,
                     std::string_view inStandalone);
    void startElement(std::string_view inName);
    void text(std::string_view inText, bool inIsCData);
    void attribute(std::string_view inName, std::string_view inValue);
    void comment(std::string_view inText);
    void document(std::string_view) {}
    void unknown(std::string_view inText);

private:
    static std::string_view view(const char* inText) { return inText ? inText : ""; }

    ztXMLFlatTree& itsTree;
    ztXMLFlatTree::Node itsCurrentNode;
};
