// MD2 models: hostile model, picture and list files each load or are
// refused with a message; and, on a driver that only records the models it
// is asked to draw, which slots the list fills, which frame is drawn and
// interpolated towards, and that a refused model is not read again.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "console_capture.h"
#include "cvar.h"
#include "hardware/hw_bsp.h"
#include "hardware/hw_glob.h"
#include "hardware/hw_main.h"
#include "hardware/hw_md2.h"
#include "hardware/hw_md2_internal.h"
#include "hardware/hw_things.h"
#include "hardware/hw_trick.h"
#include "hardware/hw_view_internal.h"
#include "i_driver.h"
#include "md2_files.h"
#include "p_mobj.h"
#include "r_main.h"
#include "r_things.h"
#include "render_level.h"
#include "scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using md2files::Bytes;

// Encodes a one-colour RGB picture in memory. libpng is asked twice for the same image: with a
// null buffer it only reports the size it needs, and the second call writes into a buffer of that
// size.
Bytes Png(UINT32 width, UINT32 height) {
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGB;
  // The cast comes first so that the whole product is worked out in size_t. Three bytes a pixel,
  // so 4096 by 1 takes 12288.
  std::vector<UINT8> pixels(static_cast<size_t>(width) * height * 3, 200);
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
  Bytes out(size);
  png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr);
  // The second call sets size to the bytes really written, so the buffer is cut to that length
  // before it is used as a file.
  out.resize(size);
  return out;
}

// One damaged or unusual model: change edits a copy of the box in place, and loads says whether
// the reader has to accept the result.
struct ModelCase {
  const char *what;
  std::function<void(Bytes &)> change;
  bool loads;
};

TEST(MD2Files, HostileModelsAreRefusedWithAReason) {
  using namespace md2files;
  const Bytes box = Box(8);
  // The offsets come from the box's own header, so the cases below follow the layout that Box
  // writes. The lambdas capture them by value.
  const size_t frames = Get32(box, OFSFRAMES), cmds = Get32(box, OFSGLCMDS);
  // In an MD2 frame 24 bytes of scale and translation and a 16-byte name come before the vertices,
  // 4 bytes each with the normal's index last. So frames + 24 is the first name, frames + 43 the
  // first vertex's normal, and 40 + 4 * 7 one vertex short for the box's eight. A drawing command
  // is a count followed by s, t and vertex index for each vertex, which puts the first index at
  // cmds + 12. The count 0x80000000 has no positive counterpart in 32 bits, so negating it cannot
  // give a length.
  const ModelCase cases[] = {
      {"the box", [](Bytes &) {}, true},
      {"cut inside the header", [](Bytes &b) { b.resize(40); }, false},
      {"cut inside the commands", [](Bytes &b) { b.resize(b.size() - 8); }, false},
      {"another magic", [](Bytes &b) { b[0] = 'X'; }, false},
      {"negative frames", [](Bytes &b) { Put32(b, NUMFRAMES, static_cast<UINT32>(-1)); }, false},
      {"negative vertices", [](Bytes &b) { Put32(b, NUMVERTICES, static_cast<UINT32>(-8)); }, false},
      {"negative triangles", [](Bytes &b) { Put32(b, NUMTRIS, 0x80000000u); }, false},
      {"no frames", [](Bytes &b) { Put32(b, NUMFRAMES, 0); }, false},
      {"frames too small for their vertices", [](Bytes &b) { Put32(b, FRAMESIZE, 40 + 4 * 7); }, false},
      {"frames times vertices overflow",
       [](Bytes &b) {
         // These values are positive as INT32, but their products do not fit: 2^28 frames times
         // 2^29 vertices is 2^57, which 32 bits cut to 0, and 2^29 vertices of 4 bytes take 2^31
         // bytes, one more than the largest INT32.
         Put32(b, NUMFRAMES, 0x10000000u);
         Put32(b, NUMVERTICES, 0x20000000u);
         Put32(b, FRAMESIZE, 0x7fffffffu);
       },
       false},
      {"frames past the end", [](Bytes &b) { Put32(b, NUMFRAMES, 9); }, false},
      {"an offset past the end", [](Bytes &b) { Put32(b, OFSST, static_cast<UINT32>(b.size())); }, false},
      {"a negative offset", [](Bytes &b) { Put32(b, OFSTRIS, static_cast<UINT32>(-12)); }, false},
      {"commands without their end",
       [cmds](Bytes &b) { Put32(b, cmds + 4 * (Get32(b, NUMGLCMDS) - 1), 1); }, false},
      {"a command run past the list", [cmds](Bytes &b) { Put32(b, cmds, static_cast<UINT32>(-40)); }, false},
      {"a command run of the most negative count", [cmds](Bytes &b) { Put32(b, cmds, 0x80000000u); }, false},
      {"a command vertex at the count", [cmds](Bytes &b) { Put32(b, cmds + 12, 8); }, false},
      {"a negative command vertex", [cmds](Bytes &b) { Put32(b, cmds + 12, static_cast<UINT32>(-1)); }, false},
      {"a triangle vertex past the count", [](Bytes &b) { b[Get32(b, OFSTRIS)] = 9; }, false},
      {"a frame name without its end", [frames](Bytes &b) { std::memset(&b[frames + 24], 'A', 16); }, false},
      {"normal 161", [frames](Bytes &b) { b[frames + 43] = 161; }, true},
      {"normal 162", [frames](Bytes &b) { b[frames + 43] = 162; }, false},
      {"no skin names", [](Bytes &b) { Put32(b, NUMSKINS, 0); }, true},
  };
  for (const ModelCase &c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts from the intact box, so a refusal can only come from that case's own
    // change.
    Bytes b = box;
    c.change(b);
    std::string why;
    md2_model_t *m = MD2_ReadModel(b.data(), b.size(), &why);
    EXPECT_EQ(m != nullptr, c.loads) << why;
    if (!m) {
      EXPECT_FALSE(why.empty());
      continue;
    }
    // The accepted variants change a normal or the skin count, never the frames, so the same eight
    // frames are expected from each.
    ASSERT_EQ(m->frames.size(), 8u);
    EXPECT_STREQ(m->frames[2].name, "f2");
    md2_freeModel(m);
  }
}

// A box corner with all three bytes at 255 has to land at x 32, height 64 and depth -32, which
// checks the scaling, the swap of y and z and the change of sign in one vertex.
TEST(MD2Files, ModelVerticesTurnTheFilesHeightUpAndKeepTheirNormals) {
  std::string why;
  const Bytes box = md2files::Box(1);
  md2_model_t *m = MD2_ReadModel(box.data(), box.size(), &why);
  ASSERT_NE(m, nullptr) << why;
  const md2_vertex_t &top = m->frames[0].vertices[7];  // x, y and z all 255
  EXPECT_NEAR(top.x, 32.0f, 1e-4);
  EXPECT_NEAR(top.y, 64.0f, 1e-4) << "the file's z is the height";
  EXPECT_NEAR(top.z, -32.0f, 1e-4) << "the file's y turns to minus depth";
  // The squared length is compared with 1, which needs no square root and would catch an axis lost
  // or doubled when the normals are turned like the positions.
  for (INT32 v = 0; v < 8; v++) {
    const md2_vertex_t &p = m->frames[0].vertices[v];
    EXPECT_NEAR(p.nx * p.nx + p.ny * p.ny + p.nz * p.nz, 1.0f, 1e-4) << "normal " << v << " is a unit vector";
  }
  EXPECT_EQ(m->skinname, "m.pcx");
  md2_freeModel(m);
}

// One picture for either decoder. The width is compared only when the picture loads, so refused
// ones carry 0.
struct PictureCase {
  const char *what;
  Bytes bytes;
  bool loads;
  INT32 width;
};

TEST(MD2Files, HostilePicturesAreRefusedWithAReason) {
  using md2files::Pcx;
  // The bytes are taken by value, so a case edits its own copy and pcx stays intact for the cases
  // after it and for the PNG table.
  auto changed = [](Bytes b, const std::function<void(Bytes &)> &f) {
    f(b);
    return b;
  };
  const Bytes pcx = Pcx(8, 4, 7, {1, 2, 3});
  // A PCX file has a 128-byte header and ends in 768 palette bytes, so 128 + 767 is too short even
  // without image data. Header byte 3 holds the bits per pixel, byte 4 the low byte of the left
  // edge and byte 65 the planes; a left edge of 9 lies beyond the right edge of an 8-wide picture.
  // In the image data a byte of 192 or more is a run whose length is its low six bits: 192 + 63
  // asks for 63 pixels where the picture has 32.
  const PictureCase pcxcases[] = {
      {"a PCX picture", pcx, true, 8},
      {"shorter than header and palette", Bytes(pcx.begin(), pcx.begin() + 128 + 767), false, 0},
      {"4 bits a pixel", changed(pcx, [](Bytes &b) { b[3] = 4; }), false, 0},
      {"three planes", changed(pcx, [](Bytes &b) { b[65] = 3; }), false, 0},
      {"no width", changed(pcx, [](Bytes &b) { b[4] = 9; }), false, 0},
      {"4096 wide", Pcx(4096, 1, 7, {1, 2, 3}), false, 0},
      {"2048 wide", Pcx(2048, 1, 7, {1, 2, 3}), true, 2048},
      {"a run past the picture", changed(pcx, [](Bytes &b) { b[128] = 192 + 63; }), false, 0},
      {"image bytes cut short", changed(Pcx(8, 4, 7, {1, 2, 3}), [](Bytes &b) { b.erase(b.begin() + 130, b.begin() + 136); }), false, 0},
      // A count of 0 writes nothing: the next run fills the picture.
      {"a run of none", changed(pcx, [](Bytes &b) { b.insert(b.begin() + 128, {192, 99}); }), true, 8},
  };
  for (const PictureCase &c : pcxcases) {
    SCOPED_TRACE(c.what);
    md2_picture_t picture;
    std::string why;
    EXPECT_EQ(PCX_Decode(c.bytes.data(), c.bytes.size(), &picture, &why), c.loads) << why;
    if (!c.loads) {
      EXPECT_FALSE(why.empty());
      continue;
    }
    EXPECT_EQ(picture.width, c.width);
    // The pixels all use palette entry 7, so the first one shows the colour given to Pcx with an
    // alpha of 255.
    EXPECT_EQ(picture.rgba[0], 1);
    EXPECT_EQ(picture.rgba[2], 3);
    EXPECT_EQ(picture.rgba[3], 255);
    // The last pixel's blue is the second byte from the end: in the 8 by 4 picture, byte 126 of
    // 128.
    EXPECT_EQ(picture.rgba[picture.rgba.size() - 2], 3) << "the last pixel is filled";
  }

  const Bytes png = Png(3, 2);
  // The valid PCX serves as the file that is not a PNG, so it is refused for its format and not
  // for damage.
  const PictureCase pngcases[] = {
      {"a PNG picture", png, true, 3},
      {"a PNG cut short", Bytes(png.begin(), png.begin() + png.size() / 2), false, 0},
      {"not a PNG", pcx, false, 0},
      {"4096 wide", Png(4096, 1), false, 0},
  };
  for (const PictureCase &c : pngcases) {
    SCOPED_TRACE(c.what);
    md2_picture_t picture;
    std::string why;
    EXPECT_EQ(PNG_Decode(c.bytes.data(), c.bytes.size(), &picture, &why), c.loads) << why;
    if (!c.loads) {
      EXPECT_FALSE(why.empty());
      continue;
    }
    EXPECT_EQ(picture.width, c.width);
    // Only the 3 by 2 picture gets this far, so its size can be written out: 24 bytes, four a
    // pixel, although the file stores three.
    EXPECT_EQ(picture.rgba.size(), 3u * 2u * 4u);
    EXPECT_EQ(picture.rgba[3], 255) << "an alpha of 255 is added";
  }
}

// Two kinds of bad record are told apart. A malformed one ends the list and keeps what came before
// it, while a file name that leads out of the folder drops only its own record, so THOK survives
// the refused RING.
TEST(MD2Files, TheListKeepsRecordsUpToTheFirstBrokenOneAndModelsInTheirFolder) {
  struct Case {
    const char *what;
    const char *text;
    std::vector<std::string> names;
  };
  const std::string forty(40, 'N');
  // The valid RING record after the long name shows that reading stops there. The string is a
  // named variable because the case keeps only a pointer to its characters.
  const std::string longname = forty + " m.md2 1 0\nRING m.md2 1 0\n";
  const Case cases[] = {
      {"two records", "RING m.md2 1.0 0\n  rulta  r.md2 2 4.5", {"RING", "rulta"}},
      {"three fields end the list", "RING m.md2 1.0\nTHOK t.md2 1 0\n", {}},
      {"a scale that is not a number ends it", "RING m.md2 big 0\n", {}},
      {"a forty-character name ends it", longname.c_str(), {}},
      {"a parent folder is refused", "RING ../m.md2 1 0\nTHOK t.md2 1 0\n", {"THOK"}},
      {"a folder of its own is refused", "RING sub/m.md2 1 0\nTHOK a\\b.md2 1 0\n", {}},
      {"a rooted name is refused", "RING /etc/m.md2 1 0\nTHOK C:m.md2 1 0\nPLAY p.md2 1 0\n", {"PLAY"}},
      {"an empty list", "", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<md2_record_t> records;
    const std::string out = consolecapture::Capture([&] { records = MD2_ParseList(c.text); });
    std::vector<std::string> names;
    for (const md2_record_t &r : records) names.push_back(r.name);
    EXPECT_EQ(names, c.names);
    // The cases that must print a refusal are picked by the word "refused" in their label, so
    // rewording a label also changes what is checked.
    if (std::string(c.what).find("refused") != std::string::npos) EXPECT_NE(out.find("refused"), std::string::npos) << out;
  }
  const auto records = MD2_ParseList("rulta r.md2 2 4.5");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].filename, "r.md2");
  EXPECT_EQ(records[0].scale, 2.0f);
  EXPECT_EQ(records[0].offset, 4.5f);
}

// ---- Models in a level, on a recording driver ----

std::string DataDir() { return std::string(QVR2_TEST_BINARY_DIR) + "/data/"; }

// What one model draw call asked for. The frame names are copied out, and next is empty when the
// call had no frame to interpolate towards.
struct ModelDraw {
  std::string frame, next;
  float scale;
};
std::vector<ModelDraw> models;
size_t sprites = 0;

// Counts textured polygons of four corners as sprites. Untextured ones, such as blob shadows, are
// left out.
void NullDrawPolygon(const glsurface_t *, const glvertex_t *, UINT32 n, UINT32 flags) {
  if (n == 4 && !(flags & POLY_NOTEXTURE)) sprites++;
}
// Marks the picture as held by the driver. The purge test below sets this mark back to 0 to make
// the picture needed again.
void NullSetTexture(glmipmap_t *m) {
  if (m) m->downloaded = 2;
}
void NullTransform(const gltransform_t *) {}
void NullClearMipMapCache() {}
// Walks the command list as the real driver does, reading every vertex.
void RecordDrawMD2i(const INT32 *cmds, INT32 n, const md2_frame_t *frame, INT32 vertices, UINT32, UINT32,
                    const md2_frame_t *next, const gltransform_t *, float scale, UINT8, const UINT8 *) {
  float sum = 0;
  // A count of zero ends the list, and the sign of a count does not change its length. A count of
  // -4 is followed by four vertices of three values, so at moves on by 1 + 12 = 13.
  for (INT32 at = 0; at < n && cmds[at];) {
    const INT32 run = cmds[at] < 0 ? -cmds[at] : cmds[at];
    at++;
    for (INT32 i = 0; i < run; i++, at += 3) {
      const INT32 v = cmds[at + 2];
      if (v >= 0 && v < vertices) sum += frame->vertices[v].x + (next ? next->vertices[v].x : 0);
    }
  }
  (void)sum;
  models.push_back({frame->name, next ? next->name : "", scale});
}

class GLModels : public ::testing::Test {
 protected:
  // Runs once for the suite. If the harness cannot start, its reason is kept in skip_ and SetUp
  // skips each test with it.
  static void SetUpTestSuite() {
    std::string why;
    if (!renderharness::Start(DataDir(), &why)) {
      skip_ = why;
      return;
    }
    // Clears every driver entry first, so a call to one that is not filled in below meets a null
    // pointer and not a leftover from another suite.
    hwdriver = hwdriver_t{};
    hwdriver.DrawPolygon = NullDrawPolygon;
    hwdriver.SetTexture = NullSetTexture;
    hwdriver.SetTransform = NullTransform;
    hwdriver.ClearMipMapCache = NullClearMipMapCache;
    hwdriver.DrawMD2i = RecordDrawMD2i;
    rendermode = render_opengl;
    HWR_Startup();
    renderharness::SetScreen(320, 200, false);
    rendermode = render_soft;
    ASSERT_TRUE(renderharness::LoadMap(1, DataDir(), &why)) << why;
    rendermode = render_opengl;
    HWR_PrepLevelCache(static_cast<size_t>(numtextures));
  }
  void SetUp() override {
    if (!skip_.empty()) GTEST_SKIP() << skip_;
    // Each test works in a folder named after itself, so the list and models one test writes are
    // not found by another.
    dir_ = scratch::Dir() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(dir_ + "/md2");
    // The old working directory is kept before the change, because the list and the md2 folder are
    // reached by relative paths and TearDown has to go back.
    home_ = fs::current_path();
    fs::current_path(dir_);
    md2files::Write("md2/m.md2", md2files::Box(8));
    // The name matches the skin that the box model names, m.pcx, and the pure green lets a test
    // recognise the picture by one byte.
    md2files::Write("md2/m.pcx", md2files::Pcx(4, 4, 1, {0, 255, 0}));
    gr_viewx = 128, gr_viewy = 384, gr_viewz = 41;
    gr_viewcos = 1, gr_viewsin = 0;
    cv_grmd2.value = 1;
    cv_shadow.value = 0;
  }
  void TearDown() override {
    for (mobj_t *mo : spawned_) P_RemoveMobj(mo);
    spawned_.clear();
    fs::current_path(home_);
    cv_grmd2.value = 0;
  }

  // Writes the list into the current directory, which SetUp has made the test's own, and has it
  // read anew.
  static void List(const std::string &text) {
    md2files::Write("md2.dat", text);
    HWR_InitMD2();
  }

  // Spawns a ring 100 units ahead of the view, on the floor. It is recorded so that TearDown
  // removes it from the level the tests share.
  mobj_t *Ring() {
    mobj_t *mo = P_SpawnMobj(228 * FRACUNIT, 384 * FRACUNIT, ONFLOORZ, MT_RING);
    spawned_.push_back(mo);
    return mo;
  }

  // Projects the things and draws the models, then the sprites.
  static void Frame(const std::vector<mobj_t *> &things) {
    // Both records are emptied first, so after the call they describe this frame alone.
    models.clear();
    sprites = 0;
    HWR_ClearSprites();
    for (mobj_t *mo : things) HWR_ProjectSprite(mo);
    HWR_SortVisSprites();
    HWR_DrawMD2S();
    HWR_DrawSprites();
  }

  std::vector<mobj_t *> spawned_;
  std::string dir_;
  fs::path home_;
  static std::string skip_;
};
std::string GLModels::skip_;

// The spawned ring gets frame 10, which wraps to 10 % 8 = 2 in the eight-frame model. The target
// frame is worked out from the ring's next state in the same way, after the flag bits are masked
// off.
TEST_F(GLModels, TheObjectsFrameChoosesTheModelsFrameAndTheNextStatesItsTarget) {
  List("RING m.md2 1.5 0\n");
  mobj_t *mo = Ring();
  mo->frame = 10;
  statenum_t next = mo->state->nextstate;
  // State 0 is the null state, so without a real next state there would be no target to test.
  ASSERT_GT(next, 0);
  const std::string target = "f" + std::to_string((states[next].frame & FF_FRAMEMASK) % 8);
  struct Case {
    INT32 mode;
    const char *next;
  };
  // Mode 1 passes the next frame along with the current one; mode 2 draws the same frame without a
  // target.
  for (const Case c : {Case{1, target.c_str()}, Case{2, ""}}) {
    SCOPED_TRACE(c.mode);
    cv_grmd2.value = c.mode;
    Frame({mo});
    ASSERT_EQ(models.size(), 1u);
    EXPECT_EQ(models[0].frame, "f2") << "frame 10 of an 8-frame model";
    EXPECT_EQ(models[0].next, c.next);
    EXPECT_FLOAT_EQ(models[0].scale, 1.5f);
    EXPECT_EQ(sprites, 0u) << "the sprite is not drawn under its model";
  }
  // The model is already loaded by now, so this shows that the setting alone brings the sprite
  // back.
  cv_grmd2.value = 0;
  Frame({mo});
  EXPECT_TRUE(models.empty());
  EXPECT_EQ(sprites, 1u);
}

TEST_F(GLModels, ARecordOfScaleZeroDrawsNeitherModelNorSprite) {
  List("RING m.md2 0 0\n");
  Frame({Ring()});
  EXPECT_TRUE(models.empty());
  EXPECT_EQ(sprites, 0u);
}

TEST_F(GLModels, TheListFillsOnlyTheSlotsItNames) {
  // The skin table is shared by the whole process, so the old name is kept and put back at the
  // end.
  const std::string keep = skins[31].name;
  std::snprintf(skins[31].name, sizeof skins[31].name, "zed");
  const std::string out =
      consolecapture::Capture([] { List("PLAY p.md2 1 0\nzed z.md2 2 0\nNOSKIN n.md2 1 0\nRING m.md2 1 0\n"); });
  EXPECT_TRUE(md2_models[SPR_PLAY].notfound) << "PLAY names no sprite slot";
  EXPECT_FALSE(md2_playermodels[31].notfound) << "a record for a missing skin leaves skin 31's model";
  EXPECT_STREQ(md2_playermodels[31].filename, "z.md2");
  EXPECT_FALSE(md2_models[SPR_RING].notfound);
  EXPECT_NE(out.find("MD2 for player skin NOSKIN not found"), std::string::npos) << out;
  // A skin added later is looked up in the records already read.
  fs::remove("md2.dat");
  // PLAY filled no sprite slot above, but its record was kept, so a skin that takes this name
  // still finds it with the list file gone.
  std::snprintf(skins[30].name, sizeof skins[30].name, "PLAY");
  HWR_AddPlayerMD2(30);
  EXPECT_FALSE(md2_playermodels[30].notfound) << "the kept records, not the file";
  // Nothing is expected of these two calls except that they return for numbers outside the skin
  // table.
  HWR_AddPlayerMD2(32);
  HWR_AddPlayerMD2(-1);
  std::snprintf(skins[31].name, sizeof skins[31].name, "%s", keep.c_str());
  skins[30].name[0] = 0;
}

TEST_F(GLModels, ARefusedModelIsReadOnceAndThenLeftAlone) {
  md2files::Bytes broken = md2files::Box(8);
  md2files::Put32(broken, md2files::NUMFRAMES, 0);
  md2files::Write("md2/m.md2", broken);
  List("RING m.md2 1 0\n");
  mobj_t *mo = Ring();
  // The counter runs on from test to test, so only the difference counts.
  const INT32 before = md2_filesopened;
  const std::string out = consolecapture::Capture([&] {
    // Frame empties the draw record every time, so the check on models below speaks for the last
    // of the hundred frames, while the file count covers them all.
    for (int i = 0; i < 100; i++) Frame({mo});
  });
  EXPECT_EQ(md2_filesopened - before, 1);
  EXPECT_NE(out.find("refused"), std::string::npos) << out;
  EXPECT_TRUE(models.empty());
}

TEST_F(GLModels, APurgedSkinPictureIsReadAgainFromItsFile) {
  List("RING m.md2 1 0\n");
  mobj_t *mo = Ring();
  // The first frame reads the model and its skin, which gives the slot a picture to lose.
  Frame({mo});
  md2_t &slot = md2_models[SPR_RING];
  ASSERT_NE(slot.grpatch, nullptr);
  // The driver forgot its textures and the zone purged the picture.
  slot.grpatch->mipmap.downloaded = 0;
  // Freeing the block also clears the pointer that owns it, as the next check confirms, and that
  // is how a purge looks to the code that draws.
  Z_Free(slot.grpatch->mipmap.data);
  ASSERT_EQ(slot.grpatch->mipmap.data, nullptr);
  const INT32 before = md2_filesopened;
  Frame({mo});
  // One file and not two: the model stays in memory and only its picture is fetched.
  EXPECT_EQ(md2_filesopened - before, 1) << "the PCX read again";
  ASSERT_NE(slot.grpatch->mipmap.data, nullptr);
  EXPECT_EQ(static_cast<const UINT8 *>(slot.grpatch->mipmap.data)[1], 255) << "the skin's green";
}

}  // namespace
