// The packet dump: every field is read through a bounded reader, so a cut
// or hostile packet dumps what it holds and nothing beyond it.
#include "d_netdump.h"

#include <string>

#include "d_clisrv.h"
#include "d_net.h"
#include "d_netpack.h"

// Turns the packet now in netbuffer into readable lines in the debug file. D_DumpPacket prints the
// header line and hands a reader over the body to DumpFields, which picks a layout by packet type.
// Server tics go on to DumpServerTics, while types without a layout, text commands and file lists
// end in D_DumpBytes. That routine remembers whether a bracket is open, so the bytes A, 0, 200, B
// come out as A[0,200]B, and an area ending inside a run still gets its closing bracket.
void D_DumpBytes(FILE *f, const UINT8 *p, size_t n) {
  bool inrun = false;
  for (size_t i = 0; i < n; i++) {
    const UINT8 c = p[i];
    if (c < 32 || c > 127) {
      std::fprintf(f, inrun ? ",%d" : "[%d", c);
      inrun = true;
    } else {
      if (inrun) std::fputc(']', f);
      inrun = false;
      std::fputc(c, f);
    }
  }
  if (inrun) std::fputc(']', f);
  std::fputc('\n', f);
}

namespace {

void DumpServerTics(FILE *f, ByteReader &r) {
  const UINT8 first = r.u8(), tics = r.u8(), slots = r.u8();
  const size_t cmds = static_cast<size_t>(tics) * slots * TICCMD_WIRE;
  // The command block's size follows from the two counts; what remains after it is text. A body
  // too short for its commands counts as having no text, since the plain subtraction would wrap.
  const size_t textbytes = r.left() > cmds ? r.left() - cmds : 0;
  std::fprintf(f, "    firsttic %u ply %d tics %d ntxtcmd %s\n    ", static_cast<unsigned>(ExpandTics(first)), slots,
               tics, std::to_string(textbytes).c_str());
  r.skip(r.left() - textbytes);
  D_DumpBytes(f, r.pos(), textbytes);
}

void DumpFields(FILE *f, UINT8 type, ByteReader r) {
  switch (type) {
    case PT_SERVERCFG: {
      r.skip(2);
      // Fields are read into locals in wire order first: the print below uses another order, and
      // C++ leaves the evaluation order of call arguments open.
      const UINT8 serverplayer = r.u8(), slots = r.u8();
      const UINT32 tic = r.u32();
      const UINT8 node = r.u8(), state = r.u8();
      const UINT32 mask = r.u32();
      const UINT8 gt = r.u8(), modified = r.u8();
      std::fprintf(f,
                   "    playermask %x playerslots %d clientnode %d serverplayer %d gametic %u gamestate %d gametype %d "
                   "modifiedgame %d\n",
                   mask, slots, node, serverplayer, tic, state, gt, modified);
      break;
    }
    case PT_CLIENTCMD:
    case PT_CLIENTMIS:
    case PT_CLIENT2CMD:
    case PT_CLIENT2MIS:
    case PT_NODEKEEPALIVE:
    case PT_NODEKEEPALIVEMIS: {
      const UINT8 tic = r.u8(), resend = r.u8();
      std::fprintf(f, "    tic %4u resendfrom %u\n", static_cast<unsigned>(ExpandTics(tic)),
                   static_cast<unsigned>(ExpandTics(resend)));
      break;
    }
    case PT_SERVERTICS:
      DumpServerTics(f, r);
      break;
    case PT_SERVERREFUSE:
      std::fprintf(f, "    reason %s\n", r.text(r.left()).c_str());
      break;
    case PT_ASKINFO:
      r.skip(1);
      std::fprintf(f, "    time %u\n", r.u32());
      break;
    case PT_ASKINFOVIAMS:
      r.skip(ASKINFOVIAMS_ADDRESS);
      std::fprintf(f, "    time %u\n", r.u32());
      break;
    case PT_SERVERINFO: {
      r.skip(2);
      const UINT8 players = r.u8(), maxplayers = r.u8();
      r.skip(4);
      const UINT8 files = r.u8();
      r.skip(1);
      const UINT32 time = r.u32();
      r.skip(4);
      const std::string name = r.text(SERVERNAME_FIELD);
      const std::string map = r.text(MAPNAME_FIELD);
      // Works only while 58 equals the bytes read so far: 18 ahead of the name plus the two text
      // fields. The reader then stands at the file list PutFileNeeded writes.
      r.skip(SERVERINFO_HEAD - 58);
      std::fprintf(f, "    '%s' player %d/%d, map %s, filenum %d, time %u \n", name.c_str(), players, maxplayers,
                   map.c_str(), files, time);
      D_DumpBytes(f, r.pos(), r.left());
      break;
    }
    case PT_FILEFRAGMENT: {
      const UINT8 id = r.u8();
      const UINT32 position = r.u32();
      const UINT16 size = r.u16();
      // The position is printed raw, with the last-fragment mark FiletxTicker puts in its top bit:
      // a final fragment at 1024 shows as 2147484672.
      std::fprintf(f, "    fileid %d datasize %d position %u\n", id, size, position);
      break;
    }
    case PT_TEXTCMD:
    case PT_TEXTCMD2: {
      const UINT8 length = r.u8();
      std::fprintf(f, "    length %d\n    ", length);
      // The length byte is the sender's claim, so the dump stops at the body's end: 200 claimed
      // with 50 left dumps 50.
      D_DumpBytes(f, r.pos(), length < r.left() ? length : r.left());
      break;
    }
    case PT_CLIENTJOIN: {
      r.skip(2);
      const UINT8 number = r.u8(), mode = r.u8();
      std::fprintf(f, "    number %d mode %d\n", number, mode);
      break;
    }
    default:
      D_DumpBytes(f, r.pos(), r.left());
      break;
  }
}

}  // namespace

void D_DumpPacket(const char *direction) {
  if (!debugfile || !netcom) return;
  const INT32 length = netcom->packetlength;
  const UINT8 type = netbuffer[PKT_TYPE];
  std::fprintf(debugfile, "%-12s (node %d,ack %d,ackret %d,size %d) type(%d) : %s\n", direction, netcom->peernode,
               netbuffer[PKT_ACK], netbuffer[PKT_ACKRETURN], length, type, PacketTypeName(type));
  // A packet no longer than its header gets an empty body; subtracting unsigned would give a huge
  // size.
  const size_t body = length > static_cast<INT32>(PACKET_HEADER) ? static_cast<size_t>(length) - PACKET_HEADER : 0;
  DumpFields(debugfile, type, ByteReader(netbuffer + PACKET_HEADER, body));
  std::fflush(debugfile);
}
