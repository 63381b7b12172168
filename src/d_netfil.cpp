// The file-needed list a server advertises, and file transfer in
// fragments: the server queues memory blocks per node and sends them at the
// bandwidth's pace; the client writes the fragments of the files it asked
// for. The world archive travels this way as file 0.
#include "d_netfil.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "console.h"
#include "cvar.h"
#include "d_clisrv_internal.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "i_system.h"
#include "w_wad.h"
#include "z_zone.h"

// A sender's side and a receiver's side meet in the file fragment packet, whose position word also
// flags the end of a file. SendRam puts a block on a node's queue, FiletxTicker cuts the front
// block into fragments, and EndSend releases it and moves on. On the client, an entry of
// fileneeded must be marked FS_REQUESTED before Got_Filetxpak accepts data for it; the entry then
// passes through FS_DOWNLOADING to FS_FOUND. CloseNetFile abandons both directions.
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
    // Besides the name, an entry takes 22 bytes: flags 1, size 4, the name's NUL 1 and the MD5
    // digest 16. A name that fills its field goes without the NUL, so the sum may run one byte
    // high but not low.
    total += 22 + std::strlen(name);
    if (total > FILENEEDED_LISTMAX)
      I_Error("Too many wad files added to host a game. (%s, stopped on %s)\n", std::to_string(total).c_str(), name);

    UINT8 flags = W_VerifyNMUSlumps(wad->filename) == 1 ? 0 : 1;
    // The high four bits tell the client about downloading: 2 when it is switched off, 1 when the
    // file fits cv_maxsend, 0 when it is too large. With cv_maxsend at 1000, the limit is 1024000
    // bytes.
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
  // Written after the loop because empty wadfiles slots are skipped, so numwadfiles may exceed the
  // number of entries.
  body[8] = count;
  return w.pos();
}

// ---- Sending ----

namespace {

struct SendItem {
  UINT8 *data;
  size_t size;
  freemethod_t freemethod;
  UINT8 fileid;
};

// position is the offset of the next unsent byte in the front item only, so it must return to 0
// whenever the front item leaves the queue.
struct Transfer {
  std::deque<SendItem> queue;
  size_t position = 0;
};

Transfer transfer[MAXNETNODES];
// Counts the queued items of all nodes together. It must change with every push and pop, since
// FiletxTicker stops with an error when it is positive and the queues are empty.
INT32 filetosend = 0;
INT32 lastnodeserved = 0;

void FreeItem(SendItem &item) {
  if (item.freemethod == SF_Z_RAM)
    Z_Free(item.data);
  else
    std::free(item.data);
  item.data = nullptr;
}

}  // namespace

// Once queued, the block belongs to the queue and must stay valid until EndSend releases it by the
// given freemethod.
void SendRam(INT32 node, void *data, size_t size, freemethod_t freemethod, UINT8 fileid) {
  if (node < 0 || node >= MAXNETNODES) return;
  transfer[node].queue.push_back({static_cast<UINT8 *>(data), size, freemethod, fileid});
  CONS_Debug(DBG_NETPLAY, "Sending ram %p(size:%u) to %d (id=%u)\n", data, static_cast<unsigned>(size), node, fileid);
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

void FiletxTicker() {
  INT32 fragments = net_bandwidth / static_cast<INT32>(software_MAXPACKETLENGTH * TICRATE);
  // A bandwidth below one packet per tic would divide to 0 and stall every transfer.
  if (fragments < 1) fragments = 1;
  const size_t maxdata = software_MAXPACKETLENGTH - PACKET_HEADER - FILEFRAGMENT_HEAD;

  for (; fragments > 0 && filetosend > 0; fragments--) {
    INT32 node = -1;
    // The search starts after the node served last and ends with that node, so nodes take turns
    // and a lone receiver is still found.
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

    ByteWriter w = BeginPacket(PT_FILEFRAGMENT);
    w.u8(item.fileid);
    // Bit 31 marks the last fragment, leaving 31 bits for the offset. If maxdata were 1000, a
    // 2500-byte block would go out at 0, 1000 and 2000, the last written as 0x800007D0 with 500
    // bytes.
    w.u32(static_cast<UINT32>(t.position) | (lastfragment ? 0x80000000u : 0));
    w.u16(static_cast<UINT16>(length));
    w.bytes(item.data + t.position, length);
    // position has not moved yet, so the same fragment is built again when this node's turn
    // returns.
    if (!w.ok() || !HSendPacket(node, true, 0, w.size())) return;  // no slot: try again next pass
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
  // All ones means the size is unknown until the last fragment reveals it.
  f.totalsize = 0xFFFFFFFF;
  std::strncpy(f.filename, path, FILENEEDED_NAME);
  f.filename[FILENEEDED_NAME] = '\0';
}

namespace {

// No download may grow past this: the world archive and the largest file a
// server offers are both far smaller.
inline constexpr UINT32 MAXDOWNLOAD = 0x7FFFFFFF;

}  // namespace

void Got_Filetxpak() {
  static INT32 fragmentcount = 0;
  ByteReader r = PacketBody();
  const UINT8 fileid = r.u8();
  UINT32 position = r.u32();
  const UINT16 size = r.u16();
  const UINT8 *data = r.pos();
  if (!r.skip(size)) {
    CONS_Debug(DBG_NETPLAY, "file fragment cut short\n");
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
    if (!f.file) I_Error("Can't create file %s: %s", f.filename, std::strerror(errno));
    CONS_Printf("\r%s...\n", f.filename);
    f.currentsize = 0;
    f.status = FS_DOWNLOADING;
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
  if (last) f.totalsize = static_cast<UINT32>(fragmentend);

  // Seeking for each fragment lets them arrive in any order.
  if (std::fseek(f.file, static_cast<long>(position), SEEK_SET) != 0 ||
      std::fwrite(data, 1, size, f.file) != size)
    I_Error("Can't write to %s: %s\n", f.filename, std::strerror(errno));
  // Completion goes by the sum of bytes, not by the last flag. If the final 500 bytes at 2000
  // arrive second, totalsize becomes 2500 but currentsize is 1500, and the file stays open for the
  // missing 1000. The sum relies on each fragment arriving once.
  f.currentsize += size;
  if (f.currentsize == f.totalsize) {
    std::fclose(f.file);
    f.file = nullptr;
    f.status = FS_FOUND;
    CONS_Printf("Downloading %s...(done)\n", f.filename);
  }
  if (++fragmentcount % 3 == 0) Net_SendAcks(servernode);
  lastfilenum = fileid;
}

void CloseNetFile() {
  for (INT32 node = 0; node < MAXNETNODES; node++) AbortSendFiles(node);
  for (fileneeded_t &f : fileneeded) {
    // Only unfinished downloads are deleted; completed files have left FS_DOWNLOADING and remain
    // on disk.
    if (f.status != FS_DOWNLOADING || !f.file) continue;
    std::fclose(f.file);
    f.file = nullptr;
    std::remove(f.filename);
  }
  Net_AbortPacketType(PT_FILEFRAGMENT);
}
