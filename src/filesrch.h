// Searching a directory tree for a file.
#pragma once

#include "qtypes.h"

enum filestatus_t : INT32 {
  FS_NOTFOUND = 0,
  FS_FOUND = 1,
  FS_MD5SUMBAD = 5,
};

// Looks for `filename` (ignoring case) under `startpath`, at most `maxsearchdepth`
// levels deep. On a hit `filename` receives the full path when `completepath`
// is set, else the entry's name.
filestatus_t filesearch(char *filename, const char *startpath, const UINT8 *wantedmd5sum,
                        boolean completepath, int maxsearchdepth);
