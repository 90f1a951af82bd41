// SPDX-License-Identifier: MIT

// The user's own store for the files of the program's folder.
//
// The program keeps its files beside its executable.  Where that folder is
// not the user's to write (a program installed for every user in /usr/bin),
// the file services keep this user's copies of those files in a private
// folder instead, $XDG_DATA_HOME/dawncall/ (~/.local/share/dawncall/ when
// that variable is unset), and the program never notices: it still names
// the file beside itself.  Reads look in the private folder first and then
// beside the executable, so a file the administrator put there serves as
// the default until the user's first save.  A folder the user may write is
// used as it stands.  Whether it may be written is asked once, at the first
// file service call; a create there that is refused later (a file system
// turned read-only under the running program) moves that write and all
// later ones to the private folder.
//
// A file saved to the private folder because the executable's folder
// refused it is newer than the one beside the executable: it is read and
// written there from then on, also when the folder takes files again, and
// the user is told once where it is.
//
// The private folder is opened once, walking down from the root folder and
// checking each step: every folder above it must be this user's or root's
// and writable by no one else unless sticky, and it must be the user's
// own, private and not a link.  Its files are then reached through that
// open folder, never by its path again.
//
// The package once ran a copy of the program of each user's own from
// ~/.local/lib/dawncall/, with its files beside that copy; such a file is
// moved into the private folder when it is first looked for.
//
// Layer-internal.
#pragma once

#include <string>

namespace win16::userstore {

// How a file service is about to use a path.
enum class Use {
    Read,   // open an existing file, test for it, rename it away
    Write,  // create, replace or delete it
};

// Points path (a file system path) at the file that the service should use
// for this user, given the running executable's path.  Paths outside the
// executable's folder, and every path while that folder is writable, stay
// as they are.  False (errno set) when the file has no place this user may
// write: the private folder cannot be made, or it is not private (a link,
// another user's, writable by others).
bool Place(const std::string& module, Use use, std::string& path);

// A placed path as the user knows it: the private folder by its path, not
// by the open folder the file services reach it through.
std::string Shown(const std::string& path);
// Whether the user has no private folder at all: neither an absolute
// XDG_DATA_HOME nor HOME.
bool Homeless(const std::string& module);

// True once, with folder set to the private folder, after a file has been
// found there that saves sent there while the executable's folder refused
// them: the user is to be told where the file now lives.
bool TakeNotice(std::string& folder);

// After creating path failed with error: true, and path pointed into the
// private folder, when the executable's folder refused the new file and
// the private folder can take it instead.  Later writes go there too.
bool Divert(const std::string& module, int error, std::string& path);

}  // namespace win16::userstore
