// SPDX-License-Identifier: MIT

#include "win16/shellwords_impl.h"

namespace win16 {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

// Reads a quoted part that opened just before i; returns the index after its
// closing quote, or the end of the text when it was left open.
size_t QuotedPart(const std::string& text, size_t i, char quote, std::string& word)
{
    while (i < text.size() && text[i] != quote) {
        char c = text[i++];
        if (quote == '"' && c == '\\' && i < text.size()) {
            char next = text[i];
            if (next == '\n') {
                ++i;
                continue;
            }
            if (next == '"' || next == '\\' || next == '$' || next == '`') {
                word += next;
                ++i;
                continue;
            }
        }
        word += c;
    }
    return i < text.size() ? i + 1 : i;
}

}  // namespace

void SplitShellWords(const std::string& text, std::vector<std::string>& words)
{
    size_t i = 0;
    while (i < text.size()) {
        if (IsBlank(text[i])) {
            ++i;
            continue;
        }
        if (text[i] == '#') {
            while (i < text.size() && text[i] != '\n')
                ++i;
            continue;
        }
        std::string word;
        bool started = false;  // a word of two empty quotes is still a word
        while (i < text.size() && !IsBlank(text[i])) {
            char c = text[i++];
            if (c == '\'' || c == '"') {
                i = QuotedPart(text, i, c, word);
                started = true;
            } else if (c == '\\' && i < text.size()) {
                if (text[i] != '\n')
                    word += text[i];
                ++i;
            } else {
                word += c;
            }
        }
        if (started || !word.empty())
            words.push_back(word);
    }
}

}  // namespace win16
