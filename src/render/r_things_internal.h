// What the sprite definition and skin code share inside the renderer.
#pragma once

#include "qtypes.h"
#include "r_things.h"

// Malformed sprite or skin data ends start-up; a file added later (one a
// server sent among them) is refused with the message instead.
extern boolean spritedatafatal;
// Prints the message (fatal while spritedatafatal); returns false.
boolean SpriteDataError(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// Skin 0, built from the defaults and the player sprite.
void R_InitBuiltInSkin();
// Frees the frames the skins own (before a second start-up).
void R_FreeSkinSprites();

inline constexpr size_t PATCH_HEADER_BYTES = 8;
