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

#include <cstdio>

// ---- The file-needed list and file transfer ----

#include "filesrch.h"

inline constexpr INT32 MAX_WADFILES_NEEDED = 48;
// The largest world archive a server sends to a joiner, unpacked; its file
// adds a 4-byte head.
inline constexpr size_t SAVEGAMESIZE = 768 * 1024;
inline constexpr size_t FILENEEDED_NAME = 128;
inline constexpr size_t FILENEEDED_LISTMAX = 915;
// A file request is read only this far into its body.
inline constexpr size_t REQUESTFILE_AREA = 255;

// A client's entry of the server's file list; entry 0 is the world archive
// while joining.
struct fileneeded_t {
  UINT8 important;
  UINT8 willsend;  // 1 the server sends it, 0 too large, 2 the server sends nothing
  char filename[FILENEEDED_NAME + 1];
  UINT8 md5sum[16];
  FILE *file;
  UINT32 currentsize;
  UINT32 totalsize;  // 0xFFFFFFFF: not yet known
  filestatus_t status;
};

extern INT32 fileneedednum;
extern fileneeded_t fileneeded[MAX_WADFILES_NEEDED];
// The file number of the last fragment received.
extern INT32 lastfilenum;

// Writes the file list of the loaded files at body offset 109 of the
// server-information packet in netbuffer and its count at body offset 8;
// returns the end of the list.
UINT8 *PutFileNeeded();

// How a queued memory block is freed once sent.
enum freemethod_t : UINT8 {
  SF_Z_RAM = 1,  // a zone block
  SF_FREE = 2,   // a block of the system allocator
};
// Queues a memory block for the node as file `fileid`.
void SendRam(INT32 node, void *data, size_t size, freemethod_t freemethod, UINT8 fileid);
// Queues a loaded file for the node as file `fileid`.
void SendFile(INT32 node, const char *path, UINT8 fileid);
// Serves the file request in netbuffer from the node.
void Got_RequestFilePak(INT32 node);
// Sends the next fragments within the bandwidth; once per network pass.
void FiletxTicker();
// Frees the node's first queued item / all its items.
void EndSend(INT32 node);
void AbortSendFiles(INT32 node);
// Items are queued for the node.
boolean FilesQueuedFor(INT32 node);
// Closes every transfer in both directions.
void CloseNetFile();

// Makes entry 0 stand for the world archive, received into the path.
void CL_PrepareDownloadSaveGame(const char *tmpsave);
// Stores the file fragment in netbuffer.
void Got_Filetxpak();

// The client's check of the server's file list, from the list's count and
// bytes.
void D_ParseFileneeded(INT32 fileneedednum_parm, const UINT8 *fileneededstr, const UINT8 *end);
// 1 all files at hand, 0 some missing, 2 the local list conflicts.
INT32 CL_CheckFiles();
// Everything missing can be downloaded from the server.
boolean CL_CheckDownloadable();
// Asks the server for the missing files; false when the request could not
// be sent.
boolean CL_SendRequestFile();
// Loads what was found or downloaded.
void CL_LoadServerFiles();
