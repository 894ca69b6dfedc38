#pragma once
// The text of XML values as this library prints them, for the tree printer and the stream
// printer alike: characters of well-formed UTF-8 as they are; markup characters, quotes, the
// backslash, controls and every byte of malformed UTF-8 as references.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ztXMLEscapeDetail {

// Printed as it is: printable ASCII other than markup, quotes and the backslash.
constexpr bool isPlainByte(uint8_t inByte) {
    return inByte >= 0x20 && inByte <= 0x7E && inByte != '<' && inByte != '>' && inByte != '"' &&
           inByte != '\'' && inByte != '&' && inByte != '\\';
}

struct PlainTable {
    bool plain[256];
    constexpr PlainTable() : plain() {
        for (int i = 0; i < 256; ++i)
            plain[i] = isPlainByte(static_cast<uint8_t>(i));
    }
};

inline constexpr PlainTable kPlain;

} // namespace ztXMLEscapeDetail

// Length of the run at the start of inText that prints as it is (no byte needs escaping):
// most values of an answer are that run whole.
inline size_t ztXmlPlainLength(std::string_view inText) {
    size_t length = 0;
    while (length < inText.size() &&
           ztXMLEscapeDetail::kPlain.plain[static_cast<uint8_t>(inText[length])])
        ++length;
    return length;
}

// Appends inText escaped to ioText. inReplaceControl: control bytes other than tab, line
// feed and carriage return print as "?" instead of as character references. A well-formed
// "&#x...;" reference to a character XML allows passes through as it is.
void ztAppendXmlEscaped(std::string& ioText, std::string_view inText, bool inReplaceControl);

// Appends inText as one or more CDATA sections ("]]>" splits it across two sections, which
// keeps the text exactly as it was for any parser).
void ztAppendXmlCData(std::string& ioText, std::string_view inText);
