// SPDX-License-Identifier: MIT

// Text codec: the program's texts are code page 932 bytes; the desktop speaks
// Unicode and the file system UTF-8.  These are the only conversions between
// them, and the one double-byte-aware helper that every byte scan goes
// through (second bytes of CP932 characters include '\\', '|', '[', ']', '@'
// and '~', so a naive scan finds characters that are not there).
#pragma once

#include <string>
#include <string_view>

#include "win16/types.h"

// The platform's own double-byte tests, as the program knows them.
BOOL IsDBCSLeadByte(BYTE ch);
LPSTR AnsiNext(LPCSTR current);

// How many bytes of the NUL-terminated text s (looked at no further than
// maxBytes) form whole characters: the longest prefix that fits in maxBytes
// without cutting a double-byte character in half.
int Cp932FitLength(LPCSTR s, int maxBytes);

// Copies at most maxBytes of whole characters of src into dst and ends it
// with a 0 byte; dst must hold maxBytes + 1 bytes.
void Cp932CopyCut(LPSTR dst, LPCSTR src, int maxBytes);

namespace win16 {

// CP932 bytes to UTF-8.  A byte or pair that has no Unicode meaning becomes
// U+FFFD and the conversion goes on with the next byte, so one bad character
// never spoils its neighbours.
std::string Cp932ToUtf8(std::string_view cp932);

// A CP932 text (NULL meaning empty) for the operating system, as UTF-8;
// false when it holds a byte or pair that is no character, which must never
// name a file or reach a program as if it were U+FFFD.
bool Cp932ToSystem(LPCSTR cp932, std::string& out);

// UTF-8 to CP932.  Returns false when some character has no CP932 form (or
// the input is not valid UTF-8); such a character becomes '?' in out and the
// rest converts normally.
bool Utf8ToCp932(std::string_view utf8, std::string& out);

// Length in bytes of the UTF-8 sequence that starts with lead, or 1 for a
// byte that cannot start one.
size_t Utf8SequenceLength(unsigned char lead);

// The first character of utf8 that CP932 cannot write, as UTF-8, or an
// empty string when it can write them all.
std::string FirstUnwritable(std::string_view utf8);

}  // namespace win16
