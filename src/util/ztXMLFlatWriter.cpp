// XML events into a flat tree.
#include "util/ztXMLFlatWriter.h"

#include "util/ztXMLNetReplay.h"

using Kind = ztXMLFlatTree::Kind;

void ztXMLFlatWriter::build(ztNetReader& ioReader) {
    ztReplayNetFormXML(ioReader, *this);
}

void ztXMLFlatWriter::declaration(std::string_view inVersion, std::string_view inEncoding,
                                  std::string_view inStandalone) {
    itsTree.appendDeclaration(itsCurrentNode, inVersion, inEncoding, inStandalone);
}

void ztXMLFlatWriter::startElement(std::string_view inName) {
    itsCurrentNode = itsTree.appendChild(itsCurrentNode, Kind::element, inName);
}

void ztXMLFlatWriter::endElement() {
    itsCurrentNode = itsTree.parent(itsCurrentNode);
}

void ztXMLFlatWriter::text(std::string_view inText, bool inIsCData) {
    if (inText.empty())
        return;
    itsTree.appendChild(itsCurrentNode, Kind::text, inText, inIsCData);
}

void ztXMLFlatWriter::attribute(std::string_view inName, std::string_view inValue) {
    if (inName.empty() || !itsTree.isElement(itsCurrentNode))
        return;
    itsTree.setAttribute(itsCurrentNode, inName, inValue);
}

void ztXMLFlatWriter::comment(std::string_view inText) {
    itsTree.appendChild(itsCurrentNode, Kind::comment, inText);
}

void ztXMLFlatWriter::unknown(std::string_view inText) {
    itsTree.appendChild(itsCurrentNode, Kind::unknown, inText);
}
