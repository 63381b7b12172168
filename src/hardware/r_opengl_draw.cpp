// Drawing through OpenGL: polygons with their colour and the light halo
// test, 2D lines and MD2 model frames.
#include <climits>
#include <cmath>

#include "hardware/r_opengl.h"
#include "hardware/r_opengl_internal.h"

namespace {

// Colour of a modulated polygon: its surface colour, averaged with the
// palette tint when one is set.
void SetSurfaceColor(const glsurface_t *surface, float alphascale) {
  const glcolor_t c = surface->color;
  float rgba[4] = {c.red / 255.0f, c.green / 255.0f, c.blue / 255.0f, c.alpha / 255.0f * alphascale};
  if (pal_col) {
    rgba[0] = (pal_red + rgba[0]) / 2.0f;
    rgba[1] = (pal_green + rgba[1]) / 2.0f;
    rgba[2] = (pal_blue + rgba[2]) / 2.0f;
  }
  pglColor4fv(rgba);
}

// Projects a point through the recorded matrices and viewport; false when
// it has no projection.
bool Project(double x, double y, double z, double *wx, double *wy, double *wz) {
  double eye[4], clip[4];
  const double in[4] = {x, y, z, 1.0};
  for (int r = 0; r < 4; r++)
    eye[r] = modelMatrix[r] * in[0] + modelMatrix[4 + r] * in[1] + modelMatrix[8 + r] * in[2] + modelMatrix[12 + r];
  for (int r = 0; r < 4; r++)
    clip[r] = projMatrix[r] * eye[0] + projMatrix[4 + r] * eye[1] + projMatrix[8 + r] * eye[2] + projMatrix[12 + r] * eye[3];
  if (clip[3] == 0.0) return false;
  const double nx = clip[0] / clip[3], ny = clip[1] / clip[3], nz = clip[2] / clip[3];
  *wx = viewport[0] + (1 + nx) * viewport[2] / 2;
  *wy = viewport[1] + (1 + ny) * viewport[3] / 2;
  *wz = (1 + nz) / 2;
  return true;
}

// The visible part of a light halo, 0..1, from the depth buffer around
// its centre; below 0 when it is off screen or behind the view.
float CoronaVisibility(const glvertex_t *v) {
  const double cx = (v[0].x + v[2].x) / 2, cy = (v[0].y + v[2].y) / 2, cz = v[0].z;
  double px, py, pz;
  if (!Project(cx, cy, cz, &px, &py, &pz)) return -1.0f;
  if (pz < 0.0) return -1.0f;
  if (px < -8 || px > viewport[2] + 8) return -1.0f;
  if (py < viewport[1] - 8 || py > viewport[1] + viewport[3] + 8) return -1.0f;
  GLfloat depths[8][8];
  pglPixelStorei(GL_PACK_ALIGNMENT, 1);
  pglReadPixels(static_cast<GLint>(px) - 4, static_cast<GLint>(py), 8, 8, GL_DEPTH_COMPONENT, GL_FLOAT, depths);
  INT32 count = 0;
  for (auto &row : depths)
    for (GLfloat d : row)
      if (d >= pz - 0.00005) count++;
  const double width = viewport[2], y0 = viewport[1], height = viewport[3];
  if (px < 4) count -= static_cast<INT32>((4 - px) * 8);
  if (py < y0 + 4) count -= static_cast<INT32>((y0 + 4 - py) * 8);
  if (px > width - 4) count -= static_cast<INT32>((4 - (width - px)) * 8);
  if (py > y0 + height - 4) count -= static_cast<INT32>((4 - (y0 + height - py)) * 8);
  return count / 64.0f;
}

}  // namespace

void DrawPolygon(const glsurface_t *surface, const glvertex_t *vertices, UINT32 count, UINT32 flags) {
  SetBlend(flags);
  float alphascale = 1.0f;
  if ((flags & POLY_CORONA) && vertices && count >= 3) {
    alphascale = CoronaVisibility(vertices);
    if (alphascale < 0.05f) return;
  }
  if (surface && (flags & POLY_MODULATED)) SetSurfaceColor(surface, alphascale);
  if (flags & POLY_STATEONLY) return;
  if (vertices && count) {
    pglBegin(GL_TRIANGLE_FAN);
    for (UINT32 i = 0; i < count; i++) {
      pglTexCoord2f(vertices[i].s, vertices[i].t);
      pglVertex3f(vertices[i].x, vertices[i].y, vertices[i].z);
    }
    pglEnd();
  }
  if (flags & POLY_CLAMP_T) pglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  if (flags & POLY_WRAP_S) Clamp2D(GL_TEXTURE_WRAP_S);
  if (flags & POLY_WRAP_T) Clamp2D(GL_TEXTURE_WRAP_T);
}

void Draw2DLine(const glvertex_t *v1, const glvertex_t *v2, UINT32 color) {
  const glcolor_t c = ColorFromPacked(color);
  pglDisable(GL_TEXTURE_2D);
  pglColor4f(c.red / 255.0f, c.green / 255.0f, c.blue / 255.0f, c.alpha / 255.0f);
  pglBegin(GL_LINES);
  pglVertex3f(v1->x, -v1->y, 1.0f);
  pglVertex3f(v2->x, -v2->y, 1.0f);
  pglEnd();
  pglEnable(GL_TEXTURE_2D);
}

namespace {

// Sends the runs of a model's command list: each run is a count (0 ends
// the list; negative: a fan of -count vertices, positive: a strip), then
// s, t and a vertex index per vertex. A run that goes past the list, a
// vertex index outside the frame and an impossible count end the list.
void DrawModelCommands(const INT32 *commands, INT32 numcommands, const md2_frame_t *frame,
                       const md2_frame_t *nextframe, INT32 numvertices, float pol, float scale, float scaley) {
  INT32 at = 0;
  while (at < numcommands) {
    const INT32 run = commands[at++];
    if (run == 0 || run == INT_MIN) return;
    const INT32 n = run < 0 ? -run : run;
    if (n > (numcommands - at) / 3) return;
    pglBegin(run < 0 ? GL_TRIANGLE_FAN : GL_TRIANGLE_STRIP);
    for (INT32 i = 0; i < n; i++, at += 3) {
      float s, t;
      static_assert(sizeof(float) == sizeof(INT32));
      __builtin_memcpy(&s, &commands[at], sizeof s);
      __builtin_memcpy(&t, &commands[at + 1], sizeof t);
      const INT32 index = commands[at + 2];
      if (index < 0 || index >= numvertices) {
        pglEnd();
        return;
      }
      const md2_vertex_t &v = frame->vertices[index];
      md2_vertex_t p = v;
      if (nextframe) {
        const md2_vertex_t &w = nextframe->vertices[index];
        p.x += pol * (w.x - v.x), p.y += pol * (w.y - v.y), p.z += pol * (w.z - v.z);
        p.nx += pol * (w.nx - v.nx), p.ny += pol * (w.ny - v.ny), p.nz += pol * (w.nz - v.nz);
      }
      pglTexCoord2f(s, t);
      pglNormal3f(p.nx, p.ny, p.nz);
      pglVertex3f(p.x * scale / 2.0f, p.y * scaley / 2.0f, p.z * scale / 2.0f);
    }
    pglEnd();
  }
}

}  // namespace

void DrawMD2i(const INT32 *commands, INT32 numcommands, const md2_frame_t *frame, INT32 numvertices,
              UINT32 duration, UINT32 tics, const md2_frame_t *nextframe, const gltransform_t *pos, float scale,
              UINT8 flipped, const UINT8 *color) {
  if (!commands || !frame || !frame->vertices || !pos || numcommands <= 0 || numvertices <= 0) return;
  if (nextframe && !nextframe->vertices) nextframe = nullptr;
  const UINT32 d = duration ? duration : 1;
  float pol = static_cast<float>(d - tics + 1) / static_cast<float>(d);
  if (pol < 0.0f) pol = 0.0f;
  if (pol > 1.0f) pol = 1.0f;

  GLfloat diffuse[4] = {}, ambient[4] = {};
  if (color) {
    for (int i = 0; i < 4; i++) diffuse[i] = color[i] / 255.0f;
    for (int i = 0; i < 3; i++) ambient[i] = diffuse[i] > 0.75f ? 0.75f : diffuse[i];
    ambient[3] = diffuse[3];
  }
  DrawPolygon(nullptr, nullptr, 0, POLY_MASKED | POLY_MODULATED | POLY_DEPTHWRITE);
  // A see-through model blends over what is behind it; set after the state
  // above so that the state does not undo it.
  const bool seethrough = color && color[3] < 255;
  if (seethrough) {
    pglBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    pglDepthMask(GL_FALSE);
  }
  pglEnable(GL_CULL_FACE);
  pglCullFace((flipped != 0) == (pos->flip != 0) ? GL_BACK : GL_FRONT);
  const GLfloat lightdir[4] = {0.0f, 1.0f, 0.0f, 0.0f};
  pglLightfv(GL_LIGHT0, GL_POSITION, lightdir);
  pglShadeModel(GL_SMOOTH);
  if (color) {
    pglEnable(GL_LIGHTING);
    pglMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    pglMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
  }

  pglPushMatrix();
  pglTranslatef(pos->x, pos->z, pos->y);
  pglRotatef(pos->angley, 0.0f, -1.0f, 0.0f);
  pglRotatef(pos->anglex, -1.0f, 0.0f, 0.0f);
  const float scaley = flipped ? -scale : scale;
  DrawModelCommands(commands, numcommands, frame, nextframe, numvertices, nextframe ? pol : 0.0f, scale, scaley);
  pglPopMatrix();

  if (color) pglDisable(GL_LIGHTING);
  pglShadeModel(GL_FLAT);
  pglDepthMask(GL_TRUE);
  pglDisable(GL_CULL_FACE);
  // The blend function no longer matches the shadow: the next polygon
  // sets every state again.
  if (seethrough) CurrentPolyFlags = 0xFFFFFFFFu;
}

void DrawMD2(const INT32 *commands, INT32 numcommands, const md2_frame_t *frame, INT32 numvertices,
             const gltransform_t *pos, float scale) {
  DrawMD2i(commands, numcommands, frame, numvertices, 0, 0, nullptr, pos, scale, 0, nullptr);
}
