// Opaque surfaces of the BSP walk drawn grouped by texture.
//
// Between HWR_BeginOpaqueBatch and HWR_EndOpaqueBatch the driver's drawing
// calls are taken over: an opaque polygon is kept with the texture and fog
// it was given, and the kept polygons are drawn sorted by texture and fog
// when a blended polygon must be drawn over them, and at the end. The
// depth buffer makes the order of opaque surfaces immaterial; each texture
// change costs the driver far more than the polygons between them.
#pragma once

void HWR_BeginOpaqueBatch();
void HWR_EndOpaqueBatch();
