// The TEXTURE and PATCH blocks: a wall texture composed of patch lumps,
// appended to the texture table.
#include <cstring>
#include <string>
#include <vector>

#include "i_system.h"
#include "kdf_internal.h"
#include "m_misc.h"
#include "r_data.h"
#include "w_wad.h"
#include "z_zone.h"

namespace {

// A patch record no PATCH block has filled yet.
constexpr texpatch_t FREE_PATCH = {0, 0, 0xFFFF, 0xFFFF};

// A texture or patch line: "KEY = number". False when the line ends the
// block; *skip for a comment line.
bool ReadNumberLine(char *line, std::string *key, INT32 *value, bool *skip) {
  *skip = false;
  if (line[0] == '\n' || line[0] == '\0') return false;
  if (line[0] == '#') {
    *skip = true;
    return true;
  }
  if (char *hash = std::strchr(line, '#')) *hash = '\0';
  *value = searchvalue(line);
  char *rest = nullptr;
  char *word = kdf_token(line, " ", &rest);
  // The key must be followed by a second word, normally '='.
  if (!word || !kdf_token(rest, " ", &rest)) return false;
  if (char *nl = std::strchr(word, '\n')) *nl = '\0';
  strupr(word);
  *key = word;
  return true;
}

// A definition the table cannot take ends the program while the start-up
// files are read; in a file added later (perhaps sent by a server) it is
// dropped with a warning.
void Refuse(const std::string &text, const char *ending) {
  if (kdf_at_startup()) I_Error("%s%s", text.c_str(), ending);
  kdf_warning("%s", text.c_str());
}

texpatch_t *FirstFreePatch(texture_t *tex) {
  for (INT16 i = 0; i < tex->patchcount; i++)
    if (tex->patches[i].wad == FREE_PATCH.wad) return &tex->patches[i];
  return nullptr;
}

}  // namespace

void readtexture(kdffile_t *f, const char *name) {
  std::vector<char> buf(MAXLINELEN);
  INT32 width = 0, height = 0, numpatches = 0;
  std::string key;
  INT32 value = 0;
  bool skip = false;
  while (myfgets(buf.data(), buf.size(), f)) {
    if (!ReadNumberLine(buf.data(), &key, &value, &skip)) break;
    if (skip) continue;
    if (key == "WIDTH")
      width = static_cast<INT16>(value);
    else if (key == "HEIGHT")
      height = static_cast<INT16>(value);
    else if (key == "NUMPATCHES")
      numpatches = static_cast<INT16>(value);
    else
      kdf_warning("readtexture: unknown word '%s'", key.c_str());
  }

  // A texture needs columns, rows and a patch to draw them from; 16-bit
  // fields above 32767 read as negative and are refused the same way.
  char shortname[9] = {};
  std::strncpy(shortname, name, 8);
  const std::string texture = std::string("Texture ") + shortname;
  if (width <= 0) return Refuse(texture + " has no width!", "\n");
  if (height <= 0) return Refuse(texture + " has no height!", "\n");
  if (numpatches <= 0) return Refuse(texture + " has no patches!", "\n");

  const size_t size = sizeof(texture_t) + sizeof(texpatch_t) * static_cast<size_t>(numpatches - 1);
  auto *tex = static_cast<texture_t *>(Z_Calloc(size, ZT_STATIC, nullptr));
  std::memcpy(tex->name, shortname, sizeof tex->name);
  tex->width = static_cast<INT16>(width);
  tex->height = static_cast<INT16>(height);
  tex->patchcount = static_cast<INT16>(numpatches);
  for (INT16 i = 0; i < tex->patchcount; i++) tex->patches[i] = FREE_PATCH;
  kdf_lasttexture = R_AddTexture(tex);
}

void readpatch(kdffile_t *f, const char *name, UINT16 wad) {
  // Only a texture this text defined takes patches: a built texture's
  // records are sized for its own patches.
  if (kdf_lasttexture < 0 || kdf_lasttexture >= numtextures) {
    kdf_warning("readpatch: no texture of this text takes patch %s", name);
    return ignorelines(f);
  }
  texture_t *tex = textures[kdf_lasttexture];
  char texname[9] = {};
  std::memcpy(texname, tex->name, sizeof tex->name);
  texpatch_t *record = FirstFreePatch(tex);
  if (!record) {
    kdf_warning("readpatch: texture %s has no free patch record for %s", texname, name);
    return ignorelines(f);
  }
  const UINT16 lump = W_CheckNumForNamePwad(name, wad, 0);
  if (lump == LUMP_ABSENT) {
    Refuse(std::string("readpatch: Missing patch in texture ") + texname, "");
    return ignorelines(f);
  }

  texpatch_t patch = {0, 0, wad, lump};
  std::vector<char> buf(MAXLINELEN);
  std::string key;
  INT32 value = 0;
  bool skip = false;
  while (myfgets(buf.data(), buf.size(), f)) {
    if (!ReadNumberLine(buf.data(), &key, &value, &skip)) break;
    if (skip) continue;
    if (key == "X")
      patch.originx = static_cast<INT16>(value);
    else if (key == "Y")
      patch.originy = static_cast<INT16>(value);
    else
      kdf_warning("readpatch: unknown word '%s'", key.c_str());
  }
  *record = patch;
}
