// The file-needed list, file search and file transfer of network games.
#pragma once

#include <cstddef>

#include "qtypes.h"

// 1 when wantedmd5sum is NULL or the file's MD5 equals it, else 5.
INT32 checkfilemd5(const char *s, const UINT8 *matchmd5);

// Searches the user's directory, the data directory and the working
// directory for a file; 0 not found, 1 found (the name is replaced by the
// found path), 5 found with another digest.
INT32 findfile(char *filename, const UINT8 *wantedmd5sum, boolean completepath);

// Keeps only the part after the last '/', '\\' or ':' of a path, in place.
void nameonly(char *s);
// The length of that part.
size_t nameonlylength(const char *s);
