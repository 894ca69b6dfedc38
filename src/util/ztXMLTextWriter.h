#pragma once
// Prints XML events as text while they arrive, with no tree in between: the content of an
// element whose start tag a printer left open (printXmlAround), byte for byte what printing
// the same events from a flat tree (ztXMLFlatWriter, then printXml) gives. A large answer is
// read and printed in one pass, without building and walking a tree of millions of nodes.
//
// One order of events has no such one-pass form: an attribute that arrives once its
// element's start tag is closed (after a child), which a tree places in the start tag all
// the same. The writer then throws NeedsTree and the caller builds the tree instead.

#include "util/ztXMLWriter.h"

#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class ztXMLTextWriter final : public ztXMLViewWriter {
public:
    struct Settings {
        // The element whose start tag ends the text so far (its name, for the end tag) and
        // the depth of its children, as printXmlAround sets them.
        std::string_view openName;
        int depth = 0;
        bool replaceControl = false;
        bool indent = false;
        // An attribute that each element directly below the open one gets, replacing one
        // of the same name in place (none when the name is empty).
        std::string_view topLevelAttributeName;
        std::string_view topLevelAttributeValue;
    };

    // The event order a one-pass printer cannot follow; nothing is wrong with the input.
    class NeedsTree : public std::runtime_error {
    public:
        NeedsTree() : std::runtime_error("ztXMLTextWriter: attribute after content") {}
    };

    // Appends to ioText, which must outlive the writer. The names and values of the events
    // must stay valid until the writer is finished (they do inside a net reader's buffer).
    // ioText holds exactly the text printed once the writer is finished or gone; in between
    // it may be longer.
    ztXMLTextWriter(std::string& ioText, const Settings& inSettings);
    ~ztXMLTextWriter() override { trim(); }

    // Reads the XML net form at ioReader's cursor up to its end tag (see ztReplayNetFormXML)
    // and prints it, calling this writer's events directly.
    void print(ztNetReader& ioReader);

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
    // Closes the open element: the end of its content. Later events are ignored.
    void finish() override;
    void startElement(std::string_view inName) override;
    void endElement() override;
    // An empty text prints nothing.
    void text(std::string_view inText, bool inIsCData) override;
    // An attribute of the element just started; a nameless one is dropped. Throws NeedsTree
    // for one whose element already has content, or one for the open element itself.
    void attribute(std::string_view inName, std::string_view inValue) override;
    void comment(std::string_view inText) override;
    // Prints nothing: the children that follow land on the current element.
    void document(std::string_view) override {}
    void unknown(std::string_view inText) override;

private:
    struct OpenElement {
        std::string_view name;
        bool hasElementChild = false;
    };
    using AttributeList = std::vector<std::pair<std::string_view, std::string_view>>;

    // Prints the attributes gathered for the open start tag, with the top-level one when
    // its element is directly below the open element.
    void printAttributes(bool inTopLevel);
    // Ends a start tag still waiting for its attributes: they are printed, then ">".
    void closeStartTag();
    void lineStart(int inDepth);
    void appendEscaped(std::string_view inText);
    void appendCData(std::string_view inText);

    // The output: the text is written at a cursor into ioText, which is grown a chunk at a
    // time (zeroed while the chunk is about to be written, so still in the cache), instead
    // of appending each piece to the string; trim() cuts it back to what was written.
    void put(char inChar) {
        if (itsCursor == itsEnd)
            grow(1);
        *itsCursor++ = inChar;
    }
    void put(std::string_view inText) {
        if (static_cast<size_t>(itsEnd - itsCursor) < inText.size())
            grow(inText.size());
        if (!inText.empty())
            std::memcpy(itsCursor, inText.data(), inText.size());
        itsCursor += inText.size();
    }
    void grow(size_t inBytes);
    void trim();
    // Prints the end of an element taken off the stack, whose depth is inDepth.
    void endOf(const OpenElement& inElement, int inDepth);

    std::string& itsText;
    char* itsCursor;
    char* itsEnd;
    std::string itsScratch; // a text that needs escaping, escaped
    Settings itsSettings;
    std::vector<OpenElement> itsOpen; // the open element first, then every started one
    AttributeList itsAttributes;      // of the start tag still open
    bool itsTagOpen = true;           // the last start tag printed still lacks its ">"
    bool itsFinished = false;
};
