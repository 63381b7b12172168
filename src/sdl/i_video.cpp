// The window or full screen through SDL: renderer choice at start-up, the
// mode list and its numbering, mode switches, presenting software frames
// through the palette, and the vid_ console commands.
#include "i_video.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <strings.h>

#include "command.h"
#include "console.h"
#include "cvar.h"
#include "g_game.h"
#include "g_demo.h"
#include "d_main.h"
#include "i_driver.h"
#include "i_system.h"
#include "m_argv.h"
#include "screen.h"
#include "v_video.h"
#include "hardware/hw_main.h"
#include "sdl/ogl_sdl.h"

// Starts as software. I_StartupGraphics may move it to OpenGL and back if OpenGL fails to start,
// while a dedicated run or I_ShutdownGraphics sets render_none, which makes VID_SetMode return
// without touching anything.
INT32 rendermode = render_soft;
boolean graphics_started = false;
// Stays false until VID_PrepareModeList runs, so until then mode numbers refer to windowedModes.
boolean allow_fullscreen = false;
INT32 disable_fullscreen = 0;
INT32 disable_mouse = 0;
// Set when the window needs repainting. I_UpdateNoBlit checks it for a single-buffered screen, and
// both update functions clear it once they have presented.
INT32 exposevideo = 0;
UINT16 realwidth = 320, realheight = 200;
// Length of modeList, or -1 when it has not been counted yet or SDL accepts any size. With -1 the
// list must not be indexed, and the windowed table is used for numbering.
INT32 numVidModes = -1;
// Index in modeList of the first mode within MAXMODEWIDTH x MAXMODEHEIGHT. Full-screen mode
// numbers are offsets from it.
INT32 firstEntry = 0;

const windowedmode_t windowedModes[MAXWINMODES] = {
    {1920, 1200}, {1680, 1050}, {1600, 1200}, {1600, 1000}, {1536, 1152}, {1536, 960}, {1440, 900},
    {1400, 1050}, {1400, 875},  {1360, 850},  {1280, 960},  {1280, 800},  {1152, 864}, {1120, 700},
    {1024, 768},  {960, 720},   {960, 600},   {800, 600},   {800, 500},   {640, 480},  {640, 400},
    {576, 432},   {512, 384},   {416, 312},   {400, 300},   {320, 240},   {320, 200},
};

consvar_t cv_vidwait = {"vid_wait", "On", CV_SAVE, CV_OnOff};
consvar_t cv_stretch = {"stretch", "Off", CV_SAVE | CV_NOSHOWHELP, CV_OnOff};

namespace {

// The screen surface. SDL owns it and releases it when the mode changes or video shuts down, so it
// is dropped here without SDL_FreeSurface.
SDL_Surface *vidSurface = nullptr;
// A wrapper around the pixels of vid.buffer, not a copy. It is made on the first frame that needs
// it and must be freed whenever vid.buffer is.
SDL_Surface *bufSurface = nullptr;
SDL_Surface *icoSurface = nullptr;  // no window icon is loaded on this platform
// The last palette set, kept so that surfaces created later can be given the same colours.
SDL_Color localPalette[256];
UINT8 BitsPerPixel = 16;
// Set by Command_Info_f when SDL reports accelerated software-to-hardware blits and -noblit is
// absent. Until then SDLSetMode does not add hardware surfaces or double buffering to the flags,
// except under glSDL.
INT32 videoblitok = 0;
SDL_Rect **modeList = nullptr;

// Names handed out by VID_GetModeName, one per list index.
char vidModeName[64][32];

constexpr const char *CAPTION = VIDEO_CAPTION;
constexpr const char *ICON_CAPTION = "QVR2";

// ---- Mode numbering.

bool FullscreenNumbering() {
  // Decides what a mode number means: an offset into modeList when true, an index into
  // windowedModes when false. It is evaluated afresh at each call, so a number obtained before
  // cv_fullscreen changes may name a different size afterwards.
  return !disable_fullscreen && allow_fullscreen && cv_fullscreen.value && numVidModes != -1;
}

}  // namespace

INT32 VID_NumModes() {
  // Oversized modes at the head of the list are not counted. With 12 modes and firstEntry 3 there
  // are 9, and mode 0 is modeList[3].
  if (FullscreenNumbering()) return numVidModes - firstEntry;
  return MAXWINMODES;
}

namespace {

// Does no range check: modenum must lie in 0..VID_NumModes() - 1 under the current numbering.
INT32 ModeWidth(INT32 modenum) {
  return FullscreenNumbering() ? modeList[firstEntry + modenum]->w : windowedModes[modenum].width;
}

INT32 ModeHeight(INT32 modenum) {
  return FullscreenNumbering() ? modeList[firstEntry + modenum]->h : windowedModes[modenum].height;
}

}  // namespace

// Returns text in static storage that stays valid until the same list index is named again. The
// result is nullptr for a number out of range or a list index past the name table.
const char *VID_GetModeName(INT32 modenum) {
  if (modenum < 0 || modenum >= VID_NumModes()) return nullptr;
  INT32 index = FullscreenNumbering() ? firstEntry + modenum : modenum;
  if (index >= static_cast<INT32>(sizeof vidModeName / sizeof vidModeName[0])) return nullptr;
  std::snprintf(vidModeName[index], sizeof vidModeName[index], "%dx%d", ModeWidth(modenum), ModeHeight(modenum));
  return vidModeName[index];
}

// Returns count when no size fits, the same "none" convention VID_PrepareModeList uses for
// firstEntry.
INT32 VID_FirstModeWithinLimits(const INT32 (*sizes)[2], INT32 count) {
  for (INT32 i = 0; i < count; i++)
    if (sizes[i][0] <= MAXMODEWIDTH && sizes[i][1] <= MAXMODEHEIGHT) return i;
  return count;
}

namespace {

// The list depends on the renderer, because SDL reports the modes available for these particular
// flags.
Uint32 FullscreenListFlags() {
  if (rendermode == render_opengl) return SDL_OPENGL | SDL_FULLSCREEN;
  return SDL_FULLSCREEN | SDL_HWPALETTE | SDL_HWSURFACE;
}

// SDL returns the pointer value -1 when any size will do. It is not null, yet it must not be
// dereferenced, so this test has to come before any indexing.
bool ModeListIsAnySize(SDL_Rect **list) { return list == reinterpret_cast<SDL_Rect **>(-1); }

// Without a video subsystem (it may have failed to start) there is no
// mode list, and SDL must not be asked for one.
SDL_Rect **FullscreenModes() {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return nullptr;
  return SDL_ListModes(nullptr, FullscreenListFlags());
}

}  // namespace

// Refreshes the list pointer and firstEntry but leaves numVidModes alone; RecountModes sets that
// count.
void VID_PrepareModeList() {
  firstEntry = 0;
  modeList = FullscreenModes();
  // Has to precede the test below, since FullscreenNumbering is false while this flag is.
  allow_fullscreen = true;
  if (FullscreenNumbering() && modeList && !ModeListIsAnySize(modeList)) {
    // Assume no mode fits. If the loop finds none, firstEntry equals numVidModes and VID_NumModes
    // gives 0.
    firstEntry = numVidModes;
    for (INT32 i = 0; i < numVidModes; i++) {
      if (modeList[i]->w <= MAXMODEWIDTH && modeList[i]->h <= MAXMODEHEIGHT) {
        firstEntry = i;
        break;
      }
    }
  }
}

// Looks for an exact match, then for the size rounded down to multiples of 320 and 200, and
// otherwise takes the last mode. The result belongs to the numbering in force now, and is -1 when
// there are no modes. The list is refreshed as a side effect.
INT32 VID_GetModeForSize(INT32 w, INT32 h) {
  VID_PrepareModeList();
  const INT32 count = VID_NumModes();
  for (INT32 m = 0; m < count; m++)
    if (ModeWidth(m) == w && ModeHeight(m) == h) return m;
  // In the windowed table 1300x850 has no exact match; it is cut to 4 * 320 = 1280 by 4 * 200 =
  // 800, which is mode 11.
  const INT32 cutw = w / 320 * 320, cuth = h / 200 * 200;
  for (INT32 m = 0; m < count; m++)
    if (ModeWidth(m) == cutw && ModeHeight(m) == cuth) return m;
  return count - 1;
}

// ---- Surfaces.

namespace {

bool VideoDriverIsGlSDL() {
  const char *driver = std::getenv("SDL_VIDEODRIVER");
  return driver && strcasecmp(driver, "glSDL") == 0;
}

// Tries the most capable surface first: double-buffered hardware when vid_wait is on, then plain
// hardware, then the caller's flags as given. SDL_VideoModeOK answers with the closest depth it
// can offer, or 0, so for a depth of 16 an answer of 32 is accepted and 8 is not.
void SDLSetMode(INT32 w, INT32 h, INT32 depth, Uint32 flags) {
  if (VideoDriverIsGlSDL()) {
    // The glSDL driver gets its own settings: depth 0 lets SDL use the current depth, and the
    // caller's flags are replaced rather than extended.
    depth = 0;
    flags = SDL_DOUBLEBUF;
  } else if (cv_vidwait.value && videoblitok &&
             SDL_VideoModeOK(w, h, depth, flags | SDL_DOUBLEBUF | SDL_HWSURFACE) >= depth) {
    flags |= SDL_DOUBLEBUF | SDL_HWSURFACE;
  } else if (videoblitok && SDL_VideoModeOK(w, h, depth, flags | SDL_HWSURFACE) >= depth) {
    flags |= SDL_HWSURFACE;
  } else if (SDL_VideoModeOK(w, h, depth, flags) < depth) {
    // No form of the mode is available: vidSurface and the recorded size keep their previous
    // values.
    return;
  }
  vidSurface = SDL_SetVideoMode(w, h, depth, flags);
  realwidth = static_cast<UINT16>(w);
  realheight = static_cast<UINT16>(h);
}

}  // namespace

// SDL discards resize events from here on, so they do not reach the event queue.
void SDLWMSet() { SDL_EventState(SDL_VIDEORESIZE, SDL_IGNORE); }

UINT8 *SDLGetDirect() { return nullptr; }

namespace {

// Frees the pixels and their wrapper together, because bufSurface points into vid.buffer. Clearing
// bufSurface makes the next presented frame build a new wrapper with the current size. Calling it
// with nothing allocated is harmless.
void FreeSoftwareBuffers() {
  std::free(vid.buffer);
  vid.buffer = nullptr;
  if (bufSurface) SDL_FreeSurface(bufSurface);
  bufSurface = nullptr;
}

// The software renderer's five screens, zero-filled; false when the memory
// cannot be had.
bool AllocateSoftwareBuffers() {
  // Needs vid.width, vid.height and vid.bpp to be final, and the old buffer to be freed already,
  // since the pointer is overwritten. At 320x200 with one byte per pixel the five screens take 320
  // * 200 * 5 = 320000 bytes.
  vid.rowbytes = vid.width * vid.bpp;
  vid.direct = nullptr;
  const size_t size = static_cast<size_t>(vid.rowbytes) * static_cast<size_t>(vid.height) * 5;
  vid.buffer = static_cast<UINT8 *>(std::calloc(size, 1));
  return vid.buffer != nullptr;
}

// With fallback set, a failed attempt is repeated in a window of the nearest listed size. The real
// size is recorded only when a surface was obtained.
void OpenOpenGLSurface(INT32 w, INT32 h, bool fullscreen, bool fallback) {
  vidSurface = OglSdlSurface(w, h, fullscreen);
  if (!vidSurface && fallback) {
    // Full screen must be off before the lookup, so that the number returned is an index into
    // windowedModes, which the next lines read.
    CV_SetValue(&cv_fullscreen, 0);
    INT32 m = VID_GetModeForSize(w, h);
    w = windowedModes[m].width;
    h = windowedModes[m].height;
    vidSurface = OglSdlSurface(w, h, false);
  }
  if (vidSurface) {
    realwidth = static_cast<UINT16>(w);
    realheight = static_cast<UINT16>(h);
  }
}

}  // namespace

// Returns 1 after a switch and 0 when there is no display to change; failing to get a surface or
// the screen memory ends the program through I_Error. Software buffers are freed first and
// allocated again only after the new size is known.
INT32 VID_SetMode(INT32 modenum) {
  // Before the display has started (or without one) there is no surface to
  // change and the screens are not ours to free.
  if (!graphics_started || rendermode == render_none) return 0;
  SDLdoUngrabMouse();
  BitsPerPixel = static_cast<UINT8>(cv_scr_depth.value);
  vid.recalc = 1;
  SDL_WM_SetCaption(CAPTION, ICON_CAPTION);

  if (rendermode == render_soft) FreeSoftwareBuffers();

  // A number out of range selects the last mode.
  if (modenum < 0 || modenum >= VID_NumModes()) modenum = VID_NumModes() - 1;

  if (FullscreenNumbering()) {
    const INT32 w = ModeWidth(modenum), h = ModeHeight(modenum);
    if (rendermode == render_soft) {
      SDLSetMode(w, h, BitsPerPixel, SDL_FULLSCREEN | SDL_HWPALETTE);
      if (!vidSurface) {
        // As in OpenOpenGLSurface, full screen goes off first so that the lookup returns a
        // windowed index.
        CV_SetValue(&cv_fullscreen, 0);
        INT32 m = VID_GetModeForSize(w, h);
        SDLSetMode(windowedModes[m].width, windowedModes[m].height, BitsPerPixel, SDL_HWPALETTE);
      }
    } else {
      OpenOpenGLSurface(w, h, true, true);
    }
  } else {
    const INT32 w = windowedModes[modenum].width, h = windowedModes[modenum].height;
    if (rendermode == render_soft)
      SDLSetMode(w, h, BitsPerPixel, SDL_HWPALETTE);
    else
      OpenOpenGLSurface(w, h, false, false);
  }

  if (!vidSurface) I_Error("Could not set vidmode: %s\n", SDL_GetError());

  // The size is taken from the surface obtained, not from the request, so the screens allocated
  // below match it. The mode number is looked up again because a fallback may have changed the
  // numbering.
  vid.width = vidSurface->w;
  vid.height = vidSurface->h;
  vid.modenum = VID_GetModeForSize(vidSurface->w, vidSurface->h);

  if (rendermode == render_soft) {
    if (!AllocateSoftwareBuffers()) I_Error("Not enough memory for video buffer\n");
  }

  I_StartupMouse();
  SDLWMSet();
  return 1;
}

boolean I_ResetVideoSurface() {
  // Reopens the screen in a window at the last recorded size, with the depth of the software
  // buffer: one byte per pixel asks for 8 bits.
  SDLSetMode(realwidth, realheight, 8 * vid.bpp, SDL_HWPALETTE);
  // A new surface does not carry the game's colours, so the saved palette is applied again.
  if (vidSurface && rendermode == render_soft) SDL_SetColors(vidSurface, localPalette, 0, 256);
  return vidSurface != nullptr;
}

// ---- Presenting frames.

void I_SetPalette(RGBA_t *palette) {
  // Keep a copy: MakeBufferSurface, I_ResetVideoSurface and ConvertPixelsByHand all read it later.
  for (INT32 i = 0; i < 256; i++) {
    localPalette[i].r = palette[i].red;
    localPalette[i].g = palette[i].green;
    localPalette[i].b = palette[i].blue;
  }
  // Both surfaces get the same colours, so that an 8-bit frame keeps its look when blitted to the
  // screen.
  if (vidSurface) SDL_SetColors(vidSurface, localPalette, 0, 256);
  if (bufSurface) SDL_SetColors(bufSurface, localPalette, 0, 256);
}

namespace {

// Wraps the first of the five screens without copying, so drawing into vid.buffer is visible to
// the next blit. One byte per pixel uses the palette and two bytes use 5-5-5 colour; other depths
// leave bufSurface null. PresentSoftwareFrame calls this again on later frames as long as it is
// null.
void MakeBufferSurface() {
  if (vid.bpp == 1) {
    bufSurface = SDL_CreateRGBSurfaceFrom(vid.buffer, vid.width, vid.height, 8, vid.rowbytes, 0, 0, 0, 0);
    if (bufSurface) SDL_SetColors(bufSurface, localPalette, 0, 256);
  } else if (vid.bpp == 2) {
    bufSurface =
        SDL_CreateRGBSurfaceFrom(vid.buffer, vid.width, vid.height, 15, vid.rowbytes, 0x7C00, 0x3E0, 0x1F, 0);
  }
  if (!bufSurface) I_OutputMsg("No system memory for SDL buffer surface\n");
}

void StorePixel(UINT8 *p, INT32 bytes, Uint32 colour) {
  switch (bytes) {
    case 2: std::memcpy(p, &colour, 2) ; break;  // native order, as SDL's surfaces are
    case 3:
      // Three-byte pixels have no integer type of their own, so the bytes are placed by hand. The
      // value 0x112233 is stored as 33 22 11 on a little-endian machine and as 11 22 33 on a
      // big-endian one.
      if (SDL_BYTEORDER == SDL_LIL_ENDIAN) {
        p[0] = colour & 0xFF, p[1] = (colour >> 8) & 0xFF, p[2] = (colour >> 16) & 0xFF;
      } else {
        p[2] = colour & 0xFF, p[1] = (colour >> 8) & 0xFF, p[0] = (colour >> 16) & 0xFF;
      }
      break;
    case 4: std::memcpy(p, &colour, 4); break;
    default: break;
  }
}

// Converts every 8-bit pixel through the palette: used only when the blit
// surface over the screen buffer could not be made.
bool ConvertPixelsByHand(const SDL_Rect &rect) {
  // Some surfaces expose their pixels only while locked. When the lock fails nothing is drawn, and
  // PresentSoftwareFrame logs SDL's error.
  if (SDL_MUSTLOCK(vidSurface) && SDL_LockSurface(vidSurface) < 0) return false;
  const SDL_PixelFormat *fmt = vidSurface->format;
  const INT32 bytes = fmt->BytesPerPixel;
  Uint32 mapped[256];
  // The 256 colours are mapped once per frame, which leaves a table lookup for each pixel.
  for (INT32 i = 0; i < 256; i++) mapped[i] = SDL_MapRGB(vidSurface->format, localPalette[i].r, localPalette[i].g,
                                                         localPalette[i].b);
  // Width and rows are both clipped to the smaller of frame and surface, so a surface smaller than
  // the frame is not overrun.
  const INT32 w = vid.width < vidSurface->w ? vid.width : vidSurface->w;
  for (INT32 y = 0; y < vid.height && y + rect.y < vidSurface->h; y++) {
    const UINT8 *src = vid.buffer + static_cast<size_t>(y) * vid.rowbytes;
    // Rows are stepped by pitch, since SDL may pad them beyond width times pixel size.
    UINT8 *dst = static_cast<UINT8 *>(vidSurface->pixels) + static_cast<size_t>(y + rect.y) * vidSurface->pitch;
    for (INT32 x = 0; x < w; x++) StorePixel(dst + x * bytes, bytes, mapped[src[x]]);
  }
  if (SDL_MUSTLOCK(vidSurface)) SDL_UnlockSurface(vidSurface);
  return true;
}

void PresentSoftwareFrame() {
  SDL_Rect rect;
  rect.x = 0;
  // Centres the frame vertically when the surface is taller: 200 lines on a 240-line surface start
  // at line (240 - 200) / 2 = 20. A frame as tall as the surface, or taller, starts at 0.
  rect.y = static_cast<Sint16>(vidSurface->h > vid.height ? (vidSurface->h - vid.height) / 2 : 0);
  rect.w = static_cast<Uint16>(vid.width);
  rect.h = static_cast<Uint16>(vid.height);

  if (!bufSurface && !vid.direct) MakeBufferSurface();

  bool ok;
  if (bufSurface) {
    ok = SDL_BlitSurface(bufSurface, nullptr, vidSurface, &rect) == 0;
  } else if (vid.bpp == 1 && vidSurface->format->BytesPerPixel > 1) {
    ok = ConvertPixelsByHand(rect);
  } else {
    // Nothing can be shown without a wrapper unless 8-bit pixels go to a deeper surface, the one
    // case the conversion by hand covers.
    return;
  }
  if (!ok) {
    I_OutputMsg("%s\n", SDL_GetError());
  } else if (vidSurface->flags & SDL_DOUBLEBUF) {
    SDL_Flip(vidSurface);
  } else {
    SDL_UpdateRect(vidSurface, rect.x, rect.y, 0, 0);
  }
}

}  // namespace

void I_FinishUpdate() {
  if (!vidSurface) return;

  if (rendermode == render_soft) {
    // Some still screens are only shown every second frame.
    static bool toggle = false;
    // Flips on each software-mode call, whatever the game state, so a still screen starts with
    // either a shown or a skipped frame.
    toggle = !toggle;
    const bool halfrate =
        gamestate == GS_TIMEATTACK || gamestate == GS_WAITING || (gamestate == GS_LEVEL && paused);
    if (halfrate && toggle) return;
  }

  // Drawn before presenting, so that the counter is part of the frame being shown.
  if (cv_ticrate.value) SCR_DisplayTicRate();

  if (rendermode == render_opengl) {
    OglSdlFinishUpdate(cv_vidwait.value);
  } else if (rendermode == render_soft && vid.buffer) {
    PresentSoftwareFrame();
  }
  exposevideo = 0;
}

// Shows again what the surface already holds, without copying vid.buffer into it. A
// single-buffered screen is repainted only if exposevideo is set.
void I_UpdateNoBlit() {
  if (!vidSurface) return;
  if (rendermode == render_opengl) {
    OglSdlFinishUpdate(cv_vidwait.value);
  } else if (vidSurface->flags & SDL_DOUBLEBUF) {
    SDL_Flip(vidSurface);
  } else if (exposevideo) {
    SDL_UpdateRect(vidSurface, 0, 0, 0, 0);
  }
  exposevideo = 0;
}

void I_UpdateNoVsync() {
  const INT32 wait = cv_vidwait.value;
  // The value is changed directly and put back afterwards, so the variable's setter is not
  // involved. I_FinishUpdate hands it to the OpenGL path; the software path had its buffering
  // chosen earlier, in SDLSetMode.
  cv_vidwait.value = 0;
  I_FinishUpdate();
  cv_vidwait.value = wait;
}

// Copies the first screen, padding included, so dest must hold vid.rowbytes * vid.height bytes.
// Outside software mode it ends the program, as there is no such buffer to read.
void I_ReadScreen(UINT8 *dest) {
  if (rendermode != render_soft) I_Error("I_ReadScreen: called while in non-software mode");
  VID_BlitLinearScreen(vid.buffer, dest, vid.width * vid.bpp, vid.height, static_cast<size_t>(vid.rowbytes),
                       static_cast<size_t>(vid.rowbytes));
}

// ---- Console commands.

namespace {

void Command_NumModes_f() { CONS_Printf("%d video mode(s) available(s)\n", VID_NumModes()); }

// Sets numVidModes to -1 for "any size", to 0 without a list, and otherwise to the number of
// entries before the terminating null pointer. The "any size" test comes first because that value
// cannot be walked.
void RecountModes() {
  modeList = FullscreenModes();
  if (ModeListIsAnySize(modeList)) {
    numVidModes = -1;
  } else {
    numVidModes = 0;
    if (modeList)
      while (modeList[numVidModes]) numVidModes++;
  }
}

// More than a listing: I_StartupGraphics calls it to fill modeList and numVidModes.
void Command_ModeList_f() {
  RecountModes();
  if (!modeList) {
    CONS_Printf("No video modes present\n");
    // Without a list, full screen is turned off so that mode numbers refer to the windowed table.
    if (cv_fullscreen.value) CV_SetValue(&cv_fullscreen, 0);
  }
  CONS_Printf("Found %d FullScreen Video Modes:\n", numVidModes);
  if (modeList && !ModeListIsAnySize(modeList)) {
    for (INT32 i = firstEntry; i < numVidModes; i++) CONS_Printf("%dx%d and ", modeList[i]->w, modeList[i]->h);
  }
  CONS_Printf("None\n");
}

// Only records a request; the switch is made elsewhere. The number is stored plus one, so that
// mode 0 still gives a nonzero setmodeneeded. Text that is not a number reads as 0 and therefore
// selects mode 0.
void Command_Mode_f() {
  if (COM_Argc() == 2) {
    const INT32 modenum = std::atoi(COM_Argv(1));
    if (modenum >= 0 && modenum < VID_NumModes())
      setmodeneeded = modenum + 1;
    else
      CONS_Printf("Video mode not present\n");
  } else {
    CONS_Printf("vid_mode <modenum> : set video mode, current video mode %i\n", vid.modenum);
  }
}

// Prints nothing for a missing surface. Several of the negative statements appear for the screen
// surface alone.
void SurfaceInfo(const SDL_Surface *surface, const char *name) {
  if (!surface) return;
  const bool screen = surface == vidSurface;
  CONS_Printf("\x82%s\n", name ? name : "Unknown Surface");
  CONS_Printf(" %ix%i at %i bit color\n", surface->w, surface->h, surface->format->BitsPerPixel);
  const Uint32 f = surface->flags;
  if (f & SDL_HWSURFACE)
    CONS_Printf(" Stored in video memory\n");
  else if (f & SDL_OPENGL)
    CONS_Printf(" Stored in an OpenGL context\n");
  else if (f & SDL_PREALLOC)
    CONS_Printf(" Uses preallocated memory\n");
  else
    CONS_Printf(" Stored in system memory\n");
  CONS_Printf((f & SDL_ASYNCBLIT) ? " Uses asynchronous blits if possible\n" : " Uses synchronous blits if possible\n");
  if (f & SDL_ANYFORMAT) CONS_Printf(" Allows any pixel-format\n");
  if (f & SDL_HWPALETTE)
    CONS_Printf(" Has exclusive palette access\n");
  else if (screen)
    CONS_Printf(" Has nonexclusive palette access\n");
  if (f & SDL_DOUBLEBUF)
    CONS_Printf(" Double buffered\n");
  else if (screen)
    CONS_Printf(" No hardware flipping\n");
  if (f & SDL_FULLSCREEN)
    CONS_Printf(" Full screen\n");
  else if (f & SDL_RESIZABLE)
    CONS_Printf(" Resizable window\n");
  else if (screen)
    CONS_Printf(" Nonresizable window\n");
  if (f & SDL_HWACCEL) CONS_Printf(" Uses hardware acceleration blit\n");
  if (f & SDL_SRCCOLORKEY) CONS_Printf(" Use colorkey blitting\n");
  if (f & SDL_RLEACCEL) CONS_Printf(" Colorkey RLE acceleration blit\n");
  if (f & SDL_SRCALPHA) CONS_Printf(" Use alpha blending acceleration blit\n");
}

// Besides printing, this sets videoblitok, which is why start-up runs it; later SDLSetMode calls
// may then ask for hardware surfaces.
void Command_Info_f() {
  const SDL_VideoInfo *info = SDL_GetVideoInfo();
  CONS_Printf("Video Interface Capabilities:\n");
  if (info) {
    if (info->hw_available) CONS_Printf(" Hardware surfaces\n");
    if (info->wm_available) CONS_Printf(" Window manager\n");
    if (info->blit_hw) CONS_Printf(" Accelerated blits HW-2-HW\n");
    if (info->blit_hw_CC) CONS_Printf(" Accelerated blits HW-2-HW with Colorkey\n");
    if (info->blit_hw_A) CONS_Printf(" Accelerated blits HW-2-HW with Alpha\n");
    if (info->blit_sw) {
      CONS_Printf(" Accelerated blits SW-2-HW\n");
      if (!M_CheckParm("-noblit")) videoblitok = 1;
    }
    if (info->blit_sw_CC) CONS_Printf(" Accelerated blits SW-2-HW with Colorkey\n");
    if (info->blit_sw_A) CONS_Printf(" Accelerated blits SW-2-HW with Alpha\n");
    if (info->blit_fill) CONS_Printf(" Accelerated Color filling\n");
    if (info->video_mem)
      CONS_Printf(" There is %i KB of video memory\n", static_cast<INT32>(info->video_mem));
    else
      CONS_Printf(" There no video memory for SDL\n");
  }
  SurfaceInfo(bufSurface, "Current Engine Mode");
  SurfaceInfo(vidSurface, "Current Video Mode");
}

// ---- Start-up and shut-down.

void SetEnvironment(const char *text) {
  // The environment keeps the pointer passed to I_PutEnv, so each text needs storage that lasts
  // for the whole run and is not reused. There is room for four, cut to 63 characters; further
  // calls do nothing.
  static char storage[4][64];
  static INT32 used = 0;
  if (used >= 4) return;
  std::snprintf(storage[used], sizeof storage[used], "%s", text);
  I_PutEnv(storage[used++]);
}

// Fills the renderer driver table and starts the OpenGL renderer; false when
// it is missing, of no use or cannot open a surface.
bool StartOpenGL() {
  I_BindRendererDriver();
  if (!hwdriver.GetRenderVersion || !hwdriver.Init) return false;
  // A version mismatch ends the program, unlike the other failures here, which return false and
  // let start-up fall back to software.
  if (hwdriver.GetRenderVersion() != 201)
    I_Error("The version of the renderer doesn't match the version of the executable\n"
            "Be sure you have installed QVR2 properly.\n");
  if (!hwdriver.Init(I_Error)) return false;
  // These attributes take effect when a surface is created, so they must be set before it is
  // opened.
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 1);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 1);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 1);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  const bool fullscreen = !disable_fullscreen && allow_fullscreen && cv_fullscreen.value;
  OpenOpenGLSurface(320, 200, fullscreen, false);
  // If the preferred kind of display fails, the opposite one is tried: full screen instead of a
  // window, or the reverse.
  if (!vidSurface) OpenOpenGLSurface(320, 200, !fullscreen, false);
  return vidSurface != nullptr;
}

// A match, ignoring case, makes start-up set framebuffer, which stops I_OutputMsg from writing to
// standard error over the picture.
bool IsFramebufferDriver(const char *name) {
  for (const char *fb : {"gcvideo", "fbcon", "wii", "psl1ght"})
    if (strcasecmp(name, fb) == 0) return true;
  return false;
}

}  // namespace

// Runs once: commands and environment first, then SDL's video system, the mode list, and a first
// 320x200 display. A dedicated run leaves with render_none and no commands registered. If SDL's
// video system fails, graphics_started stays false and VID_SetMode does nothing.
void I_StartupGraphics() {
  if (dedicated) {
    rendermode = render_none;
    return;
  }
  if (graphics_started) return;

  COM_AddCommand("vid_nummodes", Command_NumModes_f);
  COM_AddCommand("vid_info", Command_Info_f);
  COM_AddCommand("vid_modelist", Command_ModeList_f);
  COM_AddCommand("vid_mode", Command_Mode_f);
  CV_RegisterVar(&cv_vidwait);
  CV_RegisterVar(&cv_stretch);

  disable_mouse = M_CheckParm("-nomouse") ? 1 : 0;
  // SDL reads these variables while its video system starts, so they must be set before
  // SDL_InitSubSystem. A centring choice already in the environment is kept.
  if (disable_mouse) SetEnvironment("SDL_NOMOUSE=1");
  if (!std::getenv("SDL_VIDEO_CENTERED")) SetEnvironment("SDL_VIDEO_CENTERED=center");
  disable_fullscreen = M_CheckParm("-win") ? 1 : 0;

  if (SDL_InitSubSystem(SDL_INIT_VIDEO) < 0) {
    CONS_Printf("Couldn't initialize SDL's Video System: %s\n", SDL_GetError());
    return;
  }
  char driver[64] = "";
  SDL_VideoDriverName(driver, sizeof driver);
  CONS_Printf("Starting up with video driver : %s\n", driver);
  if (IsFramebufferDriver(driver)) framebuffer = 1;

  if (M_CheckParm("-software")) rendermode = render_soft;
  SDL_EnableKeyRepeat(250, 120);
  Command_ModeList_f();

  // The starting frame is 320x200 at one byte per pixel; AllocateSoftwareBuffers below takes its
  // sizes from these fields.
  vid.buffer = nullptr;
  vid.width = 320;
  vid.height = 200;
  vid.recalc = 1;
  vid.direct = nullptr;
  vid.bpp = 1;
  SDL_WM_SetCaption("QVR2: Starting up", ICON_CAPTION);
  SDL_WM_SetIcon(icoSurface, nullptr);

  // Tested after -software, so -opengl wins when both are given. If OpenGL cannot start, the
  // software branch below takes over.
  if (M_CheckParm("-opengl") || rendermode == render_opengl) {
    rendermode = render_opengl;
    if (!StartOpenGL()) rendermode = render_soft;
  }

  if (rendermode == render_soft) {
    SDLSetMode(320, 200, BitsPerPixel, SDL_HWPALETTE);
    if (!vidSurface) {
      CONS_Printf("Could not set vidmode: %s\n", SDL_GetError());
      vid.rowbytes = 0;
      // Marked as started even without a surface, so a later VID_SetMode can try again; meanwhile
      // I_FinishUpdate returns early because vidSurface is null.
      graphics_started = true;
      return;
    }
    if (!AllocateSoftwareBuffers()) CONS_Printf("Not enough memory for video buffer\n");
  }

  realwidth = static_cast<UINT16>(vid.width);
  realheight = static_cast<UINT16>(vid.height);
  Command_Info_f();
  if (!disable_mouse) SDL_ShowCursor(SDL_DISABLE);
  SDLdoUngrabMouse();
  SDLWMSet();
  // Set last, because VID_SetMode refuses to run until it is.
  graphics_started = true;
}

void I_ShutdownGraphics() {
  // The mode is remembered because rendermode is cleared before the software buffers are dealt
  // with.
  const INT32 oldmode = rendermode;
  // The OpenGL renderer is shut down first, while its surface and libraries still exist.
  if (oldmode == render_opengl && graphics_started) HWR_Shutdown();
  rendermode = render_none;
  if (icoSurface) SDL_FreeSurface(icoSurface);
  icoSurface = nullptr;
  // Done before the graphics_started test, so software buffers are released even if start-up did
  // not finish.
  if (oldmode == render_soft) {
    vidSurface = nullptr;
    FreeSoftwareBuffers();
  }
  if (!graphics_started) return;
  CONS_Printf("I_ShutdownGraphics: ");
  graphics_started = false;
  CONS_Printf("shut down\n");
  I_CloseRendererLibraries();
  vidSurface = nullptr;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  // Lets I_OutputMsg write to standard error again, now that the display is gone.
  framebuffer = 0;
}
