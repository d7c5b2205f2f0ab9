// The platform bits behind the program folder's choice (program_folder.h): where the
// executable lies, whether a folder can be written, the per-user state folder, and
// making a private folder. folders_posix.cpp and folders_windows.cpp implement them.
#pragma once

#include <string>

namespace vz {

// The folder of the running executable, without a trailing separator ("" for the root);
// the current folder when the platform cannot tell.
std::string ExecutableFolder();

// True when this process may create files in `folder` (it exists, is a folder and the
// effective user has write and search rights on a file system mounted for writing; on
// Windows, where rights are access lists, a file is created there and removed).
bool FolderWritable(const std::string& folder);

// True when `folder` is where installed programs live, a folder the program never writes
// even when it may (run as root or as an administrator): on Linux /usr, /bin, /sbin,
// /lib* and the package stores (/snap, /nix/store, /gnu/store) and what is under them; on
// Windows the Program Files folders and the Windows folder.
bool InstalledSystemFolder(const std::string& folder);

// The per-user folder for the program's state, following the XDG base-directory rules:
// $XDG_STATE_HOME/velk2zot when that variable holds an absolute path, else
// $HOME/.local/state/velk2zot (the home folder of the user database when HOME is unset
// or not absolute). On Windows %LOCALAPPDATA%\velk2zot. "" when no home folder is known.
std::string UserStateFolder();

// Creates `folder` and any missing parent with mode 0700 (existing folders keep their
// mode; on Windows the new folders inherit the access list of the user's profile).
// Returns "" on success, else why it could not (the system's message).
std::string CreatePrivateFolder(const std::string& folder);

}  // namespace vz
