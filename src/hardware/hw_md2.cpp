// MD2 models in the OpenGL view: the model list read once at start-up, the
// slots of sprites and skins it fills, and the drawing of a thing's model
// with its skin picture, loaded the first time it is drawn.
#include "hardware/hw_md2.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "console.h"
#include "cvar.h"
#include "d_player.h"
#include "hardware/hw_glob.h"
#include "hardware/hw_lighting.h"
#include "hardware/hw_main.h"
#include "hardware/hw_md2_internal.h"
#include "hardware/hw_things.h"
#include "hardware/hw_view_internal.h"
#include "i_driver.h"
#include "info.h"
#include "m_misc.h"
#include "p_mobj.h"
#include "p_mobjflags.h"
#include "r_bsp.h"
#include "r_data.h"
#include "r_geometry.h"
#include "r_main.h"
#include "r_things.h"
#include "z_zone.h"

// Sprite slots are indexed by sprite number and player slots by skin number. A slot owns its model
// and its picture record; ClearSlot releases both.
md2_t md2_models[NUMSPRITES];
md2_t md2_playermodels[MD2_PLAYERSLOTS];
boolean nomd2s = false;

namespace {

// The model list's records, read at start-up and kept for the additions.
std::vector<md2_record_t> md2records;

constexpr const char *LISTFILE = "md2.dat";

// Empties a slot and leaves it marked as having no model. Zeroing also resets failed and
// nopicture, so a slot filled again gets a fresh try at its files. It reads the old pointers
// first, so the slot must be zeroed or properly filled beforehand, as the static arrays are at
// start-up.
void ClearSlot(md2_t *slot) {
  if (slot->model) md2_freeModel(slot->model);
  if (slot->grpatch) {
    // The driver's list of loaded textures points at the picture: it lets
    // go of them all before the record goes.
    if (slot->grpatch->mipmap.downloaded && hwdriver.ClearMipMapCache) hwdriver.ClearMipMapCache();
    // The picture goes before the record, because the record holds the only pointer to it used
    // here.
    Z_Free(slot->grpatch->mipmap.data);
    Z_Free(slot->grpatch);
  }
  std::memset(slot, 0, sizeof *slot);
  // A scale of 0 or less keeps HWR_DrawMD2 from drawing the slot, as notfound does in
  // HWR_ModelSlotOf.
  slot->scale = -1.0f;
  slot->notfound = 1;
  slot->skin = -1;
}

// Clearing comes first so that an earlier model and picture are released and not leaked. The files
// themselves are opened later, at the first drawing. A name too long for the slot's buffer is cut
// to fit.
void FillSlot(md2_t *slot, const md2_record_t &r) {
  ClearSlot(slot);
  std::snprintf(slot->filename, sizeof slot->filename, "%s", r.filename.c_str());
  slot->scale = r.scale;
  slot->offset = r.offset;
  slot->notfound = 0;
}

bool SameName(const std::string &a, const char *b) { return strcasecmp(a.c_str(), b) == 0; }

// Reads the list; false (with the message) when it cannot be opened.
bool ReadList() {
  std::vector<UINT8> bytes;
  if (!MD2_ReadFile(LISTFILE, &bytes)) {
    CONS_Printf("Error while loading md2.dat\n");
    return false;
  }
  md2records = MD2_ParseList(std::string(bytes.begin(), bytes.end()));
  return true;
}

// The skin's name, or null for a skin number no slot has.
const char *SkinName(INT32 skin) {
  // Checked against both limits, because the number indexes md2_playermodels as well as skins.
  if (skin < 0 || skin >= MD2_PLAYERSLOTS || skin >= MAXSKINS) return nullptr;
  return skins[skin].name;
}

// Fills the skin's slot only when the record bears that skin's name, ignoring case; otherwise the
// slot is left untouched.
bool FillPlayerSlot(INT32 skin, const md2_record_t &r) {
  const char *name = SkinName(skin);
  if (!name || !SameName(r.name, name)) return false;
  FillSlot(&md2_playermodels[skin], r);
  md2_playermodels[skin].skin = skin;
  return true;
}

std::string ModelPath(const char *filename) { return std::string("md2/") + filename; }

// The skin picture's file: the model's name with the extension replaced.
std::string PicturePath(const char *filename, const char *extension) {
  std::string path = ModelPath(filename);
  const size_t dot = path.find_last_of('.');
  // Only a dot after the last slash starts an extension: "fish.md2" becomes "md2/fish" plus the
  // new extension, while the dot in "a.b/fish" stays.
  if (dot != std::string::npos && dot > path.find_last_of('/')) path.erase(dot);
  return path + extension;
}

// The PCX file is tried only when the PNG cannot be read at all. A PNG that opens but fails to
// decode ends the search with a warning; if neither file opens, the result is false without a
// message.
bool ReadPicture(const md2_t *slot, md2_picture_t *picture) {
  std::vector<UINT8> bytes;
  std::string why;
  if (MD2_ReadFile(PicturePath(slot->filename, ".png"), &bytes)) {
    if (PNG_Decode(bytes.data(), bytes.size(), picture, &why)) return true;
    CONS_Alert(CONS_WARNING, "%s: %s\n", PicturePath(slot->filename, ".png").c_str(), why.c_str());
    return false;
  }
  if (MD2_ReadFile(PicturePath(slot->filename, ".pcx"), &bytes)) {
    if (PCX_Decode(bytes.data(), bytes.size(), picture, &why)) return true;
    CONS_Alert(CONS_WARNING, "%s: %s\n", PicturePath(slot->filename, ".pcx").c_str(), why.c_str());
  }
  return false;
}

// Makes the slot's skin picture current; false when it has none. A picture
// the zone purged after upload is read again from its own file.
bool BindSkinPicture(md2_t *slot) {
  if (slot->nopicture) return false;
  glpatch_t *patch = slot->grpatch;
  // Either an uploaded texture or a picture still in memory is enough. With both gone, the code
  // below loads the file again.
  if (patch && (patch->mipmap.downloaded || patch->mipmap.data)) {
    hwdriver.SetTexture(&patch->mipmap);
    return true;
  }
  md2_picture_t picture;
  if (!ReadPicture(slot, &picture)) {
    // Remembered so that the files are not searched again for every object and frame; ClearSlot
    // lifts it.
    slot->nopicture = true;
    return false;
  }
  // An existing record is reused after a purge. A new one is stored in slot->grpatch through the
  // owner pointer handed to the zone.
  if (!patch) patch = static_cast<glpatch_t *>(Z_Calloc(sizeof(glpatch_t), ZT_PATCHINFO, &slot->grpatch));
  glmipmap_t &m = patch->mipmap;
  Z_Malloc(picture.rgba.size(), ZT_HWTEXCACHE, &m.data);
  std::memcpy(m.data, picture.rgba.data(), picture.rgba.size());
  patch->width = static_cast<INT16>(picture.width);
  patch->height = static_cast<INT16>(picture.height);
  // The picture is uploaded at its own size without padding, so the coordinates run over the whole
  // of it.
  patch->max_s = patch->max_t = 1.0f;
  m.width = static_cast<UINT16>(picture.width);
  m.height = static_cast<UINT16>(picture.height);
  m.lodsmall = m.lodlarge = 8;
  m.aspect = 0;
  m.flags = 0;
  m.format = GLFMT_RGBA;
  hwdriver.SetTexture(&m);
  // Only after SetTexture, since the zone may purge the picture from here on and the driver needs
  // its pixels for the upload.
  HWR_UnlockCachedPatch(patch);
  return true;
}

// Loads the slot's model the first time; a model that cannot be read is
// remembered, so its file is not opened again for every object and frame.
md2_model_t *SlotModel(md2_t *slot) {
  if (slot->model || slot->failed) return slot->model;
  std::vector<UINT8> bytes;
  const std::string path = ModelPath(slot->filename);
  std::string why = "cannot be opened";
  if (MD2_ReadFile(path, &bytes)) slot->model = MD2_ReadModel(bytes.data(), bytes.size(), &why);
  if (!slot->model) {
    CONS_Alert(CONS_WARNING, "Model %s refused: %s\n", path.c_str(), why.c_str());
    slot->failed = true;
  }
  return slot->model;
}

// The frame to blend towards, or null for no blending, which is also the result for every "gr_md2"
// setting but On. The state's successor must be a real state with a nonzero sprite.
const md2_frame_t *NextFrame(const mobj_t *thing, const md2_model_t *model) {
  if (cv_grmd2.value != 1 || !thing->state) return nullptr;
  const statenum_t next = thing->state->nextstate;
  if (next <= 0 || next >= NUMSTATES || states[next].sprite == 0) return nullptr;
  // A standing player is not blended into the tapping states.
  if (thing->player && thing->state == &states[S_PLAY_STND] && (next == S_PLAY_TAP1 || next == S_PLAY_TAP2))
    return nullptr;
  // Frame numbers past the model's end wrap round: frame 12 of a 10-frame model is frame 2. The
  // model must have at least one frame.
  return &model->frames[(states[next].frame & FF_FRAMEMASK) % model->frames.size()];
}

// Tells whether the sprite frame has separate views by angle. Player sprites look in their skin's
// own definition, and a frame number beyond the definition counts as not rotating.
bool FrameRotates(const mobj_t *thing) {
  const spritedef_t *def = thing->skin && thing->sprite == SPR_PLAY ? &thing->skin->spritedef : &sprites[thing->sprite];
  const size_t frame = thing->frame & FF_FRAMEMASK;
  return frame < def->numframes && def->spriteframes[frame].rotate;
}

}  // namespace

// Every slot is emptied before the list is read, so a missing list leaves them all marked as not
// found. The records stay in md2records for sprites and skins added later.
void HWR_InitMD2() {
  CONS_Printf("InitMD2()...\n");
  for (md2_t &slot : md2_models) ClearSlot(&slot);
  for (md2_t &slot : md2_playermodels) ClearSlot(&slot);
  md2records.clear();
  nomd2s = !ReadList();
  if (nomd2s) return;
  for (const md2_record_t &r : md2records) {
    if (!SameName(r.name, "PLAY"))
      for (INT32 s = 0; s < NUMSPRITES; s++)
        if (SameName(r.name, sprnames[s])) {
          // A name listed twice ends with its last record here, since FillSlot replaces what an
          // earlier one put in.
          FillSlot(&md2_models[s], r);
          break;
        }
    bool found = false;
    for (INT32 k = 0; k < MD2_PLAYERSLOTS && !found; k++) found = FillPlayerSlot(k, r);
    if (!found) CONS_Printf("MD2 for player skin %s not found\n", r.name.c_str());
  }
}

// Looks up one sprite in the records already read, without opening the list again, and takes the
// first match. PLAY is passed over, because player models are kept by skin.
void HWR_AddSpriteMD2(size_t spritenum) {
  if (nomd2s || spritenum >= static_cast<size_t>(NUMSPRITES)) return;
  const char *name = sprnames[spritenum];
  if (std::strcmp(name, "PLAY") != 0)
    for (const md2_record_t &r : md2records)
      if (SameName(r.name, name)) {
        FillSlot(&md2_models[spritenum], r);
        return;
      }
  CONS_Printf("MD2 for sprite %s not found\n", name);
  md2_models[spritenum].notfound = 1;
}

// Gives a newly added skin its model from the stored records. The skin's name must already be set,
// as it is what the records are matched against.
void HWR_AddPlayerMD2(INT32 skin) {
  if (nomd2s) return;
  CONS_Printf("AddPlayerMD2()...\n");
  const char *name = SkinName(skin);
  if (!name) return;  // no slot for this skin: drawn as a sprite
  for (const md2_record_t &r : md2records)
    if (FillPlayerSlot(skin, r)) return;
  CONS_Printf("MD2 for player skin %s not found\n", name);
  md2_playermodels[skin].notfound = 1;
}

// The slot to draw a thing with, or null when it has no model. A player sprite uses its skin's
// slot; a skin number beyond the player slots falls back to the sprite's slot.
md2_t *HWR_ModelSlotOf(const mobj_t *thing) {
  md2_t *slot = nullptr;
  if (thing->skin && thing->sprite == SPR_PLAY) {
    const ptrdiff_t skin = thing->skin - skins;
    if (skin >= 0 && skin < MD2_PLAYERSLOTS) slot = &md2_playermodels[skin];
  }
  // The cast turns a negative sprite number into a huge one, so a single comparison rejects both
  // ends.
  if (!slot && static_cast<size_t>(thing->sprite) < static_cast<size_t>(NUMSPRITES)) slot = &md2_models[thing->sprite];
  return slot && !slot->notfound ? slot : nullptr;
}

void HWR_DrawMD2(gr_vissprite_t *spr) {
  mobj_t *thing = spr->mobj;
  if (!cv_grmd2.value || spr->precip || !thing || !hwdriver.DrawMD2i) return;
  md2_t *slot = HWR_ModelSlotOf(thing);
  if (!slot || slot->scale <= 0.0f) return;
  md2_model_t *model = SlotModel(slot);
  if (!model) return;

  sector_t *sec = spr->sector;
  INT32 light = sec->lightlevel;
  const extracolormap_t *colormap = sec->extracolormap;
  if (sec->lightlist && sec->lightcount > 0) {
    // The light is taken at the thing's top, and the clamp keeps the index inside the list.
    const INT32 i = std::clamp(R_GetPlaneLight(sec, thing->z + thing->height, false), 0, sec->lightcount - 1);
    light = sec->lightlist[i].lightlevel ? *sec->lightlist[i].lightlevel : light;
    // Replaces the sector's colormap even when this entry has none; HWR_LightingOf then uses the
    // defaults.
    colormap = sec->lightlist[i].extracolormap;
  }
  // Full brightness replaces just the level, so the colormap still tints the model.
  if (thing->frame & FF_FULLBRIGHT) light = 255;
  glsurface_t surface{HWR_LightingOf(light, colormap, false)};
  // Shadow comes first and overrides any translucency level of the frame.
  if (thing->flags2 & MF2_SHADOW)
    surface.color.alpha = 64;
  else if (thing->frame & FF_TRANSMASK)
    HWR_TranstableToAlpha(static_cast<INT32>((thing->frame & FF_TRANSMASK) >> FF_TRANSSHIFT), &surface);
  else
    surface.color.alpha = 255;

  // Without a skin picture the sprite's own patch, drawn through its colormap, becomes the model's
  // texture.
  if (!BindSkinPicture(slot)) {
    auto *patch = static_cast<glpatch_t *>(W_CachePatchNum(spr->patchlumpnum, ZT_LOCKEDCACHE));
    HWR_GetMappedPatch(patch, spr->colormap);
  }

  const size_t count = model->frames.size();
  const md2_frame_t *frame = &model->frames[(thing->frame & FF_FRAMEMASK) % count];
  const md2_frame_t *next = NextFrame(thing, model);

  gltransform_t p{};
  // Fixed point to float: 98304 becomes 1.5.
  p.x = thing->x / 65536.0f;
  p.y = thing->y / 65536.0f + slot->offset;
  // An upside-down thing is placed by its top, not its bottom.
  p.z = ((thing->eflags & MFE_VERTICALFLIP) ? thing->z + thing->height : thing->z) / 65536.0f;
  p.scalex = p.scaley = p.scalez = 1.0f;
  // The shift leaves 8192 steps to a circle, so a quarter turn is 2048 and becomes 90 degrees. A
  // frame without rotations is turned to face the viewer instead: the angle from the view to the
  // thing, less half a circle.
  if (FrameRotates(thing))
    p.angley = static_cast<float>(thing->angle >> ANGLETOFINESHIFT) * 360.0f / 8192.0f;
  else
    p.angley = static_cast<float>((R_PointToAngle(thing->x, thing->y) - ANGLE_180) >> ANGLETOFINESHIFT) * 360.0f /
               8192.0f;
  p.flip = postimgtype == 3;
  const float scale = thing->scale / 65536.0f * slot->scale;
  // Negative tic counts become 0, as the unsigned conversion would otherwise make them enormous
  // durations.
  const UINT32 duration = thing->state && thing->state->tics > 0 ? static_cast<UINT32>(thing->state->tics) : 0;
  const UINT32 tics = thing->tics > 0 ? static_cast<UINT32>(thing->tics) : 0;
  hwdriver.DrawMD2i(model->glcommands.data(), static_cast<INT32>(model->glcommands.size()), frame,
                    model->numvertices, duration, tics, next, &p, scale,
                    (thing->eflags & MFE_VERTICALFLIP) ? 1 : 0, &surface.color.red);
}
