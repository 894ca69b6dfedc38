// Escaping of XML values as this library prints them.
#include "util/ztXMLEscape.h"

#include "util/ztHexDigit.h"
#include "util/ztUTF8.h"

#include <cstddef>
#include <cstdint>

namespace {

// Length of the hexadecimal character reference ("&#x", hex digits, ";") that starts at
// inPos, or 0 when there is none. Only a well-formed reference to a character XML allows
// passes through unescaped: anything looser would let markup inside the text reach the
// output raw, and a reference to a surrogate or beyond U+10FFFF would make the whole
// answer unreadable to an XML parser.
size_t hexReferenceLength(std::string_view inText, size_t inPos) {
    if (inText.substr(inPos, 3) != "&#x")
        return 0;
    size_t end = inPos + 3;
    char32_t value = 0;
    for (; end < inText.size() && ztHexDigitValue(inText[end]) >= 0; ++end) {
        value = value * 16 + static_cast<char32_t>(ztHexDigitValue(inText[end]));
        if (value > ztMaxCodePoint)
            value = ztMaxCodePoint + 1;
    }
    if (end == inPos + 3 || end == inText.size() || inText[end] != ';' || !ztIsXmlCharacter(value))
        return 0;
    return end + 1 - inPos;
}

bool isKeptControl(uint8_t inByte) {
    return inByte == '\t' || inByte == '\n' || inByte == '\r';
}

// Length of the character from U+0080 up that starts at inPos and prints as it is: a
// well-formed UTF-8 sequence of a character XML allows (U+FFFE and U+FFFF it does not).
// 0 for anything else, whose bytes print one reference each, as stray bytes always have.
size_t rawCharacterLength(std::string_view inText, size_t inPos) {
    char32_t codePoint = 0;
    const size_t length = ztUTF8SequenceLength(inText, inPos, codePoint);
    if (length < 2 || !ztIsXmlCharacter(codePoint))
        return 0;
    return length;
}

} // namespace

void ztAppendXmlEscaped(std::string& ioText, std::string_view inText, bool inReplaceControl) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (size_t i = 0; i < inText.size(); ++i) {
        // A run of plain characters goes in one piece.
        const size_t plain = i + ztXmlPlainLength(inText.substr(i));
        if (plain > i) {
            ioText.append(inText.data() + i, plain - i);
            i = plain;
            if (i == inText.size())
                return;
        }
        const char c = inText[i];
        const auto byte = static_cast<uint8_t>(c);
        switch (c) {
        case '<':
            ioText += "&lt;";
            continue;
        case '>':
            ioText += "&gt;";
            continue;
        case '"':
            ioText += "&quot;";
            continue;
        case '\'':
            ioText += "&apos;";
            continue;
        case '&':
            if (const size_t length = hexReferenceLength(inText, i)) {
                ioText.append(inText.substr(i, length));
                i += length - 1;
            } else {
                ioText += "&amp;";
            }
            continue;
        default:
            break;
        }
        if (byte >= 0x20 && byte <= 0x7E && c != '\\') {
            ioText += c;
            continue;
        }
        if (const size_t length = byte >= 0x80 ? rawCharacterLength(inText, i) : 0) {
            ioText.append(inText.substr(i, length));
            i += length - 1;
            continue;
        }
        if (inReplaceControl && byte < 0x20 && !isKeptControl(byte)) {
            ioText += '?';
            continue;
        }
        const char reference[] = {'&', '#', 'x', kHex[byte >> 4], kHex[byte & 0x0F], ';'};
        ioText.append(reference, sizeof reference);
    }
}

void ztAppendXmlCData(std::string& ioText, std::string_view inText) {
    ioText += "<![CDATA[";
    for (size_t end = inText.find("]]>"); end != std::string_view::npos; end = inText.find("]]>")) {
        ioText.append(inText.substr(0, end + 2));
        ioText += "]]><![CDATA[";
        inText.remove_prefix(end + 2);
    }
    ioText.append(inText);
    ioText += "]]>";
}
