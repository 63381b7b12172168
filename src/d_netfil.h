// The file-needed list, file search and file transfer of network games.
#pragma once

#include "qtypes.h"

// 1 when wantedmd5sum is NULL or the file's MD5 equals it, else 5.
INT32 checkfilemd5(const char *s, const UINT8 *matchmd5);
