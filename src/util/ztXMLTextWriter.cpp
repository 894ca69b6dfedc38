// XML events printed as text in one pass.
#include "util/ztXMLTextWriter.h"

#include "util/ztXMLEscape.h"
#include "util/ztXMLNetReplay.h"

#include <algorithm>

ztXMLTextWriter::ztXMLTextWriter(std::string& ioText, const Settings& inSettings)
    : itsText(ioText), itsCursor(ioText.data() + ioText.size()), itsEnd(itsCursor),
      itsSettings(inSettings) {
    itsOpen.push_back({inSettings.openName, false});
}

void ztXMLTextWriter::print(ztNetReader& ioReader) {
    ztReplayNetFormXML(ioReader, *this);
}

void ztXMLTextWriter::declaration(std::string_view inVersion, std::string_view inEncoding,
                                  std::string_view inStandalone) {
    if (itsFinished)
        return;
    closeStartTag();
    put("<?xml ");
    const std::pair<std::string_view, std::string_view> parts[] = {
        {"version", inVersion},
        {"encoding", inEncoding},
        {"standalone", inStandalone},
    };
    for (const auto& [name, value] : parts) {
        if (value.empty())
            continue;
        put(name);
        put("=\"");
        put(value);
        put("\" ");
    }
    put("?>");
}

void ztXMLTextWriter::finish() {
    if (itsFinished)
        return;
    // The net form may end with elements still open; a tree closes them all the same.
    while (!itsOpen.empty()) {
        const OpenElement element = itsOpen.back();
        itsOpen.pop_back();
        endOf(element, itsSettings.depth + static_cast<int>(itsOpen.size()) - 1);
    }
    itsFinished = true;
    trim();
}

void ztXMLTextWriter::startElement(std::string_view inName) {
    if (itsFinished)
        return;
    closeStartTag();
    itsOpen.back().hasElementChild = true;
    if (itsSettings.indent)
        lineStart(itsSettings.depth + static_cast<int>(itsOpen.size()) - 1);
    put('<');
    put(inName);
    itsOpen.push_back({inName, false});
    itsTagOpen = true;
}

void ztXMLTextWriter::endElement() {
    // Only finish closes the open element: nothing below it may climb out of it.
    if (itsFinished || itsOpen.size() < 2)
        return;
    const OpenElement element = itsOpen.back();
    itsOpen.pop_back();
    endOf(element, itsSettings.depth + static_cast<int>(itsOpen.size()) - 1);
}

void ztXMLTextWriter::text(std::string_view inText, bool inIsCData) {
    if (itsFinished || inText.empty())
        return;
    closeStartTag();
    if (inIsCData)
        appendCData(inText);
    else
        appendEscaped(inText);
}

void ztXMLTextWriter::attribute(std::string_view inName, std::string_view inValue) {
    if (itsFinished || inName.empty())
        return;
    if (!itsTagOpen || itsOpen.size() < 2)
        throw NeedsTree();
    for (auto& attribute : itsAttributes) {
        if (attribute.first == inName) {
            attribute.second = inValue;
            return;
        }
    }
    itsAttributes.emplace_back(inName, inValue);
}

void ztXMLTextWriter::comment(std::string_view inText) {
    if (itsFinished)
        return;
    closeStartTag();
    put("<!--");
    put(inText);
    put("-->");
}

void ztXMLTextWriter::unknown(std::string_view inText) {
    if (itsFinished)
        return;
    closeStartTag();
    put('<');
    put(inText);
    put('>');
}

void ztXMLTextWriter::printAttributes(bool inTopLevel) {
    if (inTopLevel && !itsSettings.topLevelAttributeName.empty()) {
        bool replaced = false;
        for (auto& attribute : itsAttributes) {
            if (attribute.first == itsSettings.topLevelAttributeName) {
                attribute.second = itsSettings.topLevelAttributeValue;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            itsAttributes.emplace_back(itsSettings.topLevelAttributeName,
                                       itsSettings.topLevelAttributeValue);
    }
    for (const auto& [name, value] : itsAttributes) {
        put(' ');
        appendEscaped(name);
        put("=\"");
        appendEscaped(value);
        put('"');
    }
    itsAttributes.clear();
}

void ztXMLTextWriter::closeStartTag() {
    if (!itsTagOpen)
        return;
    printAttributes(itsOpen.size() == 2);
    put('>');
    itsTagOpen = false;
}

void ztXMLTextWriter::endOf(const OpenElement& inElement, int inDepth) {
    if (itsTagOpen) {
        // Still open, so it has no content: the element prints as an empty one.
        printAttributes(inDepth == itsSettings.depth);
        put(" />");
        itsTagOpen = false;
        return;
    }
    if (itsSettings.indent && inElement.hasElementChild)
        lineStart(inDepth);
    put("</");
    put(inElement.name);
    put('>');
}

void ztXMLTextWriter::lineStart(int inDepth) {
    put('\n');
    for (int i = 0; i < inDepth; ++i)
        put("  ");
}

void ztXMLTextWriter::appendEscaped(std::string_view inText) {
    const size_t plain = ztXmlPlainLength(inText);
    put(inText.substr(0, plain));
    if (plain == inText.size())
        return;
    itsScratch.clear();
    ztAppendXmlEscaped(itsScratch, inText.substr(plain), itsSettings.replaceControl);
    put(itsScratch);
}

void ztXMLTextWriter::appendCData(std::string_view inText) {
    itsScratch.clear();
    ztAppendXmlCData(itsScratch, inText);
    put(itsScratch);
}

void ztXMLTextWriter::grow(size_t inBytes) {
    constexpr size_t kChunk = size_t{32} << 10;
    const size_t used = static_cast<size_t>(itsCursor - itsText.data());
    if (itsText.capacity() - used < inBytes)
        itsText.reserve(std::max(used + inBytes, 2 * itsText.capacity()));
    // Within what the caller reserved: a small answer zeroes no more than its room.
    const size_t wanted = used + std::max(inBytes, std::min(kChunk, itsText.capacity() - used));
    itsText.resize(wanted);
    itsCursor = itsText.data() + used;
    itsEnd = itsText.data() + wanted;
}

void ztXMLTextWriter::trim() {
    itsText.resize(static_cast<size_t>(itsCursor - itsText.data()));
    itsEnd = itsCursor;
}
