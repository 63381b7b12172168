// The OpenGL driver's own state, shared by its files: the OpenGL functions
// fetched by name and the shadow of the OpenGL state.
#pragma once

#include <GL/gl.h>

#include "hardware/hw_defs.h"
#include "i_driver.h"
#include "qtypes.h"

// ---- OpenGL entry points, fetched at Init ----
// X(return type, name, parameter list)
#define QVR2_GL_FUNCTIONS(X)                                                                                   \
  X(void, glClearColor, (GLclampf, GLclampf, GLclampf, GLclampf))                                              \
  X(void, glClear, (GLbitfield))                                                                               \
  X(void, glColorMask, (GLboolean, GLboolean, GLboolean, GLboolean))                                           \
  X(void, glAlphaFunc, (GLenum, GLclampf))                                                                     \
  X(void, glBlendFunc, (GLenum, GLenum))                                                                       \
  X(void, glCullFace, (GLenum))                                                                                \
  X(void, glPolygonMode, (GLenum, GLenum))                                                                     \
  X(void, glPolygonOffset, (GLfloat, GLfloat))                                                                 \
  X(void, glScissor, (GLint, GLint, GLsizei, GLsizei))                                                         \
  X(void, glEnable, (GLenum))                                                                                  \
  X(void, glDisable, (GLenum))                                                                                 \
  X(void, glGetDoublev, (GLenum, GLdouble *))                                                                  \
  X(void, glGetIntegerv, (GLenum, GLint *))                                                                    \
  X(const GLubyte *, glGetString, (GLenum))                                                                    \
  X(void, glClearDepth, (GLclampd))                                                                            \
  X(void, glDepthFunc, (GLenum))                                                                               \
  X(void, glDepthMask, (GLboolean))                                                                            \
  X(void, glDepthRange, (GLclampd, GLclampd))                                                                  \
  X(void, glMatrixMode, (GLenum))                                                                              \
  X(void, glViewport, (GLint, GLint, GLsizei, GLsizei))                                                        \
  X(void, glPushMatrix, (void))                                                                                \
  X(void, glPopMatrix, (void))                                                                                 \
  X(void, glLoadIdentity, (void))                                                                              \
  X(void, glMultMatrixd, (const GLdouble *))                                                                   \
  X(void, glRotatef, (GLfloat, GLfloat, GLfloat, GLfloat))                                                     \
  X(void, glScalef, (GLfloat, GLfloat, GLfloat))                                                               \
  X(void, glTranslatef, (GLfloat, GLfloat, GLfloat))                                                           \
  X(void, glBegin, (GLenum))                                                                                   \
  X(void, glEnd, (void))                                                                                       \
  X(void, glVertex3f, (GLfloat, GLfloat, GLfloat))                                                             \
  X(void, glNormal3f, (GLfloat, GLfloat, GLfloat))                                                             \
  X(void, glColor4f, (GLfloat, GLfloat, GLfloat, GLfloat))                                                     \
  X(void, glColor4fv, (const GLfloat *))                                                                       \
  X(void, glTexCoord2f, (GLfloat, GLfloat))                                                                    \
  X(void, glShadeModel, (GLenum))                                                                              \
  X(void, glLightfv, (GLenum, GLenum, const GLfloat *))                                                        \
  X(void, glLightModelfv, (GLenum, const GLfloat *))                                                           \
  X(void, glMaterialfv, (GLenum, GLenum, const GLfloat *))                                                     \
  X(void, glReadPixels, (GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, GLvoid *))                            \
  X(void, glTexEnvi, (GLenum, GLenum, GLint))                                                                  \
  X(void, glTexParameteri, (GLenum, GLenum, GLint))                                                            \
  X(void, glTexImage2D, (GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const GLvoid *))       \
  X(void, glFogf, (GLenum, GLfloat))                                                                           \
  X(void, glFogfv, (GLenum, const GLfloat *))                                                                  \
  X(void, glDeleteTextures, (GLsizei, const GLuint *))                                                         \
  X(void, glBindTexture, (GLenum, GLuint))                                                                     \
  X(void, glCopyTexImage2D, (GLenum, GLint, GLenum, GLint, GLint, GLsizei, GLsizei, GLint))                    \
  X(void, glGenTextures, (GLsizei, GLuint *))                                                                  \
  X(void, glPixelStorei, (GLenum, GLint))                                                                      \
  X(void, glReadBuffer, (GLenum))                                                                              \
  X(void, glCopyTexSubImage2D, (GLenum, GLint, GLint, GLint, GLint, GLint, GLsizei, GLsizei))

// Each entry of the list yields a pointer type and a pointer: glClear becomes glClear_t and
// pglClear. APIENTRY carries the platform's calling convention. r_opengl_load.cpp expands the same
// list to define and to fetch the pointers, so one new entry is enough to add a function, and it
// also makes that function a condition for Init to succeed.
#define QVR2_GL_DECLARE(ret, name, params) \
  using name##_t = ret(APIENTRY *) params; \
  extern name##_t p##name;
// The pointers are null until Init has fetched them, so nothing may call through them earlier.
QVR2_GL_FUNCTIONS(QVR2_GL_DECLARE)
#undef QVR2_GL_DECLARE

// gluBuild2DMipmaps; null without GLU (no mipmapping then).
using gluBuild2DMipmaps_t = GLint(APIENTRY *)(GLenum, GLint, GLsizei, GLsizei, GLenum, GLenum, const void *);
// Upload tests this pointer together with MipMap. When either is unset, it sends a single
// full-size image through glTexImage2D instead of a chain of levels.
extern gluBuild2DMipmaps_t pgluBuild2DMipmaps;

// ---- Driver state ----

// The texture name that never receives an image: binding it draws
// untextured. Names of real textures come from glGenTextures, which never
// gives out 0.
inline constexpr GLuint NOTEXTURE_NUM = 0;
inline constexpr float FAR_CLIPPING_PLANE = 150000.0f;

// Init stores its argument here before it loads anything; until then it is null.
extern I_Error_t I_Error_GL;
// The polygon flags that the OpenGL state currently stands for. Code that changes the blend
// function or depth mask directly must put the state back or spoil this value, as DrawMD2i does
// with 0xFFFFFFFF after a see-through model; otherwise the next polygon could keep the wrong
// blending.
extern UINT32 CurrentPolyFlags;
// The texture name SetTexture compares against before binding: a mipmap whose name equals this one
// costs no OpenGL call. Code that binds a texture on its own has to update it too.
extern GLuint tex_downloaded;
// Uploaded mipmaps, linked through nextmipmap in upload order; both ends are null when the list is
// empty. The list borrows the renderer's structures and does not own them, so a mipmap must stay
// alive and in place until ClearMipMapCache or ForgetTextures has unlinked it.
extern glmipmap_t *gr_cachehead, *gr_cachetail;
// Indexed with an unsigned byte, so its 256 entries cover every possible pixel value. Entries are
// sent to OpenGL as they are, as RGBA bytes. Textures already uploaded keep the old colours, which
// is why SetPaletteData empties the cache.
extern glcolor_t myPaletteData[256];
// Internal format for every upload except intensity-alpha pictures, which use GL_LUMINANCE_ALPHA.
// A change reaches only textures uploaded after it.
extern GLint textureformatGL;
// Upload stores these in each texture as it is made. A new filter shows on existing textures only
// once they are uploaded again, for example after ClearMipMapCache.
extern GLint mag_filter, min_filter;
extern boolean MipMap;
// While maximumAnisotropy is 0, Upload leaves the anisotropy parameter unset; otherwise each new
// texture gets anisotropic_filter.
extern GLint maximumAnisotropy, anisotropic_filter;
// Nonzero switches on the tint in SetSurfaceColor; its value is not used there as a colour, since
// the channels come from the three floats below.
extern UINT32 pal_col;
// Tint channels on the same 0 to 1 scale as a surface colour divided by 255. They are averaged,
// not multiplied: a surface red of 51 is 0.2, and with pal_red at 1.0 the polygon is drawn with
// (1.0 + 0.2) / 2 = 0.6. Alpha is not tinted.
extern float pal_red, pal_green, pal_blue;
extern float fov;
extern float NEAR_CLIPPING_PLANE;
// Stored column by column as OpenGL does, so elements 12 to 14 hold the translation. Project
// multiplies by them on the processor, so they have to match the matrices in use; stale ones would
// make the halo test read depth at the wrong place.
extern GLdouble modelMatrix[16], projMatrix[16];
// Left, bottom, width and height in pixels. Project maps -1..1 onto it: with left 0 and width 640,
// a projected x of 0 lands on pixel 320.
extern GLint viewport[4];
// Window size in pixels and colour depth in bits. The width alone picks the side of the screen
// copies, and the depth decides the texel size GetTextureUsed counts with.
extern INT32 screen_width, screen_height, screen_depth;
// A copy of the frame in a square texture (ScreenTextureSize a side).
struct ScreenCopy {
  // Created by the first CopyScreenTexture and kept when the storage is resized. The struct has no
  // destructor, so dropping a copy does not delete its texture.
  GLuint name = 0;
  INT32 size = 0;  // side of the texture's storage; 0 before the first copy
};
// Copies for effects and the intermission background, for the two ends of a wipe, and for the last
// frame shown. StartScreenWipe swaps the second and fourth, so a texture name must not be
// remembered outside these structs.
extern ScreenCopy screentexture, startScreenWipe, endScreenWipe, shownFrame;
extern boolean special_splitscreen;
// The last transform given, for the models drawn under it.
extern gltransform_t md2_transform;

// Sets clamping on the bound texture's s or t axis.
void Clamp2D(GLenum pname);
// Multiplies the current matrix by a perspective projection.
void GLPerspective(GLdouble fovy, GLdouble aspect);
// Copies the lower-left corner of the frame being drawn into a screen copy.
void CopyScreenTexture(ScreenCopy &copy);
// Side of the square screen copies for the current window width.
INT32 ScreenTextureSize();
