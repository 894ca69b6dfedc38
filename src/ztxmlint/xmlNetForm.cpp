// The XML net form of request and answer bodies, over the generic XML writers.
#include "ztxmlint/xmlNetForm.h"

#include "netobjects/ztNetReader.h"
#include "platform/ztMemoryAdvice.h"
#include "util/ztXMLFlatWriter.h"
#include "util/ztXMLNetWriter.h"
#include "util/ztXMLTinyWriter.h"

#include <tinyxml.h>

#include <algorithm>

namespace {

// Removes the children of ioTarget that follow inLastKept (all of them when it is null).
void removeChildrenAfter(TiXmlNode& ioTarget, const TiXmlNode* inLastKept) {
    while (ioTarget.LastChild() != nullptr && ioTarget.LastChild() != inLastKept)
        ioTarget.RemoveChild(ioTarget.LastChild());
}

} // namespace

void writeNetFormXML(ztNetWriter& ioWriter, const TiXmlNode& inTree) {
    ztXMLNetWriter writer(ioWriter);
    writer.writeChildren(inTree);
    writer.finish();
}

void readNetFormXML(ztNetReader& ioReader, TiXmlNode* ioTarget) {
    const TiXmlNode* lastKept = ioTarget ? ioTarget->LastChild() : nullptr;
    ztXMLTinyWriter writer(ioTarget);
    try {
        writer.replay(ioReader);
    } catch (...) {
        if (ioTarget)
            removeChildrenAfter(*ioTarget, lastKept);
        throw;
    }
}

void readNetFormXML(ztNetReader& ioReader, ztXMLFlatTree& ioTree, ztXMLFlatTree::Node inTarget) {
    const ztXMLFlatTree::Node lastKept = ioTree.lastChild(inTarget);
    // Every node takes at least two bytes of the net form (a record of about eight on
    // average in real answers), and every text is shorter than its record: reserving by the
    // body's size builds a large answer without growing the arrays.
    // The node count is capped so that a body of one huge text reserves no more address
    // space than a real answer of that size would use.
    const size_t remaining = ioReader.remaining();
    ioTree.reserve(std::min<size_t>(remaining / 8, size_t{1} << 21), remaining);
    ztXMLFlatWriter writer(ioTree, inTarget);
    try {
        writer.build(ioReader);
    } catch (...) {
        ioTree.removeChildrenAfter(inTarget, lastKept);
        throw;
    }
}

bool printNetFormXML(ztNetReader& ioReader, std::string& ioText,
                     const ztXMLTextWriter::Settings& inSettings) {
    const size_t start = ioReader.count();
    const size_t kept = ioText.size();
    // Printed answers run to about one and a third times their net form (tags written out
    // twice, references for markup characters); reserved at once, a large one is printed
    // without the string moving.
    const size_t wanted = kept + ioReader.remaining() + ioReader.remaining() / 2;
    if (wanted > ioText.capacity()) {
        ioText.reserve(wanted);
        zt::platform::adviseHugePages(ioText.data(), ioText.capacity());
    }
    try {
        ztXMLTextWriter writer(ioText, inSettings);
        writer.print(ioReader);
        writer.finish();
        return true;
    } catch (const ztXMLTextWriter::NeedsTree&) {
        ioText.resize(kept);
        ioReader.rewind(start);
        return false;
    } catch (...) {
        ioText.resize(kept);
        throw;
    }
}
