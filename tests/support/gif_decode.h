// A small GIF reader for the movie tests: the logical screen, the global
// colours and the canvas after each image (images are drawn over the
// previous canvas, as a "do not dispose" movie shows them).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace giftest {

struct GifImage {
  int left, top, width, height;
  std::vector<uint8_t> canvas;  // the logical screen after this image
};

struct Gif {
  int width = 0, height = 0;
  std::vector<uint8_t> colours;  // 256 RGB triplets
  std::vector<GifImage> frames;
  bool loops = false;            // has the looping extension
  int maxcodesize = 0;           // the widest LZW code met
  int clearsmidstream = 0;       // clear codes after the first of an image
};

// Reads a GIF file; false with a reason in `error` when it is malformed.
bool DecodeGif(const std::string &path, Gif &out, std::string &error);

}  // namespace giftest
