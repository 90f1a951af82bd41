// SPDX-License-Identifier: MIT
// The codec's whole CP932 table, both ways, against Python's cp932 codec as
// this machine's Python has it (written out at build time by
// cp932_reference.py): every single byte and every lead byte with every
// second byte decoded, and every Unicode character encoded.  One character
// mapped to another, in either direction, fails here by name.
//
// Where CP932 holds one character twice or three times, the layer writes the
// form that Windows writes, and Python does not always agree:
//   - a character of JIS X 0208 (rows 0x81-0x84, 0x88-0x9F, 0xE0-0xEA) is
//     written in that form, never as one of the extensions that repeat it
//     (U+2235 ∵: 0x81E6, not 0x8790 or 0xFA5B);
//   - else a character of NEC's row 13 (lead 0x87) is written there
//     (U+2160 Ⅰ: 0x8754, not 0xFA4A);
//   - else a character of the IBM extensions (leads 0xFA-0xFC) is written
//     there, and the NEC-selected copy of the IBM extensions (leads 0xED,
//     0xEE) is read but never written (U+2170 ⅰ: 0xFA40, not 0xEEEF;
//     U+7E8A 纊: 0xFA5C, not 0xED40).  Python writes the NEC-selected form
//     in this last case; the test applies the rule to Python's own table of
//     what each sequence reads as.
// Every form of such a character reads as the same character.
//
// Python refuses to write U+00A5 (as a backslash), U+203E (as '~'), U+2014
// (as the bar that reads as U+2015) and the tag characters U+E0000-U+E007F
// (as nothing), which the system's own table writes so: the layer refuses
// them as Python does, since a file name written so names another file.
//
// Python also maps five bytes that are no characters of CP932 proper, the
// way Windows does: 0x80 to U+0080, 0xA0 and 0xFD-0xFF to private-use
// characters.  The layer reads them as no character (U+FFFD) and writes
// none of those characters, so that no such byte names a file.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "win16/codec.h"

namespace {

// The bytes that Python maps and the layer deliberately does not, each with
// the character Python gives it.
const struct {
    unsigned char byte;
    char32_t python;
} kUnmappedBytes[] = {
    {0x80, 0x0080}, {0xA0, 0xF8F0}, {0xFD, 0xF8F1}, {0xFE, 0xF8F2}, {0xFF, 0xF8F3},
};

std::string Utf8(char32_t c)
{
    std::string s;
    if (c < 0x80) {
        s += (char)c;
    } else if (c < 0x800) {
        s += (char)(0xC0 | (c >> 6));
        s += (char)(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += (char)(0xE0 | (c >> 12));
        s += (char)(0x80 | ((c >> 6) & 0x3F));
        s += (char)(0x80 | (c & 0x3F));
    } else {
        s += (char)(0xF0 | (c >> 18));
        s += (char)(0x80 | ((c >> 12) & 0x3F));
        s += (char)(0x80 | ((c >> 6) & 0x3F));
        s += (char)(0x80 | (c & 0x3F));
    }
    return s;
}

std::string Hex(const std::string& bytes)
{
    std::string out;
    char two[3];
    for (unsigned char b : bytes) {
        snprintf(two, sizeof two, "%02X", b);
        out += two;
    }
    return out.empty() ? "(nothing)" : out;
}

std::string Bytes(const std::string& hex)
{
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += (char)std::stoi(hex.substr(i, 2), nullptr, 16);
    return out;
}

std::string Code(char32_t c)
{
    char text[16];
    snprintf(text, sizeof text, "U+%04X", (unsigned)c);
    return text;
}

// Python's table: what each byte sequence reads as, and what each character
// is written as.
struct Reference {
    std::map<std::string, char32_t> decoded;
    std::map<char32_t, std::string> encoded;
};

Reference ReadReference()
{
    Reference ref;
    FILE* table = fopen(CP932_REFERENCE, "r");
    if (table == nullptr)
        return ref;
    char line[64];
    while (fgets(line, sizeof line, table)) {
        char kind = 0;
        char a[16] = "", b[16] = "";
        if (sscanf(line, "%c %15s %15s", &kind, a, b) != 3)
            continue;
        if (kind == 'D')
            ref.decoded[Bytes(a)] = (char32_t)std::stoul(b, nullptr, 16);
        else if (kind == 'E')
            ref.encoded[(char32_t)std::stoul(a, nullptr, 16)] = Bytes(b);
    }
    fclose(table);
    return ref;
}

const Reference& Python()
{
    static const Reference ref = ReadReference();
    return ref;
}

// How much a form is preferred when a character has several; lower first.
int Preference(const std::string& bytes)
{
    unsigned char lead = (unsigned char)bytes[0];
    if (bytes.size() == 1 || lead < 0x87 || (lead > 0x87 && lead < 0xED))
        return 0;  // JIS X 0208 (and the single bytes)
    if (lead == 0x87)
        return 1;  // NEC row 13
    if (lead >= 0xFA)
        return 2;  // IBM extensions
    return 3;      // NEC-selected IBM extensions
}

bool IsUnmappedByte(const std::string& bytes)
{
    for (const auto& u : kUnmappedBytes)
        if (bytes.size() == 1 && (unsigned char)bytes[0] == u.byte)
            return true;
    return false;
}

// What the layer is to write for each character: Python's form, or where
// Python's table reads several forms as that character, the preferred one.
std::map<char32_t, std::string> ExpectedEncoding()
{
    std::map<char32_t, std::vector<std::string>> forms;
    for (const auto& [bytes, c] : Python().decoded)
        if (!IsUnmappedByte(bytes))
            forms[c].push_back(bytes);
    std::map<char32_t, std::string> expected;
    for (const auto& [c, bytes] : Python().encoded) {
        if (IsUnmappedByte(bytes))
            continue;
        std::string chosen = bytes;
        for (const std::string& form : forms[c])
            if (Preference(form) < Preference(chosen))
                chosen = form;
        expected[c] = chosen;
    }
    return expected;
}

TEST(CodecTable, ReferenceIsPythonsWholeTable)
{
    // Fewer would mean that the reference itself went wrong: CP932 reads
    // 7,915 double-byte sequences besides the user-defined area's 1,880.
    ASSERT_GE(Python().decoded.size(), 9000u)
        << CP932_REFERENCE << " was not written whole by python3 (scripts/setup.sh test)";
    ASSERT_GE(Python().encoded.size(), 9000u);
    EXPECT_EQ(Python().decoded.at("\x82\xA0"), U'あ');
    EXPECT_EQ(Python().encoded.at(U'ア'), "\x83\x41");
}

TEST(CodecTable, EveryByteSequenceReadsAsPythonReadsIt)
{
    ASSERT_FALSE(Python().decoded.empty());
    int wrong = 0;
    auto check = [&](const std::string& bytes) {
        std::string got = win16::Cp932ToUtf8(bytes);
        auto it = Python().decoded.find(bytes);
        bool single = bytes.size() == 1;
        std::string want;
        if (it != Python().decoded.end() && !IsUnmappedByte(bytes))
            want = Utf8(it->second);
        // A sequence that is no character reads as U+FFFD; a pair goes on
        // with its second byte alone, which may be a character of its own.
        bool ok = want.empty() ? got.rfind("\xEF\xBF\xBD", 0) == 0 && (!single || got.size() == 3) : got == want;
        if (!ok && ++wrong <= 20)
            ADD_FAILURE() << Hex(bytes) << " reads as " << Hex(got) << " (UTF-8); Python reads "
                          << (want.empty() ? "no character" : Code(it->second));
    };
    for (int b = 0; b < 0x100; ++b)
        if (!IsDBCSLeadByte((BYTE)b))
            check(std::string(1, (char)b));
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (!IsDBCSLeadByte((BYTE)lead))
            continue;
        for (int trail = 1; trail < 0x100; ++trail)
            check(std::string{(char)lead, (char)trail});
    }
    EXPECT_EQ(wrong, 0);
}

TEST(CodecTable, EveryCharacterIsWrittenAsDocumented)
{
    std::map<char32_t, std::string> expected = ExpectedEncoding();
    ASSERT_FALSE(expected.empty());
    int wrong = 0;
    for (char32_t c = 1; c < 0x110000; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        std::string got;
        bool whole = win16::Utf8ToCp932(Utf8(c), got);
        auto it = expected.find(c);
        bool ok = it == expected.end() ? !whole && got == "?" : whole && got == it->second;
        if (!ok && ++wrong <= 20)
            ADD_FAILURE() << Code(c) << " is written as " << Hex(got) << (whole ? "" : " (refused)") << "; expected "
                          << (it == expected.end() ? "a refusal" : Hex(it->second));
    }
    EXPECT_EQ(wrong, 0);
}

// The duplicates, spelled out: Python's decision, the layer's, and that
// every form reads back as the same character.
TEST(CodecTable, DuplicatesAreWrittenInOneFormAndReadInAll)
{
    struct Case {
        char32_t c;
        std::vector<std::string> forms;  // the chosen form first
    } cases[] = {
        {U'∵', {"\x81\xE6", "\x87\x9A", "\xFA\x5B"}},
        {U'￢', {"\x81\xCA", "\xEE\xF9", "\xFA\x54"}},
        {U'Ⅰ', {"\x87\x54", "\xFA\x4A"}},
        {U'№', {"\x87\x82", "\xFA\x59"}},
        {U'ⅰ', {"\xFA\x40", "\xEE\xEF"}},
        {U'￤', {"\xFA\x55", "\xEE\xFA"}},
        {U'纊', {"\xFA\x5C", "\xED\x40"}},
        {U'黑', {"\xFC\x4B", "\xEE\xEC"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Code(c.c));
        std::string written;
        EXPECT_TRUE(win16::Utf8ToCp932(Utf8(c.c), written));
        EXPECT_EQ(Hex(written), Hex(c.forms[0]));
        for (const std::string& form : c.forms) {
            EXPECT_EQ(win16::Cp932ToUtf8(form), Utf8(c.c)) << Hex(form);
            auto it = Python().decoded.find(form);
            ASSERT_NE(it, Python().decoded.end()) << Hex(form);
            EXPECT_EQ(it->second, c.c) << Hex(form);
        }
    }
    // Where the layer and Python part: Python writes the NEC-selected form.
    EXPECT_EQ(Hex(Python().encoded.at(U'ⅰ')), "EEEF");
    EXPECT_EQ(Hex(Python().encoded.at(U'纊')), "ED40");
}

TEST(CodecTable, BytesOutsideCp932ProperAreNoCharacters)
{
    for (const auto& u : kUnmappedBytes) {
        SCOPED_TRACE(Hex(std::string(1, (char)u.byte)));
        EXPECT_EQ(Python().decoded.at(std::string(1, (char)u.byte)), u.python);
        EXPECT_EQ(win16::Cp932ToUtf8(std::string(1, (char)u.byte)), "\xEF\xBF\xBD");
        std::string written;
        EXPECT_FALSE(win16::Utf8ToCp932(Utf8(u.python), written));
    }
}

}  // namespace
