// The CUTSCENE block and its SCENE sub-blocks: pictures, page text, music
// and fades of a story sequence.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "f_finale.h"
#include "kdf_internal.h"
#include "kdf_names.h"
#include "m_misc.h"
#include "z_zone.h"

namespace {

// A SCENETEXT reads at most this many characters before the writer's
// limit applies.
constexpr size_t MAXSCENETEXTREAD = 4095;

// Replaces the scene's page. The text writer reveals a page into a buffer
// of CUTSCENE_TEXTLEN characters, so a longer page is cut here.
void SetSceneText(scene_t *scene, INT32 cutnum, std::string text) {
  if (text.size() > CUTSCENE_TEXTLEN) {
    kdf_warning("Cutscene %d: scene text exceeds max length of %u", cutnum, static_cast<unsigned>(CUTSCENE_TEXTLEN));
    text.resize(CUTSCENE_TEXTLEN);
  }
  if (scene->text) Z_Free(scene->text);
  scene->text = static_cast<char *>(Z_Malloc(text.size() + 1, ZT_STATIC, nullptr));
  std::memcpy(scene->text, text.c_str(), text.size() + 1);
}

// A new cutscene: every scene starts with an empty page, so the text
// writer always has one.
cutscene_t *NewCutscene(INT32 cutnum) {
  auto *cs = static_cast<cutscene_t *>(Z_Calloc(sizeof(cutscene_t), ZT_STATIC, nullptr));
  for (scene_t &scene : cs->scene) SetSceneText(&scene, cutnum, {});
  return cs;
}

// The page of a SCENETEXT line: the rest of the line after "= " and the
// lines after it up to and including the next '#'. Empty without '='.
std::string ReadSceneText(kdffile_t *f, const char *line) {
  const char *eq = std::strchr(line, '=');
  if (!eq) return {};
  std::string text = eq[1] ? eq + 2 : eq + 1;
  if (text.size() >= MAXSCENETEXTREAD) return text.substr(0, MAXSCENETEXTREAD);
  std::vector<char> more(MAXSCENETEXTREAD + 1 - text.size());
  if (myhashfgets(more.data(), more.size(), f)) text += more.data();
  return text;
}

// A PICkATTRIBUTE key of picture index pic (0..7).
bool ScenePictureKey(scene_t *scene, INT32 pic, const char *attribute, const char *value, INT32 n) {
  const auto is = [attribute](const char *a) { return std::strcmp(attribute, a) == 0; };
  if (is("NAME"))
    std::strncpy(scene->picname[pic], value, sizeof scene->picname[pic]);
  else if (is("HIRES"))
    scene->pichires[pic] = kdf_bool(value);
  else if (is("DURATION"))
    scene->picduration[pic] = static_cast<UINT16>(n);
  else if (is("XCOORD"))
    scene->xcoord[pic] = static_cast<UINT16>(n);
  else if (is("YCOORD"))
    scene->ycoord[pic] = static_cast<UINT16>(n);
  else
    return false;
  return true;
}

bool SceneKey(scene_t *scene, const char *key, const char *value) {
  const auto is = [key](const char *k) { return std::strcmp(key, k) == 0; };
  const INT32 n = kdf_atoi(value);
  if (std::strncmp(key, "PIC", 3) == 0 && key[3] >= '1' && key[3] <= '8')
    return ScenePictureKey(scene, key[3] - '1', key + 4, value, n);
  if (is("NUMBEROFPICS"))
    scene->numpics = static_cast<UINT8>(n);
  else if (is("MUSICSLOT"))
    scene->musicslot = static_cast<UINT16>(get_mus(value));
  else if (is("MUSICLOOP"))
    scene->musicloop = kdf_bool(value);
  else if (is("TEXTXPOS"))
    scene->textxpos = static_cast<UINT16>(n);
  else if (is("TEXTYPOS"))
    scene->textypos = static_cast<UINT16>(n);
  else if (is("FADEINID"))
    scene->fadeinid = static_cast<UINT8>(n);
  else if (is("FADEOUTID"))
    scene->fadeoutid = static_cast<UINT8>(n);
  else if (is("FADECOLOR"))
    scene->fadecolor = static_cast<UINT8>(n);
  else
    return false;
  return true;
}

// The lines of one scene, up to a blank line. A scene has no comments: its
// text may hold any character.
void ReadScene(kdffile_t *f, INT32 cutnum, scene_t *scene) {
  std::vector<char> buf(MAXLINELEN);
  while (myfgets(buf.data(), buf.size(), f)) {
    char *line = buf.data();
    const std::string whole = line;
    char *rest = nullptr;
    char *key = kdf_plainkey(line, &rest);
    if (!key) break;
    if (std::strcmp(key, "SCENETEXT") == 0) {
      SetSceneText(scene, cutnum, ReadSceneText(f, whole.c_str()));
      continue;
    }
    char *value = kdf_plainvalue(&rest);
    if (!value) break;
    if (!SceneKey(scene, key, value)) kdf_warning("CutSceneScene %d: unknown word '%s'", cutnum, key);
  }
}

}  // namespace

void readcutscene(kdffile_t *f, INT32 num) {
  const INT32 cutnum = num + 1;
  if (!cutscenes[num]) cutscenes[num] = NewCutscene(cutnum);
  cutscene_t *cs = cutscenes[num];

  std::vector<char> buf(MAXLINELEN);
  while (myfgets(buf.data(), buf.size(), f)) {
    char *line = buf.data();
    if (line[0] == '\n' || line[0] == '\0') break;
    if (line[0] == '#') continue;
    if (char *hash = std::strchr(line, '#')) *hash = '\0';
    char *rest = nullptr;
    char *key = kdf_token(line, " ", &rest);
    if (!key) break;
    if (char *nl = std::strchr(key, '\n')) *nl = '\0';
    strupr(key);
    // "KEY value" and "KEY = value" both read.
    char *value = kdf_token(rest, " =", &rest);
    if (!value || value[0] == '\n') {
      kdf_warning("No value for token %s", key);
      continue;
    }
    const INT32 n = kdf_atoi(value);
    if (std::strcmp(key, "NUMSCENES") == 0) {
      // The cutscene plays no more scenes than it holds.
      if (n < 1 || n > MAXSCENES) kdf_warning("Cutscene %d: NUMSCENES %d out of range (1 - %d)", cutnum, n, MAXSCENES);
      cs->numscenes = std::clamp<INT32>(n, 1, MAXSCENES);
    } else if (std::strcmp(key, "SCENE") == 0) {
      if (n < 1 || n > MAXSCENES)
        kdf_warning("Scene number %d out of range (1 - 128)", n);
      else
        ReadScene(f, cutnum, &cs->scene[n - 1]);
    } else {
      kdf_warning("Cutscene %d: unknown word '%s', Scene <num> expected.", cutnum, key);
    }
  }
}
