// The tree walk and the net-form replay shared by every XML writer.
#include "util/ztXMLWriter.h"

#include "messages/ztErr.h"
#include "messages/ztException.h"
#include "messages/ztMessageTexts.h"
#include "netobjects/ztNetReader.h"
#include "util/ztXMLNetReplay.h"

namespace {

// The event that opens inNode, with an element's attributes.
void enterNode(ztXMLWriter& ioWriter, const TiXmlNode& inNode) {
    switch (inNode.Type()) {
    case TiXmlNode::TINYXML_DOCUMENT:
        ioWriter.document(inNode.Value());
        return;
    case TiXmlNode::TINYXML_ELEMENT:
        ioWriter.startElement(inNode.Value());
        for (const TiXmlAttribute* attribute = inNode.ToElement()->FirstAttribute(); attribute;
             attribute = attribute->Next())
            ioWriter.attribute(attribute->Name(), attribute->Value());
        return;
    case TiXmlNode::TINYXML_COMMENT:
        ioWriter.comment(inNode.Value());
        return;
    case TiXmlNode::TINYXML_TEXT:
        ioWriter.text(inNode.Value(), inNode.ToText()->CDATA());
        return;
    case TiXmlNode::TINYXML_DECLARATION: {
        const TiXmlDeclaration* declaration = inNode.ToDeclaration();
        ioWriter.declaration(declaration->Version(), declaration->Encoding(),
                             declaration->Standalone());
        return;
    }
    default:
        ioWriter.unknown(inNode.Value());
        return;
    }
}

void leaveNode(ztXMLWriter& ioWriter, const TiXmlNode& inNode) {
    if (inNode.Type() == TiXmlNode::TINYXML_ELEMENT)
        ioWriter.endElement();
}

// The virtual events, fed from the net form's views (which end in a NUL).
struct VirtualSink {
    ztXMLWriter& writer;

    void document(std::string_view inValue) { writer.document(inValue.data()); }
    void declaration(std::string_view inVersion, std::string_view inEncoding,
                     std::string_view inStandalone) {
        writer.declaration(inVersion.data(), inEncoding.data(), inStandalone.data());
    }
    void comment(std::string_view inText) { writer.comment(inText.data()); }
    void startElement(std::string_view inName) { writer.startElement(inName.data()); }
    void endElement() { writer.endElement(); }
    void attribute(std::string_view inName, std::string_view inValue) {
        writer.attribute(inName.data(), inValue.data());
    }
    void text(std::string_view inText, bool inIsCData) { writer.text(inText.data(), inIsCData); }
    void unknown(std::string_view inText) { writer.unknown(inText.data()); }
};

} // namespace

void ztXMLWriter::writeChildren(const TiXmlNode& inNode) {
    for (const TiXmlNode* child = inNode.FirstChild(); child; child = child->NextSibling())
        writeNode(*child);
}

void ztXMLWriter::writeNode(const TiXmlNode& inNode) {
    // Depth-first through the parent and sibling links: no recursion and no stack.
    const TiXmlNode* node = &inNode;
    for (;;) {
        enterNode(*this, *node);
        if (const TiXmlNode* child = node->FirstChild()) {
            node = child;
            continue;
        }
        for (;;) {
            leaveNode(*this, *node);
            if (node == &inNode)
                return;
            if (const TiXmlNode* sibling = node->NextSibling()) {
                node = sibling;
                break;
            }
            node = node->Parent();
        }
    }
}

void ztThrowUnexpectedNetFormXML() {
    throw ztException(ztErr_unexpectedData, ztText::unexpectedData);
}

void ztXMLWriter::replay(ztNetReader& ioReader) {
    VirtualSink sink{*this};
    ztReplayNetFormXML(ioReader, sink);
}

void ztXMLViewWriter::declaration(const char* inVersion, const char* inEncoding,
                                  const char* inStandalone) {
    declaration(inVersion ? inVersion : "1.0", inEncoding ? inEncoding : "utf-8",
                view(inStandalone));
}
