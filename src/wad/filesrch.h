// Searching a directory tree for a file.
#pragma once

#include <cstddef>

#include "qtypes.h"

// The search's results, and the states a downloaded file passes through.
enum filestatus_t : INT32 {
  FS_NOTFOUND = 0,
  FS_FOUND = 1,
  FS_REQUESTED = 2,    // asked of the server
  FS_DOWNLOADING = 3,  // fragments arriving
  FS_OPEN = 4,         // loaded and in use
  FS_MD5SUMBAD = 5,
};

// Looks for `filename` (ignoring case) under `startpath`, at most
// `maxsearchdepth` levels deep (the start directory is the first level).
// A name match whose MD5 equals `wantedmd5sum` (any file when NULL) ends the
// search with FS_FOUND, and `filename` receives the full path when
// `completepath` is set, else the entry's name; matches with another digest
// give FS_MD5SUMBAD unless a later one fits. `filenamesize` is the size of
// the caller's buffer: a match whose name would not fit in it is passed over.
filestatus_t filesearch(char *filename, size_t filenamesize, const char *startpath, const UINT8 *wantedmd5sum,
                        boolean completepath, int maxsearchdepth);

// The same for a name held in a character array, whose size is known.
template <size_t N>
filestatus_t filesearch(char (&filename)[N], const char *startpath, const UINT8 *wantedmd5sum,
                        boolean completepath, int maxsearchdepth) {
  return filesearch(filename, N, startpath, wantedmd5sum, completepath, maxsearchdepth);
}
