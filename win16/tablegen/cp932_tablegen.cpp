// SPDX-License-Identifier: MIT

// Writes the codec's CP932 tables from the system's own converter (glibc's
// iconv), run at build time: what every byte and every pair of a lead byte
// and a second byte reads as, and how every character is written.  The
// codec then converts by table, without loading a converter at run time,
// exactly as the system's converter does.  Stops with an error where the
// converter gives something the tables cannot hold.
//
// Usage: cp932_tablegen OUTPUT
#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Asks iconv about CP932 in both directions and prints the answers as three constexpr arrays of
// C++ source. main first reads the bytes from 0x80 up and the lead-byte pairs into UTF-8, which
// OneCharacter turns back into a number; then it builds characters from U+0080 up with Utf8 and
// has them written as CP932. Both directions go through Convert, which clears and refills one
// shared output string. The results stay in memory until the conversions are done, so a result
// that the tables cannot hold ends the run before the output file is opened.
bool IsLead(unsigned c)
{
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// The whole of one conversion, or false when the converter refused it.
bool Convert(iconv_t cd, const std::string& in, std::string& out)
{
    // With null arguments iconv only returns to its initial state, so nothing left by a refused
    // input carries over to the next one on the same handle.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    out.clear();
    char* src = const_cast<char*>(in.data());
    size_t left = in.size();
    while (left > 0) {
        char buffer[16];
        char* dst = buffer;
        size_t room = sizeof buffer;
        size_t r = iconv(cd, &src, &left, &dst, &room);
        out.append(buffer, size_t(dst - buffer));
        // E2BIG only means that the buffer is full: src and left have already moved on, and the
        // next round takes up the rest. Any other error, such as a lead byte with nothing after
        // it, refuses the whole input.
        if (r == size_t(-1) && errno != E2BIG)
            return false;
    }
    return true;
}

// Needs c to be 0x80 or more, as there is no one-byte form here. U+3042 becomes E3 81 82.
std::string Utf8(unsigned c)
{
    std::string s;
    if (c < 0x800) {
        s += char(0xC0 | (c >> 6));
    } else if (c < 0x10000) {
        s += char(0xE0 | (c >> 12));
        s += char(0x80 | ((c >> 6) & 0x3F));
    } else {
        s += char(0xF0 | (c >> 18));
        s += char(0x80 | ((c >> 12) & 0x3F));
        s += char(0x80 | ((c >> 6) & 0x3F));
    }
    s += char(0x80 | (c & 0x3F));
    return s;
}

// The one character of the Basic Multilingual Plane that utf8 holds.
unsigned OneCharacter(const std::string& utf8, const char* what)
{
    if (utf8.empty()) {
        fprintf(stderr, "cp932_tablegen: %s reads as nothing\n", what);
        exit(1);
    }
    auto b = [&](size_t i) { return unsigned(static_cast<unsigned char>(utf8[i])); };
    if (utf8.size() == 2 && (b(0) & 0xE0) == 0xC0)
        return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    // Size and leading bits are tested together, since three bytes can also be a two-byte
    // character followed by an ASCII one. E3 81 82 gives 0x3000 | 0x40 | 0x02 = 0x3042.
    if (utf8.size() == 3 && (b(0) & 0xF0) == 0xE0)
        return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    fprintf(stderr, "cp932_tablegen: %s reads as more than one character of the first plane\n", what);
    exit(1);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: cp932_tablegen OUTPUT\n");
        return 2;
    }
    iconv_t from = iconv_open("UTF-8", "CP932");
    iconv_t to = iconv_open("CP932", "UTF-8");
    if (from == (iconv_t)-1 || to == (iconv_t)-1) {
        fprintf(stderr, "cp932_tablegen: the system has no CP932 converter\n");
        return 1;
    }
    std::string out;
    char name[32];

    std::vector<unsigned> singles(128, 0);
    for (unsigned c = 0x80; c <= 0xFF; ++c) {
        snprintf(name, sizeof name, "the byte %02X", c);
        if (Convert(from, std::string(1, char(c)), out))
            singles[c - 0x80] = OneCharacter(out, name);
    }
    // Rows skip the gap between the lead ranges: 31 for 81 to 9F, then 29 for E0 to FC, so lead E0
    // starts at entry 31 * 256. A refused pair is stored as 0, because leaving it out would shift
    // all that follow.
    std::vector<unsigned> pairs;
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        if (!IsLead(lead))
            continue;
        for (unsigned second = 0; second <= 0xFF; ++second) {
            snprintf(name, sizeof name, "the pair %02X %02X", lead, second);
            std::string in{char(lead), char(second)};
            unsigned c = 0;
            if (Convert(from, in, out))
                c = OneCharacter(out, name);
            pairs.push_back(c);
        }
    }
    struct Written {
        unsigned character, bytes;
    };
    std::vector<Written> written;
    for (unsigned c = 0x80; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        if (!Convert(to, Utf8(c), out) || out.empty())
            continue;
        if (c > 0xFFFF || out.size() > 2) {
            fprintf(stderr, "cp932_tablegen: U+%04X is written as more than a pair of the first plane\n", c);
            return 1;
        }
        // Packed lead byte first: 82 A0 for U+3042 becomes 0x82A0. As c only rises, written ends
        // up sorted by character.
        unsigned bytes = static_cast<unsigned char>(out[0]);
        if (out.size() == 2)
            bytes = (bytes << 8) | static_cast<unsigned char>(out[1]);
        written.push_back({c, bytes});
    }
    iconv_close(from);
    iconv_close(to);

    FILE* f = fopen(argv[1], "w");
    if (f == nullptr) {
        perror(argv[1]);
        return 1;
    }
    fprintf(f, "// Made at build time by cp932_tablegen from the system's CP932 converter.\n");
    fprintf(f, "// What the bytes 0x80 to 0xFF read as alone (0: no character).\n");
    fprintf(f, "constexpr char16_t kCp932Singles[128] = {");
    for (size_t i = 0; i < singles.size(); ++i)
        fprintf(f, "%s0x%04X,", i % 12 ? "" : "\n", singles[i]);
    fprintf(f, "\n};\n// What each lead byte, in order, reads as with each second byte.\n");
    fprintf(f, "constexpr char16_t kCp932Pairs[%zu][256] = {", pairs.size() / 256);
    for (size_t i = 0; i < pairs.size(); ++i) {
        // Each row after the first closes the one before it; the last row is closed together with
        // the array, after the loop.
        if (i % 256 == 0)
            fprintf(f, "%s\n{", i > 0 ? "}," : "");
        else if (i % 256 % 12 == 0)
            fprintf(f, "\n");
        fprintf(f, "0x%04X,", pairs[i]);
    }
    fprintf(f, "}};\n");
    fprintf(f, "// How each character that the converter writes is written, in the order of\n");
    fprintf(f, "// the characters: one byte, or a lead byte and a second byte.\n");
    fprintf(f, "struct Cp932Written {\n    char16_t character;\n    uint16_t bytes;\n};\n");
    fprintf(f, "constexpr Cp932Written kCp932Written[%zu] = {", written.size());
    for (size_t i = 0; i < written.size(); ++i)
        fprintf(f, "%s{0x%04X,0x%04X},", i % 6 ? "" : "\n", written[i].character, written[i].bytes);
    fprintf(f, "\n};\n");
    return fclose(f) == 0 ? 0 : 1;
}
