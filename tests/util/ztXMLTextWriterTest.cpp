// Printing XML events in one pass: the text must be the one that building a flat tree from
// the same events and printing it gives, in every printing mode, and the orders a single
// pass cannot follow must be refused before anything is lost.
#include "util/ztXMLTextWriter.h"

#include "util/ztXMLFlatWriter.h"
#include "util/ztXMLPrinter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using Kind = ztXMLFlatTree::Kind;
using Node = ztXMLFlatTree::Node;
using Events = std::function<void(ztXMLWriter&)>;

constexpr const char* kNamespace = "urn:answer";

struct Mode {
    bool replaceControl;
    bool indent;
    bool topLevelAttribute;
};

// A response document like the dispatcher's: a declaration, an envelope with an
// attribute, and the body the answer goes into; returns the body.
Node response(ztXMLFlatTree& ioTree) {
    ioTree.appendDeclaration(ztXMLFlatTree::document, "1.0", "utf-8", "");
    const Node envelope = ioTree.appendChild(ztXMLFlatTree::document, Kind::element, "s:Envelope");
    ioTree.setAttribute(envelope, "xmlns:s", "urn:envelope");
    ioTree.appendChild(envelope, Kind::element, "s:Header");
    return ioTree.appendChild(envelope, Kind::element, "s:Body");
}

// The events built into a flat tree below the body, finished and printed as a whole.
std::string printedFromTree(const Events& inEvents, const Mode& inMode) {
    ztXMLFlatTree tree;
    const Node body = response(tree);
    ztXMLFlatWriter writer(tree, body);
    inEvents(writer);
    if (inMode.topLevelAttribute) {
        for (Node child = tree.firstChildElement(body); child != 0;
             child = tree.nextSiblingElement(child))
            tree.setAttribute(child, "xmlns", kNamespace);
    }
    std::string text;
    printXml(tree, ztXMLFlatTree::document, text, inMode.replaceControl, false, inMode.indent);
    return text;
}

// The same events printed in one pass into the response printed around its open body.
std::string printedInOnePass(const Events& inEvents, const Mode& inMode) {
    ztXMLFlatTree tree;
    const Node body = response(tree);
    std::string text;
    std::string tail;
    ztXMLTextWriter::Settings settings = printXmlAround(tree, ztXMLFlatTree::document, body, text,
                                                        tail, inMode.replaceControl, inMode.indent);
    if (inMode.topLevelAttribute) {
        settings.topLevelAttributeName = "xmlns";
        settings.topLevelAttributeValue = kNamespace;
    }
    ztXMLTextWriter writer(text, settings);
    inEvents(writer);
    writer.finish();
    return text + tail;
}

struct Row {
    const char* name;
    Events events;
};

const Row kRows[] = {
    {"no answer at all", [](ztXMLWriter&) {}},
    {"an empty answer element",
     [](ztXMLWriter& w) {
         w.startElement("R");
         w.endElement();
     }},
    {"records of texts and empty elements",
     [](ztXMLWriter& w) {
         w.startElement("GetResponse");
         w.startElement("items");
         for (const char* value : {"one", "", "two"}) {
             w.startElement("item");
             w.startElement("name");
             w.text(value, false);
             w.endElement();
             w.startElement("flag");
             w.endElement();
             w.endElement();
         }
         w.endElement();
         w.startElement("total");
         w.text("3", false);
         w.endElement();
         w.endElement();
     }},
    {"two answer elements, one with its own namespace attribute",
     [](ztXMLWriter& w) {
         w.startElement("A");
         w.attribute("xmlns", "urn:own");
         w.attribute("k", "v");
         w.text("x", false);
         w.endElement();
         w.startElement("B");
         w.attribute("k", "v");
         w.endElement();
     }},
    {"repeated, nameless and null attributes",
     [](ztXMLWriter& w) {
         w.startElement("A");
         w.startElement("b");
         w.attribute("k", "1");
         w.attribute("j", nullptr);
         w.attribute("", "dropped");
         w.attribute(nullptr, "dropped");
         w.attribute("k", "2 <&\"'>");
         w.endElement();
         w.endElement();
     }},
    {"mixed content",
     [](ztXMLWriter& w) {
         w.startElement("A");
         w.text("before", false);
         w.startElement("b");
         w.startElement("c");
         w.endElement();
         w.endElement();
         w.text("after", false);
         w.startElement("d");
         w.text("in d", false);
         w.endElement();
         w.endElement();
         w.text("text beside the answer", false);
     }},
    {"escapes, controls, UTF-8 and stray bytes",
     [](ztXMLWriter& w) {
         w.startElement("A");
         w.attribute("v", "a\x01"
                          "b\\c&#x41;d");
         w.text("<&>\"'\t\n\r\x01\x1f caf\xc3\xa9 \xe4\xb8\xad \xf0\x9f\x98\x80 \xff\xc3 &#x0; "
                "&#x10FFFF;",
                false);
         w.endElement();
     }},
    {"CDATA, comments, unknown nodes and declarations",
     [](ztXMLWriter& w) {
         w.declaration(nullptr, nullptr, nullptr);
         w.startElement("A");
         w.text("<x>]]>y]]>", true);
         w.comment("note");
         w.comment(nullptr);
         w.unknown("!DOCTYPE x");
         w.declaration("1.1", "", "yes");
         w.startElement("b");
         w.comment("only a comment");
         w.endElement();
         w.endElement();
         w.document("ignored");
     }},
    {"null and empty names and texts",
     [](ztXMLWriter& w) {
         w.startElement(nullptr);
         w.text(nullptr, false);
         w.text("", true);
         w.startElement("");
         w.endElement();
         w.endElement();
     }},
    {"elements still open when the stream ends",
     [](ztXMLWriter& w) {
         w.startElement("A");
         w.startElement("b");
         w.text("x", false);
         w.startElement("c");
     }},
    {"deep nesting",
     [](ztXMLWriter& w) {
         for (int i = 0; i < 200; ++i)
             w.startElement(i % 2 ? "odd" : "even");
         w.text("bottom", false);
         for (int i = 0; i < 200; ++i)
             w.endElement();
     }},
};

TEST(ztXMLTextWriter, printsWhatTheTreePrints) {
    for (const Row& row : kRows) {
        for (const bool replaceControl : {false, true}) {
            for (const bool indent : {false, true}) {
                for (const bool topLevelAttribute : {false, true}) {
                    const Mode mode{replaceControl, indent, topLevelAttribute};
                    SCOPED_TRACE(testing::Message()
                                 << row.name << " (replace " << replaceControl << ", indent "
                                 << indent << ", top-level attribute " << topLevelAttribute << ")");
                    EXPECT_EQ(printedInOnePass(row.events, mode),
                              printedFromTree(row.events, mode));
                }
            }
        }
    }
}

TEST(ztXMLTextWriter, printsAroundTheOpenElementAsTheTreeWould) {
    const Mode plain{false, false, true};
    EXPECT_EQ(printedInOnePass(kRows[0].events, plain),
              "<?xml version=\"1.0\" encoding=\"utf-8\" ?><s:Envelope xmlns:s=\"urn:envelope\">"
              "<s:Header /><s:Body /></s:Envelope>");
    EXPECT_EQ(printedInOnePass(kRows[1].events, plain),
              "<?xml version=\"1.0\" encoding=\"utf-8\" ?><s:Envelope xmlns:s=\"urn:envelope\">"
              "<s:Header /><s:Body><R xmlns=\"urn:answer\" /></s:Body></s:Envelope>");
    const Mode indented{false, true, false};
    EXPECT_EQ(printedInOnePass(kRows[3].events, indented),
              "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<s:Envelope xmlns:s=\"urn:envelope\">"
              "\n  <s:Header />\n  <s:Body>\n    <A xmlns=\"urn:own\" k=\"v\">x</A>"
              "\n    <B k=\"v\" />\n  </s:Body>\n</s:Envelope>");
}

// An attribute that arrives after its element's content, or one for the open element,
// belongs in a start tag already printed: the writer refuses it instead of misplacing it.
TEST(ztXMLTextWriter, refusesAttributesAfterContent) {
    const Events late[] = {
        [](ztXMLWriter& w) {
            w.startElement("A");
            w.text("x", false);
            w.attribute("k", "v");
        },
        [](ztXMLWriter& w) {
            w.startElement("A");
            w.startElement("b");
            w.endElement();
            w.attribute("k", "v");
        },
        [](ztXMLWriter& w) { w.attribute("k", "v"); },
        [](ztXMLWriter& w) {
            w.startElement("A");
            w.endElement();
            w.attribute("k", "v");
        },
    };
    for (const Events& events : late)
        EXPECT_THROW(printedInOnePass(events, {}), ztXMLTextWriter::NeedsTree);
    // A nameless one is dropped wherever it comes, as the tree drops it.
    const Events nameless = [](ztXMLWriter& w) {
        w.startElement("A");
        w.text("x", false);
        w.attribute("", "v");
        w.endElement();
    };
    EXPECT_EQ(printedInOnePass(nameless, {}), printedFromTree(nameless, {}));
}

TEST(ztXMLTextWriter, ignoresEventsAfterFinishAndEndsAboveTheOpenElement) {
    std::string text = "<Body";
    ztXMLTextWriter::Settings settings;
    settings.openName = "Body";
    ztXMLTextWriter writer(text, settings);
    writer.endElement(); // cannot climb out of the open element
    writer.startElement("a");
    writer.finish();
    writer.text("late", false);
    writer.startElement("late");
    writer.finish();
    EXPECT_EQ(text, "<Body><a /></Body>");
}

} // namespace
