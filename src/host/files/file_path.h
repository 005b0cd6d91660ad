#pragma once
// The one translation from the data's file names to this machine's paths.
//
// The data names files the way the original platform did: "\" or "/" between
// components, an optional drive letter, and any mix of upper and lower case.
// Every file open, existence check and delete goes through resolvePath:
// - "\" becomes "/";
// - a drive letter picks a root folder by a fixed policy: "C:" the game
//   folder, "D:" the install-source folder, "U:" the user folder; any other
//   letter names no drive and is refused;
// - a relative path lies under the current directory;
// - "." and ".." are applied by name, and ".." may never climb above the folder
//   the path is resolved under: the current directory for a relative path,
//   the drive's root for a drive path;
// - an absolute path must lie, once its ".." are applied, inside the game,
//   install-source or user folder;
// - every component is looked up without regard to case: the exact name wins,
//   otherwise the first of the names that differ only in case, in byte order.
//   A component that does not exist keeps the case it was given, so a new file
//   is created under the name the caller wrote.

#include <string>

namespace host {

// The three root folders. An empty text keeps the default: the current
// directory for the game folder, the game folder for the install-source
// folder, userDataFolder() for the user folder.
void setPathRoots(const std::string& gameFolder, const std::string& installFolder,
                  const std::string& userFolder);

// The root folder of a drive letter (either case), ending in '/'; empty for a
// letter that names no drive.
std::string driveRoot(char letter);

// The drive letter ('C', 'D' or 'U') whose root folder holds a translated
// path, 0 when none does.
char driveLetterOf(const std::string& resolvedPath);

// Translates path into the machine's absolute path. False, with the thread's
// last file error set (file.h), for a null or empty path or an unknown drive
// (FILE_ERROR_NOT_FOUND) and for a ".." that climbs out of its folder or an
// absolute path outside the root folders (FILE_ERROR_REFUSED).
bool resolvePath(const char* path, std::string* out);

}  // namespace host
