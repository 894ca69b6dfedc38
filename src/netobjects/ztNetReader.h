#pragma once
// Reads the wire primitives of the central-server protocol from a received buffer. Every
// read is bounds-checked: a read past the end clears the good flag and throws
// std::out_of_range, which the net object handler reports as unexpected data.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

class ztErrorMessage;

class ztNetReader {
public:
    // Reads inSize bytes at inData; the buffer stays owned by the caller and must outlive
    // the reader and every string pointer taken from it.
    ztNetReader(const void* inData, size_t inSize);
    ztNetReader(const ztNetReader&) = delete;
    ztNetReader& operator=(const ztNetReader&) = delete;

    // Copies the next inLength bytes to outData, or skips them when outData is null.
    // Past the end: nothing is consumed, the reader is no longer good, and
    // std::out_of_range("ztNetReader::getData") is thrown.
    void getData(void* outData, size_t inLength);
    uint8_t getUInt8() {
        if (itsCurPos == itsSize)
            fail("ztNetReader::getData");
        return itsBuffer[itsCurPos++];
    }
    // True for any byte other than 0.
    bool getBool() { return getUInt8() != 0; }
    uint16_t getUInt16();
    uint32_t getUInt32();
    // The NUL-terminated string at the cursor, pointing into the buffer; the cursor moves
    // behind its NUL. Without a NUL before the end: nothing is consumed, the reader is no
    // longer good, and std::out_of_range("ztNetReader::getConstString") is thrown.
    const char* getConstString() { return getStringView().data(); }
    // The same as a view of the string's bytes (its NUL, right after them, not included).
    std::string_view getStringView() {
        const uint8_t* const start = itsBuffer + itsCurPos;
        const uint8_t* const nul = findNul(start, itsBuffer + itsSize);
        if (nul == nullptr)
            fail("ztNetReader::getConstString");
        const size_t length = static_cast<size_t>(nul - start);
        itsCurPos += length + 1;
        return {reinterpret_cast<const char*>(start), length};
    }
    // Reads a serialized error message into ioMessage: the error value read replaces its
    // value (a value beyond 16 bits becomes ztErr_unknown), a template, when one follows,
    // replaces its template, and each parameter is added.
    void getErrorMessage(ztErrorMessage& ioMessage);

    // Moves the cursor back to inPosition, a count() taken earlier, to read the same bytes
    // again (a position ahead of the cursor is ignored).
    void rewind(size_t inPosition) {
        if (inPosition <= itsCurPos)
            itsCurPos = inPosition;
    }

    // Bytes consumed so far; after a complete parse it equals size().
    size_t count() const { return itsCurPos; }
    size_t size() const { return itsSize; }
    size_t remaining() const { return itsSize - itsCurPos; }
    bool good() const { return itsGood; }

private:
    // The first NUL in [inFrom, inEnd), or null. Most strings of the net form are names and
    // values of a few bytes: eight at a time in the caller's loop, without a call per string.
    static const uint8_t* findNul(const uint8_t* inFrom, const uint8_t* inEnd) {
        if constexpr (std::endian::native == std::endian::little) {
            constexpr uint64_t kOnes = 0x0101010101010101;
            constexpr uint64_t kHighs = 0x8080808080808080;
            for (; inEnd - inFrom >= 8; inFrom += 8) {
                uint64_t word;
                std::memcpy(&word, inFrom, sizeof word);
                // The lowest byte that is zero sets the lowest marked high bit.
                if (const uint64_t zeros = (word - kOnes) & ~word & kHighs)
                    return inFrom + std::countr_zero(zeros) / 8;
            }
        }
        return static_cast<const uint8_t*>(
            inFrom < inEnd ? std::memchr(inFrom, 0, static_cast<size_t>(inEnd - inFrom)) : nullptr);
    }

    // Marks the reader as no longer good and throws std::out_of_range(inWhat).
    [[noreturn]] void fail(const char* inWhat);

    const uint8_t* itsBuffer;
    size_t itsCurPos = 0;
    size_t itsSize;
    bool itsGood = true;
};
