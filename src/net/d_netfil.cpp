// The file-needed list a server advertises, and file transfer in
// fragments: the server queues memory blocks per node and sends them at the
// bandwidth's pace; the client writes the fragments of the files it asked
// for. The world archive travels this way as file 0.
#include "d_netfil.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <set>
#include <vector>
#include <string>

#include "console.h"
#include "cvar.h"
#include "d_clisrv_internal.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "i_system.h"
#include "w_wad.h"
#include "d_main.h"
#include "g_game.h"
#include "g_gamedata.h"
#include "m_argv.h"
#include "m_fileio.h"
#include "m_misc.h"
#include "md5.h"
#include "p_setup.h"
#include <strings.h>
#include "z_zone.h"

INT32 fileneedednum = 0;
fileneeded_t fileneeded[MAX_WADFILES_NEEDED];
INT32 lastfilenum = 0;

// ---- The list ----

UINT8 *PutFileNeeded() {
  UINT8 *body = netbuffer + PACKET_HEADER;
  ByteWriter w(body + SERVERINFO_HEAD, FILENEEDED_LISTMAX);
  size_t total = 0;
  UINT8 count = 0;
  for (UINT16 i = 0; i < numwadfiles; i++) {
    const wadfile_t *wad = wadfiles[i];
    if (!wad) continue;
    char name[FILENEEDED_NAME + 1];
    std::strncpy(name, wad->filename, FILENEEDED_NAME);
    name[FILENEEDED_NAME] = '\0';
    nameonly(name);
    total += 22 + std::strlen(name);
    if (total > FILENEEDED_LISTMAX)
      I_Error("Too many wad files added to host a game. (%s, stopped on %s)\n", std::to_string(total).c_str(), name);

    UINT8 flags = W_VerifyNMUSlumps(wad->filename) == 1 ? 0 : 1;
    if (!cv_downloading.value)
      flags |= 2 << 4;
    else if (wad->filesize <= static_cast<UINT32>(cv_maxsend.value) * 1024u)
      flags |= 1 << 4;
    w.u8(flags);
    w.u32(wad->filesize);
    const size_t len = std::strlen(name);
    w.bytes(name, len);
    if (len < FILENEEDED_NAME) w.u8(0);
    w.bytes(wad->md5sum, sizeof wad->md5sum);
    count++;
  }
  body[8] = count;
  return w.pos();
}

// ---- Sending ----

namespace {

// The file name of a path, without its folders.
const char *NameOnly(const char *path) {
  const char *part = path;
  for (const char *p = path; *p; ++p)
    if (*p == '/' || *p == '\\' || *p == ':') part = p + 1;
  return part;
}

// A queued item: a memory block (the world archive), or a loaded file
// read fragment by fragment, so that a request holds no copy of the file.
struct SendItem {
  UINT8 *data = nullptr;
  size_t size = 0;
  freemethod_t freemethod = SF_FREE;
  UINT8 fileid = 0;
  FILE *file = nullptr;
};

struct Transfer {
  std::deque<SendItem> queue;
  size_t position = 0;
};

Transfer transfer[MAXNETNODES];
INT32 filetosend = 0;
INT32 lastnodeserved = 0;

// Files queued for one node at once, and for all nodes together: requests
// are small and files large, so each must be bounded.
constexpr size_t MAXSENDPERNODE = MAX_WADFILES_NEEDED;
constexpr INT32 MAXSENDTOTAL = 4 * MAX_WADFILES_NEEDED;

void FreeItem(SendItem &item) {
  if (item.file) std::fclose(item.file);
  item.file = nullptr;
  if (item.freemethod == SF_Z_RAM)
    Z_Free(item.data);
  else
    std::free(item.data);
  item.data = nullptr;
}

bool AlreadyQueued(INT32 node, UINT8 fileid) {
  for (const SendItem &item : transfer[node].queue)
    if (item.fileid == fileid) return true;
  return false;
}

// The bytes of the item at the position, into the buffer; false when the
// file can no longer be read.
bool ReadFragment(const SendItem &item, size_t position, UINT8 *buffer, size_t length) {
  if (!item.file) {
    std::memcpy(buffer, item.data + position, length);
    return true;
  }
  return std::fseek(item.file, static_cast<long>(position), SEEK_SET) == 0 &&
         std::fread(buffer, 1, length, item.file) == length;
}

}  // namespace

void SendRam(INT32 node, void *data, size_t size, freemethod_t freemethod, UINT8 fileid) {
  if (node < 0 || node >= MAXNETNODES) return;
  SendItem item;
  item.data = static_cast<UINT8 *>(data);
  item.size = size;
  item.freemethod = freemethod;
  item.fileid = fileid;
  transfer[node].queue.push_back(item);
  CONS_Debug(DBG_NETPLAY, "Sending ram %p(size:%u) to %d (id=%u)\n", data, static_cast<unsigned>(size), node, fileid);
  filetosend++;
}

void SendFile(INT32 node, const char *path, UINT8 fileid) {
  if (node < 0 || node >= MAXNETNODES) return;
  if (AlreadyQueued(node, fileid)) return;
  if (transfer[node].queue.size() >= MAXSENDPERNODE || filetosend >= MAXSENDTOTAL) {
    CONS_Debug(DBG_NETPLAY, "Too many files queued: %s not sent to node %d\n", path, node);
    return;
  }
  FILE *f = std::fopen(path, "rb");
  if (!f) {
    CONS_Alert(CONS_WARNING, "File %s does not exist\n", path);
    return;
  }
  long size = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
  if (size < 0) {
    CONS_Alert(CONS_WARNING, "Error reading %s: %s\n", path, std::strerror(errno));
    std::fclose(f);
    return;
  }
  SendItem item;
  item.size = static_cast<size_t>(size);
  item.fileid = fileid;
  item.file = f;
  transfer[node].queue.push_back(item);
  CONS_Debug(DBG_NETPLAY, "Sending file %s (size:%ld) to %d (id=%u)\n", path, size, node, fileid);
  filetosend++;
}

void EndSend(INT32 node) {
  Transfer &t = transfer[node];
  if (t.queue.empty()) return;
  FreeItem(t.queue.front());
  t.queue.pop_front();
  t.position = 0;
  filetosend--;
}

void AbortSendFiles(INT32 node) {
  if (node < 0 || node >= MAXNETNODES) return;
  while (!transfer[node].queue.empty()) EndSend(node);
}

boolean FilesQueuedFor(INT32 node) { return node >= 0 && node < MAXNETNODES && !transfer[node].queue.empty(); }

void FiletxTicker() {
  INT32 fragments = net_bandwidth / static_cast<INT32>(software_MAXPACKETLENGTH * TICRATE);
  if (fragments < 1) fragments = 1;
  const size_t maxdata = software_MAXPACKETLENGTH - PACKET_HEADER - FILEFRAGMENT_HEAD;

  for (; fragments > 0 && filetosend > 0; fragments--) {
    INT32 node = -1;
    for (INT32 k = 1; k <= MAXNETNODES; k++) {
      const INT32 n = (lastnodeserved + k) % MAXNETNODES;
      if (!transfer[n].queue.empty()) {
        node = n;
        break;
      }
    }
    if (node < 0) I_Error("filetosend=%d but no filetosend found\n", filetosend);
    lastnodeserved = node;

    Transfer &t = transfer[node];
    const SendItem &item = t.queue.front();
    const size_t left = item.size - t.position;
    const size_t length = left < maxdata ? left : maxdata;
    const bool lastfragment = t.position + length >= item.size;

    std::vector<UINT8> fragment(length);
    if (!ReadFragment(item, t.position, fragment.data(), length)) {
      CONS_Alert(CONS_WARNING, "A file being sent to node %d can no longer be read: transfer stopped\n", node);
      EndSend(node);
      continue;
    }
    ByteWriter w = BeginPacket(PT_FILEFRAGMENT);
    w.u8(item.fileid);
    w.u32(static_cast<UINT32>(t.position) | (lastfragment ? 0x80000000u : 0));
    w.u16(static_cast<UINT16>(length));
    w.bytes(fragment.data(), length);
    if (!w.ok() || !HSendPacket(node, true, 0, w.size())) return;  // no slot: try again next pass
    // A fragment goes out only while the node acknowledges the earlier
    // ones: a joiner receiving the world archive is busy, not silent.
    SV_NodeHeard(node);
    t.position += length;
    if (lastfragment) EndSend(node);
  }
}

// ---- Receiving ----

void CL_PrepareDownloadSaveGame(const char *path) {
  fileneedednum = 1;
  fileneeded_t &f = fileneeded[0];
  f = fileneeded_t{};
  f.status = FS_REQUESTED;
  f.totalsize = 0xFFFFFFFF;
  std::snprintf(f.filename, sizeof f.filename, "%s", path);
}

namespace {

// No download may grow past this: the world archive and the largest file a
// server offers are both far smaller.
inline constexpr UINT32 MAXDOWNLOAD = 0x7FFFFFFF;

// The positions of the fragments written so far, per entry.
std::set<UINT32> received[MAX_WADFILES_NEEDED];

}  // namespace

void Got_Filetxpak() {
  static INT32 fragmentcount = 0;
  ByteReader r = PacketBody();
  const UINT8 fileid = r.u8();
  UINT32 position = r.u32();
  const UINT16 size = r.u16();
  const UINT8 *data = r.pos();
  // A fragment the packet layer acknowledged but that cannot be used is
  // asked for again: the server would otherwise never resend it, and the
  // download would wait for ever.
  if (!r.skip(size)) {
    CONS_Debug(DBG_NETPLAY, "file fragment cut short\n");
    Net_UnAcknowledgPacket(servernode);
    return;
  }
  if (size > software_MAXPACKETLENGTH - PACKET_HEADER - FILEFRAGMENT_HEAD) {
    CONS_Debug(DBG_NETPLAY, "file fragment larger than a fragment may be\n");
    Net_UnAcknowledgPacket(servernode);
    return;
  }
  if (fileid >= fileneedednum) {
    CONS_Debug(DBG_NETPLAY, "fileframent not needed %d>%d\n", fileid, fileneedednum);
    return;
  }

  fileneeded_t &f = fileneeded[fileid];
  if (f.status == FS_REQUESTED) {
    if (f.file) {
      CONS_Debug(DBG_NETPLAY, "file %d is already open\n", fileid);
      return;
    }
    f.file = std::fopen(f.filename, "wb");
    if (!f.file) {
      // A download that cannot be kept ends the join, not the program.
      CONS_Alert(CONS_ERROR, "Can't create file %s: %s\n", f.filename, std::strerror(errno));
      CL_LeaveOrEndJoin(va("Can't create file\n%s\n\nPress ESC\n", NameOnly(f.filename)));
      return;
    }
    CONS_Printf("\r%s...\n", f.filename);
    f.currentsize = 0;
    f.status = FS_DOWNLOADING;
    received[fileid].clear();
  }
  // A fragment of a file never asked for, or of one already complete, is
  // the sender's fault: it is dropped.
  if (f.status != FS_DOWNLOADING) {
    CONS_Debug(DBG_NETPLAY, "Received a file not requested\n");
    return;
  }

  const bool last = position & 0x80000000u;
  position &= ~0x80000000u;
  const UINT64 fragmentend = static_cast<UINT64>(position) + size;
  if (fragmentend > MAXDOWNLOAD || (f.totalsize != 0xFFFFFFFF && fragmentend > f.totalsize)) {
    CONS_Debug(DBG_NETPLAY, "file fragment out of bounds\n");
    return;
  }
  if (fileid == 0 && fragmentend > SAVEGAMESIZE + 4) {
    CONS_Debug(DBG_NETPLAY, "world archive fragment out of bounds\n");
    return;
  }
  // A position already written is a duplicate: it adds nothing.
  if (!received[fileid].insert(position).second) return;
  if (last) f.totalsize = static_cast<UINT32>(fragmentend);
  if (f.totalsize != 0xFFFFFFFF && f.currentsize + size > f.totalsize) {
    CONS_Debug(DBG_NETPLAY, "file fragment past the end of the file\n");
    return;
  }

  if (std::fseek(f.file, static_cast<long>(position), SEEK_SET) != 0 ||
      std::fwrite(data, 1, size, f.file) != size) {
    // Leaving closes and removes the partial file.
    CONS_Alert(CONS_ERROR, "Can't write to %s: %s\n", f.filename, std::strerror(errno));
    CL_LeaveOrEndJoin(va("Can't write to\n%s\n\nPress ESC\n", NameOnly(f.filename)));
    return;
  }
  f.currentsize += size;
  if (f.currentsize == f.totalsize) {
    std::fclose(f.file);
    f.file = nullptr;
    f.status = FS_FOUND;
    received[fileid].clear();
    CONS_Printf("Downloading %s...(done)\n", f.filename);
    // A downloaded add-on is used only when it is the file the server
    // listed; anything else is deleted before it could be loaded.
    if (fileid > 0 && checkfilemd5(f.filename, f.md5sum) != FS_FOUND) {
      CONS_Alert(CONS_WARNING, "Downloaded file %s has the wrong md5sum: deleted\n", f.filename);
      std::remove(f.filename);
      f.status = FS_MD5SUMBAD;
    }
  }
  if (++fragmentcount % 3 == 0) Net_SendAcks(servernode);
  lastfilenum = fileid;
}

void CloseNetFile() {
  for (INT32 node = 0; node < MAXNETNODES; node++) AbortSendFiles(node);
  for (fileneeded_t &f : fileneeded) {
    if (f.status != FS_DOWNLOADING || !f.file) continue;
    std::fclose(f.file);
    f.file = nullptr;
    std::remove(f.filename);
  }
  Net_AbortPacketType(PT_FILEFRAGMENT);
}

// ---- The client's file checks ----

namespace {

// A name the server gave for a file: kept only when it is a plain file
// name, so a download can only ever land inside the download folder.
bool PlainFileName(const char *name) {
  if (!*name || !std::strcmp(name, ".") || !std::strcmp(name, "..")) return false;
  for (const char *p = name; *p; p++)
    if (*p == '/' || *p == '\\' || *p == ':' || static_cast<unsigned char>(*p) < 32) return false;
  return true;
}

bool HoldsOnlyMusicAndSound(const char *path) { return W_VerifyNMUSlumps(path) == 1; }

std::string Md5Text(const UINT8 *md5) {
  std::string text;
  for (INT32 i = 0; i < 16; i++) text += va("%02x", md5[i]);
  return text;
}

}  // namespace

void nameonly(char *s) {
  const char *part = NameOnly(s);
  if (part != s) std::memmove(s, part, std::strlen(part) + 1);
}

size_t nameonlylength(const char *s) { return std::strlen(NameOnly(s)); }

INT32 checkfilemd5(const char *s, const UINT8 *matchmd5) {
  if (!matchmd5) return FS_FOUND;
  FILE *f = std::fopen(s, "rb");
  // A file that cannot be read cannot be the one wanted.
  if (!f) return FS_MD5SUMBAD;
  UINT8 digest[MD5_DIGEST_SIZE];
  const bool read = md5_stream(f, digest) == 0;
  std::fclose(f);
  return (read && std::memcmp(digest, matchmd5, MD5_DIGEST_SIZE) == 0) ? FS_FOUND : FS_MD5SUMBAD;
}

INT32 findfile(char *filename, const UINT8 *wantedmd5sum, boolean completepath) {
  char probe[FILENEEDED_PATH];
  // A copy with another digest in one place still loses to an exact one in
  // a later place; found nowhere exact, it is reported as the wrong version.
  bool otherversion = false;
  for (const char *dir : {static_cast<const char *>(qvr2home), static_cast<const char *>(qvr2path)}) {
    if (!*dir) continue;  // not set: searching "" would walk the whole disk from "/"
    std::snprintf(probe, sizeof probe, "%s", filename);
    const filestatus_t found = filesearch(probe, dir, wantedmd5sum, completepath, 10);
    if (found == FS_FOUND) {
      std::memcpy(filename, probe, std::strlen(probe) + 1);
      return FS_FOUND;
    }
    if (found == FS_MD5SUMBAD) otherversion = true;
  }
  const filestatus_t found = filesearch(filename, FILENEEDED_PATH, ".", wantedmd5sum, completepath, 10);
  return found == FS_NOTFOUND && otherversion ? FS_MD5SUMBAD : found;
}

namespace {

// A name as PutFileNeeded writes it: NUL-terminated, or exactly
// FILENEEDED_NAME characters with no terminator.
std::string ReadNeededName(ByteReader &r) {
  std::string name;
  while (name.size() < FILENEEDED_NAME) {
    const UINT8 c = r.u8();
    if (!r.ok() || c == 0) break;
    name += static_cast<char>(c);
  }
  return name;
}

}  // namespace

void D_ParseFileneeded(INT32 count, const UINT8 *list, const UINT8 *end) {
  if (count < 0) count = 0;
  if (count > MAX_WADFILES_NEEDED) count = MAX_WADFILES_NEEDED;
  const UINT8 *limit = end && end < list + FILENEEDED_LISTMAX ? end : list + FILENEEDED_LISTMAX;
  ByteReader r(list, limit > list ? static_cast<size_t>(limit - list) : 0);
  fileneedednum = 0;
  for (INT32 i = 0; i < count; i++) {
    fileneeded_t &f = fileneeded[i];
    if (f.file) std::fclose(f.file);
    f = fileneeded_t{};
    const UINT8 flags = r.u8();
    f.totalsize = r.u32();
    const std::string name = ReadNeededName(r);
    r.bytes(f.md5sum, sizeof f.md5sum);
    if (!r.ok()) break;
    f.status = FS_NOTFOUND;
    f.important = flags & 3;
    f.willsend = flags >> 4;
    std::snprintf(f.filename, sizeof f.filename, "%s", name.c_str());
    fileneedednum = i + 1;
  }
}

INT32 CL_CheckFiles() {
  if (fileneedednum > 0) fileneeded[0].status = FS_OPEN;  // the main data file

  if (modifiedgame) {
    CONS_Debug(DBG_NETPLAY, "game is modified; only doing basic checks\n");
    INT32 i = 1, j = 1;
    for (;;) {
      while (i < fileneedednum && !fileneeded[i].important) i++;
      while (j < numwadfiles && (!wadfiles[j] || HoldsOnlyMusicAndSound(wadfiles[j]->filename))) j++;
      const bool serverdone = i >= fileneedednum, localdone = j >= numwadfiles;
      if (serverdone && localdone) return 1;
      if (serverdone != localdone || std::memcmp(fileneeded[i].md5sum, wadfiles[j]->md5sum, 16)) return 2;
      fileneeded[i].status = FS_OPEN;
      CONS_Debug(DBG_NETPLAY, "'%s' accounted for\n", fileneeded[i].filename);
      i++;
      j++;
    }
  }

  INT32 result = 1;
  for (INT32 i = 1; i < fileneedednum; i++) {
    fileneeded_t &f = fileneeded[i];
    CONS_Debug(DBG_NETPLAY, "searching for '%s' ", f.filename);
    for (UINT16 j = 0; j < numwadfiles && f.status != FS_OPEN; j++)
      if (wadfiles[j] && !strcasecmp(NameOnly(wadfiles[j]->filename), f.filename) &&
          !std::memcmp(wadfiles[j]->md5sum, f.md5sum, 16)) {
        CONS_Debug(DBG_NETPLAY, "already loaded\n");
        f.status = FS_OPEN;
      }
    if (f.important && f.status == FS_NOTFOUND) {
      f.status = PlainFileName(f.filename) ? static_cast<filestatus_t>(findfile(f.filename, f.md5sum, true))
                                           : FS_NOTFOUND;
      CONS_Debug(DBG_NETPLAY, "found %d\n", f.status);
    }
    if (f.important && f.status != FS_FOUND && f.status != FS_OPEN) result = 0;
  }
  return result;
}

boolean CL_CheckDownloadable() {
  INT32 blocking = 1;
  bool badname = false;
  for (INT32 i = 0; i < fileneedednum; i++) {
    const fileneeded_t &f = fileneeded[i];
    if (!f.important || f.status == FS_FOUND || f.status == FS_OPEN) continue;
    if (f.willsend != 1) blocking = f.willsend;
    if (!PlainFileName(f.filename)) badname = true;
  }
  const bool nodownload = M_CheckParm("-nodownload");
  if (blocking == 1 && !badname && !nodownload) return true;

  CONS_Alert(CONS_NOTICE, "You need additional files to connect to this server:\n");
  for (INT32 i = 0; i < fileneedednum; i++) {
    const fileneeded_t &f = fileneeded[i];
    if (!f.important || f.status == FS_FOUND || f.status == FS_OPEN) continue;
    CONS_Printf(" * \"%s\" (%dK)", f.filename, static_cast<INT32>(f.totalsize >> 10));
    CONS_Printf(f.status == FS_MD5SUMBAD ? " wrong version, md5: " : " not found, md5: ");
    CONS_Printf("%s\n", Md5Text(f.md5sum).c_str());
  }
  if (badname)
    CONS_Printf("The server named a file outside the download folder.\n");
  else if (blocking == 2)
    CONS_Printf("The server is not allowing download requests.\n");
  else if (blocking == 0)
    CONS_Printf("Some files are larger than the server is willing to send.\n");
  else
    CONS_Printf("All files downloadable, but you have chosen to disable downloading locally.\n");
  return false;
}

boolean CL_SendRequestFile() {
  ByteWriter w = BeginPacket(PT_REQUESTFILE);
  UINT64 totalsize = 0;
  for (INT32 i = 1; i < fileneedednum; i++) {
    fileneeded_t &f = fileneeded[i];
    if (!f.important || (f.status != FS_NOTFOUND && f.status != FS_MD5SUMBAD)) continue;
    char name[FILENEEDED_NAME + 1];
    std::snprintf(name, sizeof name, "%s", NameOnly(f.filename));
    // The server reads requests only within the first 255 bytes: the rest
    // are asked for once these have arrived.
    if (w.size() + 1 + std::strlen(name) + 1 + 1 > REQUESTFILE_AREA) break;
    w.u8(static_cast<UINT8>(i));
    w.bytes(name, std::strlen(name) + 1);
    std::snprintf(f.filename, sizeof f.filename, "%s/%s", downloaddir, name);
    f.status = FS_REQUESTED;
    totalsize += f.totalsize;
  }
  w.u8(0xFF);

  INT64 freespace = 0;
  I_GetDiskFreeSpace(&freespace);
  if (freespace >= 0 && static_cast<UINT64>(freespace) < totalsize) {
    const std::string need = std::to_string(totalsize >> 10), have = std::to_string(freespace >> 10);
    CONS_Alert(CONS_ERROR, "To play on this server you must download %s KB,\nbut you have only %s KB free space on this drive\n",
               need.c_str(), have.c_str());
    CL_LeaveWithMessage(va("To play on this server you must\ndownload %s KB, but you have only\n%s KB free space on this drive\n\nPress ESC\n",
                           need.c_str(), have.c_str()));
    cl_mode = CL_ABORTED;
    return false;
  }
  I_mkdir(downloaddir, 0755);
  return HSendPacket(servernode, true, 0, w.size());
}

boolean CL_LoadServerFiles() {
  if (fileneedednum < 2) return true;
  for (INT32 i = 1; i < fileneedednum; i++) {
    fileneeded_t &f = fileneeded[i];
    const char *problem = nullptr;
    switch (f.status) {
      case FS_OPEN:
        break;
      case FS_FOUND:
        if (!P_AddWadFile(f.filename, nullptr)) {
          // Without it this machine would run another game than the server.
          if (f.important) problem = "could not be loaded";
          break;
        }
        G_SetGameModified(true);
        f.status = FS_OPEN;
        break;
      case FS_MD5SUMBAD:
        if (f.important) {
          problem = "is the wrong version";
          break;
        }
        if (!FIL_FileExists(f.filename)) break;  // a bad download, already deleted
        if (!HoldsOnlyMusicAndSound(f.filename)) {
          problem = "should only contain music and sound effects";
          break;
        }
        if (P_AddWadFile(f.filename, nullptr)) f.status = FS_OPEN;
        CONS_Debug(DBG_NETPLAY, "File %s found but with different md5sum\n", f.filename);
        break;
      default:
        if (f.important) problem = "is missing";
        break;
    }
    if (problem) {
      CONS_Alert(CONS_ERROR, "The server's file %s %s\n", f.filename, problem);
      CL_LeaveOrEndJoin(va("The server's file\n%s\n%s.\n\nPress ESC\n", NameOnly(f.filename), problem));
      return false;
    }
  }
  return true;
}

// ---- The server's side of a request ----

void Got_RequestFilePak(INT32 node) {
  // Files go only to nodes that are joining, are not banned, and only while
  // the server allows downloads.
  if (node <= 0 || node >= MAXNETNODES || nodeingame[node] || !cv_downloading.value ||
      (I_NodeIsBanned && I_NodeIsBanned(node)))
    return;
  // A joining client asks reliably; a request without acknowledgement comes
  // from no client the packet layer knows.
  if (!netbuffer[PKT_ACK]) {
    CONS_Debug(DBG_NETPLAY, "Unacknowledged file request from node %d ignored\n", node);
    return;
  }
  const UINT8 *body = netbuffer + PACKET_HEADER;
  const size_t received = netcom->packetlength > static_cast<INT16>(PACKET_HEADER)
                              ? static_cast<size_t>(netcom->packetlength) - PACKET_HEADER
                              : 0;
  ByteReader r(body, received < REQUESTFILE_AREA ? received : REQUESTFILE_AREA);
  for (;;) {
    const UINT8 fileid = r.u8();
    if (!r.ok() || fileid == 0xFF) break;
    // The name ends at its NUL inside the area, or the request is cut short.
    const UINT8 *start = r.pos();
    size_t length = 0;
    while (r.ok() && r.u8() != 0) length++;
    if (!r.ok()) break;
    char name[FILENEEDED_NAME + 1];
    std::snprintf(name, sizeof name, "%.*s", static_cast<int>(length), reinterpret_cast<const char *>(start));
    const char *wanted = NameOnly(name);

    const wadfile_t *found = nullptr;
    for (UINT16 j = 0; j < numwadfiles && !found; j++)
      if (wadfiles[j] && !strcasecmp(NameOnly(wadfiles[j]->filename), wanted)) found = wadfiles[j];
    // A file the server cannot send is refused with the reason: the client
    // would otherwise wait for it for ever.
    if (!found) {
      CONS_Debug(DBG_NETPLAY, "%s not found in wadfiles\n", wanted);
      CONS_Debug(DBG_NETPLAY, "Client %d request %s: not found\n", node, wanted);
      AbortSendFiles(node);
      SV_SendRefuse(node, va("The server does not have\nthe file %.64s", wanted));
      return;
    }
    if (found->filesize > static_cast<UINT32>(cv_maxsend.value) * 1024u) {
      CONS_Debug(DBG_NETPLAY, "Client %d request %s: file too big, not sending\n", node, wanted);
      AbortSendFiles(node);
      SV_SendRefuse(node, va("The server will not send\nthe file %.64s", wanted));
      return;
    }
    CONS_Debug(DBG_NETPLAY, "Sending file %s (id=%d) to %d\n", found->filename, fileid, node);
    SendFile(node, found->filename, fileid);
  }
}
