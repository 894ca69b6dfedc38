#pragma once
// Prints XML trees as the text that callers receive: this library's own escaping
// (characters of well-formed UTF-8 as they are, markup characters, controls, the backslash
// and every byte of malformed UTF-8 as references), optional replacement of control
// characters, optional omission of attributes and optional indentation.

#include "util/ztXMLFlatTree.h"
#include "util/ztXMLTextWriter.h"

#include <string>

class TiXmlNode;

// Appends the text of inNode of inTree and its subtree to ioText. A document prints its
// children. inReplaceControl: control bytes other than tab, line feed and carriage return
// print as "?" instead of as character references. inSkipAttributes: attributes are left
// out. inIndent: every element starts on a new line, two spaces per level. The walk needs
// no recursion, so a tree of any depth is safe.
void printXml(const ztXMLFlatTree& inTree, ztXMLFlatTree::Node inNode, std::string& ioText,
              bool inReplaceControl, bool inSkipAttributes, bool inIndent);

// The same for a TinyXML tree (copied into a flat one first).
void printXml(const TiXmlNode& inNode, std::string& ioText, bool inReplaceControl,
              bool inSkipAttributes, bool inIndent);

// Prints the subtree of inNode as printXml does, but leaves the start tag of inOpen, an
// element of that subtree without children, open after its attributes: outHead gets the
// text up to there, outTail the text after inOpen's end. A ztXMLTextWriter placed on the
// open tag with the settings returned (inOpen's name, its children's depth, the printing
// modes; no top-level attribute) prints the element's content and closes it, so a large
// answer is printed into its document while it is read. The depth is -1 (and all the text
// in outHead) when inOpen is not in the subtree.
ztXMLTextWriter::Settings printXmlAround(const ztXMLFlatTree& inTree, ztXMLFlatTree::Node inNode,
                                         ztXMLFlatTree::Node inOpen, std::string& outHead,
                                         std::string& outTail, bool inReplaceControl,
                                         bool inIndent);
