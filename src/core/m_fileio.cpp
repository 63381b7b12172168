// Whole-file helpers.
#include "m_fileio.h"

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "z_zone.h"

// Reads and writes whole files. Reading goes straight into a zone block, while FIL_WriteFile hands
// its data to a FIL_TempWriter, which fills a temporary file and renames it over the target in
// Commit. Every other way out of the writer passes through Discard, so a failed write leaves the
// old target in place. The extension helpers edit the caller's path buffer and share ExtensionDot.
size_t FIL_ReadFileTag(const char *name, UINT8 **buffer, INT32 tag) {
  *buffer = nullptr;
  if (access(name, R_OK) != 0) return 0;

  FileHandle handle{std::fopen(name, "rb")};
  if (!handle) return 0;

  struct stat st;
  if (fstat(fileno(handle.get()), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  const size_t length = static_cast<size_t>(st.st_size);

  auto *buf = static_cast<UINT8 *>(Z_Malloc(length + 1, tag, nullptr));
  if (std::fread(buf, 1, length, handle.get()) != length) {
    Z_Free(buf);
    return 0;
  }
  buf[length] = 0;
  *buffer = buf;
  return length;
}

boolean FIL_WriteFile(char const *name, const void *source, size_t length) {
  FIL_TempWriter out(name);
  if (!out.file()) return false;
  if (length && std::fwrite(source, 1, length, out.file()) != length) return false;
  return out.Commit();
}

INT32 FIL_ReadFileOK(const char *name) { return access(name, R_OK) == 0; }
INT32 FIL_WriteFileOK(const char *name) { return access(name, W_OK) == 0; }
INT32 FIL_FileOK(const char *name) { return access(name, R_OK | W_OK) == 0; }
INT32 FIL_FileExists(const char *name) { return access(name, F_OK) == 0; }

namespace {

// Position of the dot that starts the last path element's extension, or -1.
// A dot in the very first character of the path does not count.
ptrdiff_t ExtensionDot(const char *path) {
  // The scan runs backwards and stops at a slash: "dir/a.cfg" gives 5, while "maps.d/base" gives
  // -1. An empty path never enters the loop.
  for (ptrdiff_t i = static_cast<ptrdiff_t>(std::strlen(path)) - 1; i > 0; i--) {
    if (path[i] == '/') break;
    if (path[i] == '.') return i;
  }
  return -1;
}

}  // namespace

void FIL_DefaultExtension(char *path, const char *extension) {
  if (ExtensionDot(path) < 0) std::strcat(path, extension);
}

void FIL_ForceExtension(char *path, const char *extension) {
  const ptrdiff_t dot = ExtensionDot(path);
  if (dot >= 0) path[dot] = '\0';
  std::strcat(path, extension);
}

boolean FIL_CheckExtension(const char *in) { return in[0] && std::strchr(in + 1, '.') != nullptr; }

// ---- Writing through a temporary file ----

FIL_TempWriter::FIL_TempWriter(const char *path, bool binary) : path_(path), temppath_(path) {
  // The same directory keeps the later rename within one file system; mkstemp then writes the real
  // name over the X's.
  temppath_ += ".XXXXXX";
  const int fd = mkstemp(temppath_.data());
  if (fd < 0) {
    temppath_.clear();
    return;
  }
  // mkstemp makes the file private; give it the mode a plain create would.
  const mode_t mask = umask(0);
  // The mask can only be read by setting it, so it is put back at once. A mask of 022 yields mode
  // 0644.
  umask(mask);
  fchmod(fd, 0666 & ~mask);

  file_ = fdopen(fd, binary ? "wb" : "w");
  if (!file_) {
    close(fd);
    Discard();
  }
}

FIL_TempWriter::~FIL_TempWriter() { Discard(); }

void FIL_TempWriter::Discard() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!temppath_.empty()) {
    std::remove(temppath_.c_str());
    temppath_.clear();
  }
}

bool FIL_TempWriter::Commit() {
  if (!file_) return false;
  // The data must reach the disk before the rename, or a crash could leave the target's name on an
  // incomplete file.
  bool ok = std::fflush(file_) == 0 && !std::ferror(file_) && fsync(fileno(file_)) == 0;
  // fclose stands first so that it runs even after an earlier failure.
  ok = (std::fclose(file_) == 0) && ok;
  file_ = nullptr;
  if (ok && std::rename(temppath_.c_str(), path_.c_str()) == 0) {
    temppath_.clear();
    return true;
  }
  Discard();
  return false;
}
