// A crowd on the generated field: 2000 rings standing in rows, seen from a
// corner over thousands of wall records, under thick rain drawn everywhere
// (the sprite store full). Rings overlap rings and stand behind and in
// front of the field's steps, so the picture holds the order the sprites
// are slotted in and the wall records each is clipped against.
#include <gtest/gtest.h>

#include "p_mobj.h"
#include "p_precip.h"
#include "r_main.h"
#include "r_things.h"
#include "render_check.h"
#include "render_level.h"

namespace {

class CrowdRenderTest : public rendercheck::LevelFixture<renderlevel::FIELD_MAP> {};

TEST_F(CrowdRenderTest, RingsAndRainOverTheFieldMatchTheirGoldenPicture) {
  for (INT32 i = 0; i < 40; i++)
    for (INT32 j = 0; j < 50; j++) levelharness::Spawn(MT_RING, 1200 + 40 * i + 20 * (j % 2), 1200 + 40 * j - 20 * i);
  cv_precipdensity.value = 8;  // V.Thick
  curWeather = PRECIP_RAIN;
  P_SpawnPrecipitation();
  // The rain is drawn near the player's body only; the view has none.
  const INT32 precipdist = cv_drawdist_precip.value;
  cv_drawdist_precip.value = 0;
  // From the far corner (the renderer benchmark's view) and from among the rows.
  const renderharness::Viewpoint views[] = {{"crowd_field", 100, 100, 450, 45, -20},
                                            {"crowd_field_near", 1000, 900, 160, 50, -12}};
  for (const renderharness::Viewpoint &vp : views) {
    renderharness::Render(vp);
    EXPECT_EQ(visspritecount, static_cast<UINT32>(MAXVISSPRITES)) << vp.name;
    rendercheck::ExpectMatchesGolden(vp.name);
  }
  cv_drawdist_precip.value = precipdist;
}

}  // namespace
