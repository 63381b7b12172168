// Whole-file helpers: reading a file into zone memory, writing a file in
// one go, access checks and file-name extensions.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "qtypes.h"

// An open file that is closed on every path out.
struct FileCloser {
  void operator()(std::FILE *f) const { std::fclose(f); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Reads the whole file into a new zone block (size + 1 bytes with a NUL
// after the data, no owner) handed to the caller through *buffer, and
// returns the size. On failure returns 0 and sets *buffer to NULL; an empty
// file returns 0 with a one-byte block.
size_t FIL_ReadFileTag(const char *name, UINT8 **buffer, INT32 tag);

// Writes the whole file through a temporary file that replaces it only
// once every byte is written. True on success.
boolean FIL_WriteFile(char const *name, const void *source, size_t length);

// Access checks: 1 when the file can be read / written / both / exists.
INT32 FIL_ReadFileOK(const char *name);
INT32 FIL_WriteFileOK(const char *name);
INT32 FIL_FileOK(const char *name);
INT32 FIL_FileExists(const char *name);

// Appends the extension (".cfg") unless the last path element has one.
// The buffer must have room for it.
void FIL_DefaultExtension(char *path, const char *extension);
// Replaces the last path element's extension, or appends one.
void FIL_ForceExtension(char *path, const char *extension);
// A '.' occurs after the first character.
boolean FIL_CheckExtension(const char *in);

// A file written whole: the data goes to a temporary file next to the
// target, and Commit() puts it in the target's place. Until then, and when
// anything fails, the target is untouched; an uncommitted temporary file is
// removed on destruction.
class FIL_TempWriter {
 public:
  explicit FIL_TempWriter(const char *path, bool binary = true);
  ~FIL_TempWriter();
  FIL_TempWriter(const FIL_TempWriter &) = delete;
  FIL_TempWriter &operator=(const FIL_TempWriter &) = delete;

  // The open temporary file, or NULL when it could not be created.
  FILE *file() const { return file_; }
  // Flushes, closes and renames into place; false when any step failed.
  bool Commit();

 private:
  void Discard();

  std::string path_;
  std::string temppath_;
  FILE *file_ = nullptr;
};
