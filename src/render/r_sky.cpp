// The sky's texture middle and scale.
#include "r_sky.h"

#include "p_setup.h"
#include "r_data.h"
#include "r_draw.h"
#include "screen.h"

fixed_t skytexturemid = 0;
fixed_t skyscale = FRACUNIT;

void R_SetupSkyDraw() {
  // The texture's half height is taken as an unsigned 16-bit number.
  const INT32 height = (skytexture >= 0 && skytexture < numtextures) ? textures[skytexture]->height : 0;
  skytexturemid = static_cast<fixed_t>(static_cast<UINT32>(static_cast<UINT16>(height / 2)) << FRACBITS);
  wallcolfunc = walldrawerfunc;
  R_SetSkyScale();
}

void R_SetSkyScale() { skyscale = FixedDiv(FRACUNIT, 2 * vid.fdupx - vid.dupx * FRACUNIT); }
