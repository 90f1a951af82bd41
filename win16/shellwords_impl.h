// SPDX-License-Identifier: MIT

// Parameters split into a program's arguments, as a POSIX shell splits a
// command line into words, though no shell runs and nothing is expanded.
// Layer-internal.
#pragma once

#include <string>
#include <vector>

namespace win16 {

// Blanks (spaces, tabs, new lines) separate words.  Single quotes keep
// everything up to the next single quote; double quotes keep everything up
// to the next double quote, save that a backslash there quotes '"', '\\', '$'
// and '`' and joins lines; elsewhere a backslash quotes the next character
// and joins lines.  A word that begins with '#' starts a comment that runs to
// the end of the line.  Globs, variables, "$(...)", ';' and '|' are plain
// text.  Nothing is refused: as on the original platform, a quote left open
// runs to the end of the text, and a backslash at the end is itself.  The
// words are appended to words.
void SplitShellWords(const std::string& text, std::vector<std::string>& words);

}  // namespace win16
