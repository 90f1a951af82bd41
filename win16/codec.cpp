// SPDX-License-Identifier: MIT

#include "win16/codec.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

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
// Windows does.  A character that CP932 holds more than once is written in
// one form and read in all: its JIS X 0208 form where it has one, else its
// form in NEC's row 13 (lead byte 0x87), else its IBM extension (lead bytes
// 0xFA-0xFC); the NEC-selected copy of the IBM extensions (lead bytes 0xED
// and 0xEE) is read but never written.  The bytes 0x80, 0xA0 and 0xFD-0xFF,
// which Windows maps to U+0080 and private-use characters, are no
// characters here.
//
// One conversion descriptor per direction for the whole run; the program is
// single-threaded and iconv keeps no state between whole conversions once it
// has been reset.
iconv_t Descriptor(const char* to, const char* from)
{
    iconv_t cd = iconv_open(to, from);
    return cd;
}

iconv_t FromCp932()
{
    static iconv_t cd = Descriptor("UTF-8", "CP932");
    return cd;
}

iconv_t ToCp932()
{
    static iconv_t cd = Descriptor("CP932", "UTF-8");
    return cd;
}

// Converts one piece; returns false when iconv refused it.
bool ConvertPiece(iconv_t cd, const char* in, size_t inLen, std::string& out)
{
    if (cd == (iconv_t)-1)
        return false;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char buffer[16];
    char* src = const_cast<char*>(in);
    size_t left = inLen;
    std::string piece;
    while (left > 0) {
        char* dst = buffer;
        size_t room = sizeof buffer;
        size_t r = iconv(cd, &src, &left, &dst, &room);
        piece.append(buffer, (size_t)(dst - buffer));
        if (r == (size_t)-1 && errno != E2BIG)
            return false;
    }
    out += piece;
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
        if (!ConvertPiece(FromCp932(), cp932.data() + i, len, out)) {
            out += "\xEF\xBF\xBD";
            len = 1;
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
        if (i + len > utf8.size() || !ConvertPiece(ToCp932(), utf8.data() + i, len, piece) ||
            !Writable(piece, utf8.substr(i, len))) {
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
