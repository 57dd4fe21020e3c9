// SPDX-License-Identifier: MIT
// The inputs named on the command line made into the files to read: lists of files and folders.
#pragma once

#include "cli_output.h"

#include <string>
#include <vector>

namespace zantel::cli {

// Returns the files Names stand for, in order: "@LIST" for the files LIST names, one a line
// (blank lines and "#" comments skipped; "@-" reads the names from standard input); a folder
// for every regular file in it, in byte order of name, whatever the locale (with Recursive, its
// subfolders' files too, each folder where its name falls); any other name as it is. A special
// file, a link that leads nowhere or round in a loop, or a folder or list that cannot be read,
// met through a folder or a list, is reported on Errors and left out, and Trouble is set; a
// list that names nothing is no trouble.
std::vector<std::string> ExpandInputNames(const std::vector<std::string>& Names, bool Recursive,
                                          TOutputBuffer& Errors, bool& Trouble);

// True when Name may stand for several files: a list of files ("@LIST") or a folder.
bool MayHoldSeveral(const std::string& Name);

} // namespace zantel::cli
