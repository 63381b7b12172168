// The OpenGL driver's state: viewport and matrices, the blend and depth
// state filtered through a shadow of the last polygon flags, clearing,
// clipping and the special states (fog, tint, texture filtering).
#include "hardware/r_opengl.h"

#include <cmath>

#include "hardware/r_opengl_internal.h"

// What SetBlend last applied. Code that changes one of these GL states directly has to keep this
// in step, or SetBlend will skip a change it takes for already made.
UINT32 CurrentPolyFlags = 0xFFFFFFFFu;
// The texture name taken to be bound, updated together with the bind calls.
GLuint tex_downloaded = 0;
GLint mag_filter = GL_LINEAR, min_filter = GL_LINEAR;
boolean MipMap = false;
GLint maximumAnisotropy = 0, anisotropic_filter = 0;
UINT32 pal_col = 0;
float pal_red = 0, pal_green = 0, pal_blue = 0;
float fov = 90.0f;
// Set by GClipRect and used by each projection built after it.
float NEAR_CLIPPING_PLANE = 0.9f;
GLdouble modelMatrix[16], projMatrix[16];
GLint viewport[4];
INT32 screen_width = 0, screen_height = 0, screen_depth = 0;
// Remembered from the last transform given, so that SetTransform with null keeps the same
// projection.
boolean special_splitscreen = false;

namespace {

// The polygon flag bits SetBlend acts on.
constexpr UINT32 BLEND_STATE_BITS = 0x73f3f;

// These three copy GL's state into the arrays above and have to be called again after the state
// changes, or the copies go stale.
void RecordViewport() { pglGetIntegerv(GL_VIEWPORT, viewport); }
void RecordProjection() { pglGetDoublev(GL_PROJECTION_MATRIX, projMatrix); }
void RecordModelView() { pglGetDoublev(GL_MODELVIEW_MATRIX, modelMatrix); }

// Sets the colour blend alone; SetBlend replaces it afterwards when POLY_INVISIBLE is on.
void SetBlendFunction(UINT32 flags) {
  switch (flags & POLY_BLENDMASK) {
    case POLY_MASKED: pglBlendFunc(GL_SRC_ALPHA, GL_ZERO); break;
    case POLY_TRANSLUCENT: pglBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); break;
    case POLY_ADDITIVE: pglBlendFunc(GL_SRC_ALPHA, GL_ONE); break;
    case POLY_PREMULTIPLIED: pglBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA); break;
    case POLY_SUBTRACTIVE: pglBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_COLOR); break;
    default: pglBlendFunc(GL_ONE, GL_ZERO); break;
  }
}

// The filters of each filter mode (minification, magnification, mipmaps;
// -1 keeps mipmapping as it is).
struct FilterMode {
  GLint min, mag;
  INT32 mipmap;
};
constexpr FilterMode FILTER_MODES[] = {
    {GL_NEAREST, GL_NEAREST, 0},
    {GL_LINEAR, GL_LINEAR, 0},
    {GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, 1},
    {GL_NEAREST, GL_LINEAR, 0},
    {GL_LINEAR, GL_NEAREST, 0},
    {GL_LINEAR_MIPMAP_LINEAR, GL_NEAREST, 1},
};

void SetTextureFilter(INT32 mode) {
  if (mode >= 0 && mode < static_cast<INT32>(sizeof FILTER_MODES / sizeof FILTER_MODES[0])) {
    min_filter = FILTER_MODES[mode].min;
    mag_filter = FILTER_MODES[mode].mag;
    MipMap = FILTER_MODES[mode].mipmap != 0;
  } else {
    min_filter = GL_NEAREST;
    mag_filter = GL_LINEAR;
  }
  // Without the GLU function that builds mipmaps a mipmapping filter would have no levels to read,
  // so this overrides the chosen mode.
  if (!pgluBuild2DMipmaps) {
    MipMap = false;
    min_filter = GL_LINEAR;
  }
  ClearMipMapCache();
}

}  // namespace

void Clamp2D(GLenum pname) {
  // Two calls on purpose: where GL_CLAMP_TO_EDGE is not supported the second one fails with a GL
  // error and the first setting stays.
  pglTexParameteri(GL_TEXTURE_2D, pname, GL_CLAMP);
  pglTexParameteri(GL_TEXTURE_2D, pname, GL_CLAMP_TO_EDGE);
}

// Multiplies a perspective matrix onto the current one, so the projection matrix has to be
// selected and reset first. fovy is the full vertical angle in degrees.
void GLPerspective(GLdouble fovy, GLdouble aspect) {
  const GLdouble zNear = NEAR_CLIPPING_PLANE, zFar = FAR_CLIPPING_PLANE;
  const GLdouble radians = fovy / 2 * M_PI / 180;
  const GLdouble deltaZ = zFar - zNear;
  const GLdouble sine = std::sin(radians);
  // These values would divide by zero; the current matrix is then left as it is.
  if (deltaZ == 0 || sine == 0 || aspect == 0) return;
  const GLdouble cotangent = std::cos(radians) / sine;
  GLdouble m[16] = {};
  // Column by column, as OpenGL expects. A field of view of 90 with aspect 1 has a cotangent of 1,
  // so both m[0] and m[5] are 1.
  m[0] = cotangent / aspect;
  m[5] = cotangent;
  m[10] = -(zFar + zNear) / deltaZ;
  m[11] = -1;
  m[14] = -2 * zNear * zFar / deltaZ;
  pglMultMatrixd(m);
}

// Resets both matrices to identity for a new screen size. The size is kept because GClipRect needs
// the height to turn its rows round.
void SetModelView(INT32 width, INT32 height) {
  DBG_Printf("SetModelView(): %dx%d\n", width, height);
  screen_width = width;
  screen_height = height;
  pglViewport(0, 0, width, height);
  pglMatrixMode(GL_PROJECTION);
  pglLoadIdentity();
  pglMatrixMode(GL_MODELVIEW);
  pglLoadIdentity();
  RecordViewport();
  RecordProjection();
}

void SetStates() {
  DBG_Printf("SetStates()\n");
  pglShadeModel(GL_SMOOTH);
  pglEnable(GL_TEXTURE_2D);
  pglTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  // Drops fully transparent pixels before they can write depth, so holes in a texture do not hide
  // what is drawn later.
  pglAlphaFunc(GL_NOTEQUAL, 0.0f);
  pglEnable(GL_ALPHA_TEST);
  pglEnable(GL_BLEND);
  pglColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  pglEnable(GL_DEPTH_TEST);
  pglDepthMask(GL_TRUE);
  pglClearDepth(1.0);
  pglDepthRange(0.0, 1.0);
  // Equal depth passes, so a second layer on the same surface still shows.
  pglDepthFunc(GL_LEQUAL);
  // Every state is set once from a shadow of all ones.
  CurrentPolyFlags = 0xFFFFFFFFu;
  SetBlend(0);
  // The shadow and the real binding are set together.
  tex_downloaded = NOTEXTURE_NUM;
  pglBindTexture(GL_TEXTURE_2D, NOTEXTURE_NUM);
  // The values only take effect while POLY_OFFSET is on; being negative, they pull a polygon
  // towards the viewer.
  pglPolygonOffset(-1.0f, -1.0f);
  const GLfloat ambient[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  pglLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  pglEnable(GL_LIGHT0);
  pglMatrixMode(GL_MODELVIEW);
  pglLoadIdentity();
  // OpenGL looks down the negative z axis, so the flip makes positive depth lie ahead.
  pglScalef(1.0f, 1.0f, -1.0f);
  RecordModelView();
}

void SetBlend(UINT32 flags) {
  // The exclusive or leaves the bits that differ, so only states that really change cost a GL
  // call.
  const UINT32 changed = (CurrentPolyFlags ^ flags) & BLEND_STATE_BITS;
  if (changed) {
    if (changed & (POLY_BLENDMASK | POLY_INVISIBLE)) SetBlendFunction(flags);
    if (changed & POLY_NOALPHATEST) {
      if (flags & POLY_NOALPHATEST)
        pglDisable(GL_ALPHA_TEST);
      else
        pglEnable(GL_ALPHA_TEST);
    }
    if (changed & POLY_OFFSET) {
      if (flags & POLY_OFFSET)
        pglEnable(GL_POLYGON_OFFSET_FILL);
      else
        pglDisable(GL_POLYGON_OFFSET_FILL);
    }
    if (changed & POLY_NODEPTHTEST) pglDepthFunc(flags & POLY_NODEPTHTEST ? GL_ALWAYS : GL_LEQUAL);
    // Clamping and wrapping act on the bound texture and only when their bit turns on; turning it
    // off does not restore the earlier setting.
    if (changed & flags & POLY_CLAMP_T) Clamp2D(GL_TEXTURE_WRAP_T);
    if (changed & flags & POLY_WRAP_S) pglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    if (changed & flags & POLY_WRAP_T) pglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    if (changed & POLY_MODULATED)
      pglTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, flags & POLY_MODULATED ? GL_MODULATE : GL_REPLACE);
    if (changed & POLY_DEPTHWRITE) pglDepthMask(flags & POLY_DEPTHWRITE ? GL_TRUE : GL_FALSE);
    // Has to follow SetBlendFunction, because this blend, which leaves the colour buffer as it is,
    // must win.
    if (changed & POLY_INVISIBLE) {
      if (flags & POLY_INVISIBLE)
        pglBlendFunc(GL_ZERO, GL_ONE);
      else if ((flags & POLY_BLENDMASK) == POLY_MASKED)
        pglBlendFunc(GL_SRC_ALPHA, GL_ZERO);
    }
    if (flags & POLY_NOTEXTURE) {
      pglBindTexture(GL_TEXTURE_2D, NOTEXTURE_NUM);
      tex_downloaded = NOTEXTURE_NUM;
    }
  }
  CurrentPolyFlags = flags;
}

void ClearBuffer(boolean colormask, boolean depthmask, const float *rgba) {
  GLbitfield mask = 0;
  if (colormask) mask |= GL_COLOR_BUFFER_BIT;
  // Without a colour the last clear colour stays in force.
  if (rgba) pglClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
  if (depthmask) {
    pglClearDepth(1.0);
    pglDepthRange(0.0, 1.0);
    pglDepthFunc(GL_LEQUAL);
    // glClear obeys the depth mask, so depth writes must be on or the depth buffer would not be
    // cleared. Going through SetBlend keeps the shadow right.
    SetBlend(CurrentPolyFlags | POLY_DEPTHWRITE);
    mask |= GL_DEPTH_BUFFER_BIT;
  } else {
    SetBlend(CurrentPolyFlags & ~POLY_DEPTHWRITE);
  }
  if (mask) pglClear(mask);
}

void GClipRect(INT32 minx, INT32 miny, INT32 maxx, INT32 maxy, float nearclip) {
  // GL counts rows from the bottom. On a screen 600 high, rows 50 to 300 give a viewport that
  // starts at 300 and is 250 high.
  pglViewport(minx, screen_height - maxy, maxx - minx, maxy - miny);
  NEAR_CLIPPING_PLANE = nearclip;
  pglMatrixMode(GL_PROJECTION);
  pglLoadIdentity();
  GLPerspective(fov, 1.0);
  pglMatrixMode(GL_MODELVIEW);
  RecordViewport();
  RecordProjection();
}

gltransform_t md2_transform;

// GL applies the last call to the vertices first: they are moved so that the view is at the
// origin, turned by its angle, then by its pitch, and finally scaled and flipped.
void SetTransform(const gltransform_t *t) {
  pglMatrixMode(GL_MODELVIEW);
  pglLoadIdentity();
  pglMatrixMode(GL_MODELVIEW);
  if (t) {
    md2_transform = *t;
    pglScalef(t->scalex, t->flip ? -t->scaley : t->scaley, -t->scalez);
    pglRotatef(t->anglex, 1.0f, 0.0f, 0.0f);
    // The extra 270 degrees bring map angle 0, which runs along x, onto the view axis.
    pglRotatef(t->angley + 270.0f, 0.0f, 1.0f, 0.0f);
    // The map's z is height, which is y in GL, hence the swapped order.
    pglTranslatef(-t->x, -t->z, -t->y);
    pglMatrixMode(GL_PROJECTION);
    pglLoadIdentity();
    // 53.13 degrees at aspect 2 keeps the width of a 90 degree view: the cotangent is about 2, and
    // divided by the aspect it is 1, as at 90 degrees.
    special_splitscreen = t->splitscreen && t->fovxangle == 90.0f;
    if (special_splitscreen)
      GLPerspective(53.13, 2.0);
    else
      GLPerspective(t->fovxangle, 1.0);
  } else {
    pglScalef(1.0f, 1.0f, -1.0f);
    pglMatrixMode(GL_PROJECTION);
    pglLoadIdentity();
    if (special_splitscreen)
      GLPerspective(53.13, 2.0);
    else
      GLPerspective(fov, 1.0);
  }
  // Recorded once both matrices are complete.
  RecordProjection();
  pglMatrixMode(GL_MODELVIEW);
  RecordModelView();
}

void SetSpecialState(INT32 state, INT32 value) {
  switch (state) {
    case SPECIAL_FOG:
      if (value)
        pglEnable(GL_FOG);
      else
        pglDisable(GL_FOG);
      break;
    case SPECIAL_FOGCOLOR: {
      // Red is in the third byte and blue in the lowest, the reverse of the palette colour below.
      const GLfloat color[4] = {((value >> 16) & 0xff) / 255.0f, ((value >> 8) & 0xff) / 255.0f,
                                (value & 0xff) / 255.0f, 0.0f};
      pglFogfv(GL_FOG_COLOR, color);
      break;
    }
    case SPECIAL_FOGDENSITY:
      // A value of 500 gives a density of 0.0012.
      pglFogf(GL_FOG_DENSITY, static_cast<float>(value) * 1200.0f / 500000000.0f);
      break;
    case SPECIAL_POLYSMOOTH:
      if (value)
        pglEnable(GL_POLYGON_SMOOTH);
      else
        pglDisable(GL_POLYGON_SMOOTH);
      break;
    case SPECIAL_PALETTECOLOR:
      pal_col = static_cast<UINT32>(value);
      pal_red = (value & 0xff) / 255.0f;
      pal_green = ((value >> 8) & 0xff) / 255.0f;
      pal_blue = ((value >> 16) & 0xff) / 255.0f;
      break;
    case SPECIAL_TEXTUREFILTER: SetTextureFilter(value); break;
    case SPECIAL_ANISOTROPY:
      // Held to the maximum; the cache is emptied only when that maximum is not 0.
      anisotropic_filter = value < maximumAnisotropy ? value : maximumAnisotropy;
      if (maximumAnisotropy) ClearMipMapCache();
      break;
    default: break;
  }
}
