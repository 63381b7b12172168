// Writes a function in the precompiled-chunk layout: a 12-byte header and
// then the function tree. Every integer is written as 4 little-endian bytes,
// whatever the host's own sizes, as the header announces.
#include "ldump.h"

#include <cstdint>
#include <cstring>

#include "lstate.h"

namespace {

struct DumpState {
  lua_State *L;
  lua_Writer writer;
  void *data;
  int strip;
  int status;
};

void DumpBlock(const void *b, size_t size, DumpState *D) {
  if (D->status == 0 && size > 0) D->status = D->writer(D->L, b, size, D->data);
}

void DumpChar(int y, DumpState *D) {
  char x = static_cast<char>(y);
  DumpBlock(&x, 1, D);
}

void DumpU32(uint32_t v, DumpState *D) {
  unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                        static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
  DumpBlock(b, 4, D);
}

void DumpInt(int x, DumpState *D) { DumpU32(static_cast<uint32_t>(x), D); }
void DumpNumber(lua_Number x, DumpState *D) { DumpU32(static_cast<uint32_t>(x), D); }

void DumpString(const TString *s, DumpState *D) {
  if (s == nullptr) {
    DumpU32(0, D);
    return;
  }
  size_t size = s->len + 1; // include trailing '\0'
  DumpU32(static_cast<uint32_t>(size), D);
  DumpBlock(getstr(s), size, D);
}

void DumpFunction(const Proto *f, const TString *p, DumpState *D);

void DumpCode(const Proto *f, DumpState *D) {
  DumpInt(f->sizecode, D);
  for (int i = 0; i < f->sizecode; i++) DumpU32(f->code[i], D);
}

void DumpConstants(const Proto *f, DumpState *D) {
  DumpInt(f->sizek, D);
  for (int i = 0; i < f->sizek; i++) {
    const TValue *o = &f->k[i];
    DumpChar(ttype(o), D);
    switch (ttype(o)) {
    case LUA_TNIL: break;
    case LUA_TBOOLEAN: DumpChar(bvalue(o), D); break;
    case LUA_TNUMBER: DumpNumber(nvalue(o), D); break;
    case LUA_TSTRING: DumpString(rawtsvalue(o), D); break;
    default: break; // constants are only of the types above
    }
  }
  DumpInt(f->sizep, D);
  for (int i = 0; i < f->sizep; i++) DumpFunction(f->p[i], f->source, D);
}

void DumpDebug(const Proto *f, DumpState *D) {
  int n = D->strip ? 0 : f->sizelineinfo;
  DumpInt(n, D);
  for (int i = 0; i < n; i++) DumpInt(f->lineinfo[i], D);
  n = D->strip ? 0 : f->sizelocvars;
  DumpInt(n, D);
  for (int i = 0; i < n; i++) {
    DumpString(f->locvars[i].varname, D);
    DumpInt(f->locvars[i].startpc, D);
    DumpInt(f->locvars[i].endpc, D);
  }
  n = D->strip ? 0 : f->sizeupvalues;
  DumpInt(n, D);
  for (int i = 0; i < n; i++) DumpString(f->upvalues[i], D);
}

// A nested function's source is written only when it differs from its
// parent's.
void DumpFunction(const Proto *f, const TString *p, DumpState *D) {
  DumpString((f->source == p || D->strip) ? nullptr : f->source, D);
  DumpInt(f->linedefined, D);
  DumpInt(f->lastlinedefined, D);
  DumpChar(f->nups, D);
  DumpChar(f->numparams, D);
  DumpChar(f->is_vararg, D);
  DumpChar(f->maxstacksize, D);
  DumpCode(f, D);
  DumpConstants(f, D);
  DumpDebug(f, D);
}

} // namespace

void luaU_header(char *h) {
  std::memcpy(h, LUA_SIGNATURE, 4); // ESC, 'L', 'u', 'a'
  h[4] = static_cast<char>(LUAC_VERSION);
  h[5] = static_cast<char>(LUAC_FORMAT);
  h[6] = 1; // little-endian
  h[7] = 4; // sizeof(int)
  h[8] = 4; // sizeof(size_t)
  h[9] = 4; // sizeof(Instruction)
  h[10] = 4; // sizeof(lua_Number)
  h[11] = 1; // numbers are integral
}

int luaU_dump(lua_State *L, const Proto *f, lua_Writer w, void *data, int strip) {
  DumpState D;
  D.L = L;
  D.writer = w;
  D.data = data;
  D.strip = strip;
  D.status = 0;
  char h[LUAC_HEADERSIZE];
  luaU_header(h);
  DumpBlock(h, LUAC_HEADERSIZE, &D);
  DumpFunction(f, nullptr, &D);
  return D.status;
}
