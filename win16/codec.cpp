// SPDX-License-Identifier: MIT

#include "win16/codec.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

// Lead bytes of CP932: 0x81-0x9F and 0xE0-0xFC.  Half-width katakana
// (0xA1-0xDF) are single bytes.
BOOL IsDBCSLeadByte(BYTE ch)
{
    return (ch >= 0x81 && ch <= 0x9F) || (ch >= 0xE0 && ch <= 0xFC);
}

LPSTR AnsiNext(LPCSTR current)
{
    if (*current == '\0')
        return const_cast<LPSTR>(current);
    if (IsDBCSLeadByte((BYTE)current[0]) && current[1] != '\0')
        return const_cast<LPSTR>(current + 2);
    return const_cast<LPSTR>(current + 1);
}

int Cp932FitLength(LPCSTR s, int maxBytes)
{
    int n = 0;
    while (n < maxBytes && s[n] != '\0') {
        if (!IsDBCSLeadByte((BYTE)s[n])) {
            n += 1;
            continue;
        }
        if (n + 2 > maxBytes)
            break;
        if (s[n + 1] == '\0')
            return n + 1;  // a lone lead byte at the end stays a byte of its own
        n += 2;
    }
    return n;
}

void Cp932CopyCut(LPSTR dst, LPCSTR src, int maxBytes)
{
    int n = Cp932FitLength(src, maxBytes);
    memmove(dst, src, (size_t)n);
    dst[n] = '\0';
}

namespace win16 {
namespace {

// The table is the system's CP932 (glibc's), which reads and writes as
// Windows does, written out at build time (cp932_table.inc): nothing is
// loaded to convert at run time.  A character that CP932 holds more than
// once is written in one form and read in all: its JIS X 0208 form where it
// has one, else its form in NEC's row 13 (lead byte 0x87), else its IBM
// extension (lead bytes 0xFA-0xFC); the NEC-selected copy of the IBM
// extensions (lead bytes 0xED and 0xEE) is read but never written.  The
// bytes 0x80, 0xA0 and 0xFD-0xFF, which Windows maps to U+0080 and
// private-use characters, are no characters here.
#include "win16/cp932_table.inc"

// A character of the tables in UTF-8: none is ASCII (the table writer
// stops where a byte above 0x7F reads as one).
void AppendUtf8(std::string& out, char16_t c)
{
    if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// What one byte, or a lead byte and the byte after it, reads as; 0 for no
// character.
char16_t Read(const unsigned char* bytes, size_t length)
{
    if (length == 1)
        return kCp932Singles[bytes[0] - 0x80];
    int lead = bytes[0] <= 0x9F ? bytes[0] - 0x81 : bytes[0] - 0xE0 + (0x9F - 0x81 + 1);
    return kCp932Pairs[lead][bytes[1]];
}

// The CP932 form of the one UTF-8 sequence given, as the system's converter
// writes it; false when it writes none.  A sequence that is no valid UTF-8
// finds no form, or one that does not read back as the sequence, which the
// caller refuses.
bool Write(std::string_view sequence, std::string& out)
{
    auto byte = [&](size_t i) { return static_cast<unsigned char>(sequence[i]); };
    if (sequence.size() < 2 || sequence.size() > 3)
        return false;
    char32_t c = byte(0) & (sequence.size() == 2 ? 0x1F : 0x0F);
    for (size_t i = 1; i < sequence.size(); ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return false;
        c = (c << 6) | (byte(i) & 0x3F);
    }
    const Cp932Written* end = kCp932Written + std::size(kCp932Written);
    const Cp932Written* found =
        std::lower_bound(kCp932Written, end, c, [](const Cp932Written& w, char32_t v) { return w.character < v; });
    if (found == end || found->character != c)
        return false;
    out.clear();
    if (found->bytes > 0xFF)
        out += char(found->bytes >> 8);
    out += char(found->bytes & 0xFF);
    return true;
}

}  // namespace

size_t Utf8SequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    return 1;
}

std::string Cp932ToUtf8(std::string_view cp932)
{
    std::string out;
    out.reserve(cp932.size() * 3 / 2);
    size_t i = 0;
    while (i < cp932.size()) {
        unsigned char c = (unsigned char)cp932[i];
        if (c < 0x80) {
            out += (char)c;
            ++i;
            continue;
        }
        size_t len = (IsDBCSLeadByte(c) && i + 1 < cp932.size()) ? 2 : 1;
        char16_t character = Read(reinterpret_cast<const unsigned char*>(cp932.data() + i), len);
        if (character == 0) {
            out += "\xEF\xBF\xBD";
            len = 1;
        } else {
            AppendUtf8(out, character);
        }
        i += len;
    }
    return out;
}

bool Cp932ToSystem(LPCSTR cp932, std::string& out)
{
    out = Cp932ToUtf8(cp932 ? cp932 : "");
    return out.find("\xEF\xBF\xBD") == std::string::npos;
}

// Six characters that JIS X 0208 holds once are known to Unicode twice, as
// the vendors' tables part; Windows writes both forms, and an input method
// here types the JIS one (the wave dash U+301C, the minus sign U+2212), so
// they are written as their full-width twins.
static const char* const kJisTwins[] = {"\u00A2", "\u00A3", "\u00AC", "\u2016", "\u2212", "\u301C"};

// The system's table also writes a few characters in a form that reads as
// another (U+00A5 as 0x5C, which reads as a backslash; U+203E as '~'; U+2014 as
// the bar 0x815C, which reads as U+2015) and drops the tag characters
// U+E0000-U+E007F without a word.  A file name written so would name another
// file, so beside the twins only a form that reads back as the same
// character is written.
static bool Writable(const std::string& cp932, std::string_view character)
{
    if (cp932.empty())
        return false;
    for (const char* twin : kJisTwins)
        if (character == twin)
            return true;
    return Cp932ToUtf8(cp932) == character;
}

bool Utf8ToCp932(std::string_view utf8, std::string& out)
{
    out.clear();
    bool whole = true;
    size_t i = 0;
    while (i < utf8.size()) {
        unsigned char c = (unsigned char)utf8[i];
        if (c < 0x80) {
            out += (char)c;
            ++i;
            continue;
        }
        size_t len = Utf8SequenceLength(c);
        std::string piece;
        if (i + len > utf8.size() || !Write(utf8.substr(i, len), piece) || !Writable(piece, utf8.substr(i, len))) {
            out += '?';
            whole = false;
        } else {
            out += piece;
        }
        i += len;
    }
    return whole;
}

std::string FirstUnwritable(std::string_view utf8)
{
    std::string piece;
    size_t i = 0;
    while (i < utf8.size()) {
        size_t len = std::min(Utf8SequenceLength((unsigned char)utf8[i]), utf8.size() - i);
        std::string_view character = utf8.substr(i, len);
        if (!Utf8ToCp932(character, piece))
            return std::string(character);
        i += len;
    }
    return std::string();
}

}  // namespace win16
