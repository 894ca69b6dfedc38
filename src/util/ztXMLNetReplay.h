#pragma once
// The one reading of the XML net form, for every kind of event sink: the virtual writers
// through ztXMLWriter::replay, and a printer that is called directly, so that a large
// answer's millions of events cost no virtual call and no second measuring of each string.

#include "netobjects/ztNetReader.h"
#include "util/ztXMLWriter.h"

#include <cstddef>
#include <string_view>

// Throws the ztException with ztErr_unexpectedData that a malformed stream gives.
[[noreturn]] void ztThrowUnexpectedNetFormXML();

// Reads XML net-form records from ioReader and calls the matching event of ioSink, whose
// events take NUL-terminated std::string_views (never null): up to and including the end
// tag, which ends the replay without calling finish. An unknown tag byte is skipped and
// reading goes on with the next byte. Input past the reader's end throws
// std::out_of_range; an end of element with no element open, or a nesting deeper than
// ztXMLWriter::maxReplayDepth, throws as ztThrowUnexpectedNetFormXML does. Events emitted
// before a failure stay emitted.
template <class Sink> void ztReplayNetFormXML(ztNetReader& ioReader, Sink& ioSink) {
    size_t depth = 0;
    for (;;) {
        switch (static_cast<ztXMLNetTag>(ioReader.getUInt8())) {
        case ztXMLNetTag::end:
            return;
        case ztXMLNetTag::document:
            ioSink.document(ioReader.getStringView());
            break;
        case ztXMLNetTag::declaration: {
            const std::string_view version = ioReader.getStringView();
            const std::string_view encoding = ioReader.getStringView();
            ioSink.declaration(version, encoding, ioReader.getStringView());
            break;
        }
        case ztXMLNetTag::comment:
            ioSink.comment(ioReader.getStringView());
            break;
        case ztXMLNetTag::startElement:
            if (depth == ztXMLWriter::maxReplayDepth)
                ztThrowUnexpectedNetFormXML();
            ++depth;
            ioSink.startElement(ioReader.getStringView());
            break;
        case ztXMLNetTag::endElement:
            // Climbing above the start would let the stream write outside the node the
            // sink was placed on.
            if (depth == 0)
                ztThrowUnexpectedNetFormXML();
            --depth;
            ioSink.endElement();
            break;
        case ztXMLNetTag::attribute: {
            const std::string_view name = ioReader.getStringView();
            ioSink.attribute(name, ioReader.getStringView());
            break;
        }
        case ztXMLNetTag::text: {
            const bool isCData = ioReader.getBool();
            ioSink.text(ioReader.getStringView(), isCData);
            break;
        }
        case ztXMLNetTag::unknown:
            ioSink.unknown(ioReader.getStringView());
            break;
        default:
            // A record kind this side does not know: only its tag byte can be skipped.
            break;
        }
    }
}
