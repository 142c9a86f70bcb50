/*
 * Decodes the first frame of a GIF from memory through giflib, and writes an image as a
 * single-frame GIF. The callbacks ReadFn and WriteFn connect giflib to an in-memory cursor and a
 * growing byte vector. The guards close the giflib handle on every early return. ReadGif walks the
 * records up to the first image descriptor, taking the transparent index from graphics control
 * blocks and collecting comments. It then sizes the picture with GifCanvas, the same rule ProbeGif
 * uses, paints the background and reads the frame rows in interlace order. WriteGif quantises to a
 * palette and reserves a transparent entry. It then writes the screen, an optional comment, a
 * control block, the descriptor and the rows.
 */
#include <gif_lib.h>

#include <algorithm>
#include <cstring>

#include "imaging/Quantize.h"
#include "imaging/codecs/Codecs.h"

namespace bv::codecs {

namespace {

// Read cursor over the whole file; pos never passes size because ReadFn advances by at most what
// remains.
struct GifSource {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pos;
};

// Hands giflib up to len bytes and returns fewer, down to 0, at the end of the data, so a
// truncated file yields a short read and never a read past the buffer.
int ReadFn(GifFileType* gif, GifByteType* dst, int len) {
  auto* src = static_cast<GifSource*>(gif->UserData);
  if (len <= 0) return 0;
  const std::size_t n = std::min(std::size_t(len), src->size - src->pos);
  if (n == 0) return 0;
  std::memcpy(dst, src->data + src->pos, n);
  src->pos += n;
  return int(n);
}

// Appends to the output vector; an allocation failure becomes a write of 0 bytes so the exception
// does not unwind through the C library.
int WriteFn(GifFileType* gif, const GifByteType* src, int len) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
  if (len <= 0) return 0;
  try {
    out->insert(out->end(), src, src + len);
  } catch (...) {
    return 0;
  }
  return len;
}

// The giflib message is appended only when it has one for the code.
std::string GifError(const char* what, int code) {
  const char* s = GifErrorString(code);
  return std::string(what) + (s ? std::string(": ") + s : std::string());
}

// Closes the decoder or encoder on every path.
struct DecoderGuard {
  GifFileType* gif = nullptr;
  // The close error is ignored here; WriteGif closes explicitly when it needs the result.
  ~DecoderGuard() {
    int err = 0;
    if (gif) DGifCloseFile(gif, &err);
  }
};

struct EncoderGuard {
  GifFileType* gif = nullptr;
  ~EncoderGuard() {
    int err = 0;
    if (gif) EGifCloseFile(gif, &err);
  }
};

// Row order of an interlaced GIF: four passes starting at rows 0, 4, 2, 1.
template <typename Fn>
void ForEachRow(int height, bool interlaced, Fn fn) {
  // fn returns false to stop the walk early, which both callers use to abandon on a giflib error.
  if (!interlaced) {
    for (int y = 0; y < height; ++y)
      if (!fn(y)) return;
    return;
  }
  // For example, height 10 visits rows 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9: each row
  // exactly once.
  static constexpr int kStart[4] = {0, 4, 2, 1};
  static constexpr int kStep[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass)
    for (int y = kStart[pass]; y < height; y += kStep[pass])
      if (!fn(y)) return;
}

// An index outside the table gives black instead of reading past Colors.
Rgb MapEntry(const ColorMapObject* map, int index) {
  if (!map || index < 0 || index >= map->ColorCount) return {0, 0, 0};
  const GifColorType& c = map->Colors[index];
  return {c.Red, c.Green, c.Blue};
}

// A logical screen this many pixels larger than its frame is not a picture anyone drew: it is
// empty background, and allocating it would let a file of a few bytes take gigabytes.
constexpr std::int64_t kMaxBackgroundPixels = std::int64_t(16) << 20;

// Where the first frame lands and how large the decoded picture is: the logical screen with the
// frame at its offset (a frame reaching beyond the screen widens it), or the frame alone when
// the screen around it would be more than kMaxBackgroundPixels of background.
struct Canvas {
  std::int64_t width = 0, height = 0;
  std::int64_t frameX = 0, frameY = 0;
};

// For example, a 100x100 screen with a 20x20 frame at (90,90) gives a 110x110 canvas with the
// frame at (90,90). A 65535x65535 screen around a 10x10 frame exceeds the background limit, so it
// becomes a 10x10 canvas at (0,0). The arithmetic is 64-bit, so these products cannot overflow.
Canvas GifCanvas(std::int64_t screenW, std::int64_t screenH, std::int64_t left, std::int64_t top,
                 std::int64_t frameW, std::int64_t frameH) {
  Canvas c;
  c.width = std::max(screenW, left + frameW);
  c.height = std::max(screenH, top + frameH);
  c.frameX = left;
  c.frameY = top;
  if (c.width * c.height - frameW * frameH > kMaxBackgroundPixels) c = {frameW, frameH, 0, 0};
  return c;
}

}  // namespace

// Screen width and height are little-endian at bytes 6 to 9. When bit 7 of the flags is set, a
// global colour table of 3*(2<<(flags&7)) bytes follows the 13-byte header; for example, flags
// 0xF7 give 768 bytes, so records start at 781. Width and height are not checked against kMaxSide
// here, only by the reader.
bool ProbeGif(const ByteSource& src, ImageExtent& e) {
  std::uint8_t h[13];
  if (src.read(0, h, sizeof h) != sizeof h) return false;
  const std::int64_t screenW = h[6] | h[7] << 8, screenH = h[8] | h[9] << 8;
  std::int64_t pos = 13 + ((h[10] & 0x80) ? 3 * (2 << (h[10] & 7)) : 0);
  // Skip the extensions (each a label and sub-blocks) to the first image descriptor.
  for (int steps = 0; steps < 1000000; ++steps) {
    std::uint8_t b[10];
    if (src.read(pos, b, 1) != 1) return false;
    if (b[0] == 0x2C) {
      if (src.read(pos, b, 10) != 10) return false;
      const Canvas c = GifCanvas(screenW, screenH, b[1] | b[2] << 8, b[3] | b[4] << 8,
                                 b[5] | b[6] << 8, b[7] | b[8] << 8);
      e = {c.width, c.height};
      return true;
    }
    // Any record byte other than an image descriptor (0x2C) or an extension (0x21), including the
    // trailer, ends the probe with no size.
    if (b[0] != 0x21) return false;
    // Skips the introducer and the label, then each sub-block (a length byte and that many bytes)
    // through the zero-length terminator.
    pos += 2;
    for (;;) {
      if (src.read(pos, b, 1) != 1) return false;
      pos += 1 + b[0];
      if (b[0] == 0) break;
    }
  }
  return false;
}

bool ReadGif(const std::uint8_t* data, std::size_t size, Image& img, std::string& error) {
  img.clearPixels();
  GifSource src{data, size, 0};
  int err = 0;
  DecoderGuard dec;
  dec.gif = DGifOpen(&src, ReadFn, &err);
  if (!dec.gif) {
    error = GifError("cannot open GIF", err);
    return false;
  }
  GifFileType* gif = dec.gif;
  // The screen is checked before any decoding.
  if (gif->SWidth < 0 || gif->SHeight < 0 || gif->SWidth > ImageLimits::kMaxSide ||
      gif->SHeight > ImageLimits::kMaxSide) {
    error = "GIF screen too large";
    return false;
  }

  // A later graphics control block overwrites an earlier one; NO_TRANSPARENT_COLOR is negative,
  // which the range check below treats as opaque.
  int transparentIndex = NO_TRANSPARENT_COLOR;
  std::string comment;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) {
      error = GifError("cannot read GIF", gif->Error);
      return false;
    }
    if (type == TERMINATE_RECORD_TYPE) {
      error = "GIF has no image";
      return false;
    }
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) {
        error = GifError("cannot read GIF extension", gif->Error);
        return false;
      }
      // Only the first sub-block of a graphics control extension holds its fields. Every sub-block
      // of every comment extension is appended, block[0] being its length.
      bool first = true;
      while (block) {
        if (code == GRAPHICS_EXT_FUNC_CODE && first) {
          GraphicsControlBlock gcb;
          if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK)
            transparentIndex = gcb.TransparentColor;
        } else if (code == COMMENT_EXT_FUNC_CODE) {
          comment.append(reinterpret_cast<const char*>(block + 1), block[0]);
        }
        first = false;
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) {
          error = GifError("cannot read GIF extension", gif->Error);
          return false;
        }
      }
      continue;
    }
    // Other record types are skipped; the loop ends at the first image descriptor, so only the
    // first frame is decoded.
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif) == GIF_ERROR) {
      error = GifError("cannot read GIF image", gif->Error);
      return false;
    }
    break;
  }

  const GifImageDesc& desc = gif->Image;
  // Negative offsets are refused, so the canvas offsets used for row and column placement are
  // never negative.
  if (desc.Width <= 0 || desc.Height <= 0 || desc.Left < 0 || desc.Top < 0 ||
      desc.Width > ImageLimits::kMaxSide || desc.Height > ImageLimits::kMaxSide) {
    error = "bad GIF image size";
    return false;
  }
  const Canvas canvas =
      GifCanvas(gif->SWidth, gif->SHeight, desc.Left, desc.Top, desc.Width, desc.Height);
  const std::int64_t width = canvas.width;
  const std::int64_t height = canvas.height;
  // The canvas can exceed the screen when the frame reaches past it, so it is checked again.
  if (width > ImageLimits::kMaxSide || height > ImageLimits::kMaxSide ||
      width * height > ImageLimits::kMaxPixels) {
    error = "GIF image too large";
    return false;
  }
  // An LZW code has at least 3 bits and stands for at most 4096 pixels: refuse a frame the
  // remaining data cannot fill before taking memory for it.
  const std::uint64_t maxPixels = (std::uint64_t(size - src.pos) + 1) * 4096 * 8 / 3;
  // For example, 30 bytes left after the descriptor allow at most 31*4096*8/3 = 338602 pixels; a
  // larger frame is refused before allocation.
  if (std::uint64_t(desc.Width) * std::uint64_t(desc.Height) > maxPixels) {
    error = "GIF image data too short for the image size";
    return false;
  }
  // The frame's local colour table takes precedence over the global one.
  const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
  if (!map || map->ColorCount <= 0) {
    error = "GIF has no colour table";
    return false;
  }
  // Alpha is allocated only for an index that a GIF palette can hold (0 to 255).
  const bool transparent = transparentIndex >= 0 && transparentIndex < 256;
  if (!img.allocate(int(width), int(height), transparent)) {
    error = "GIF image too large";
    return false;
  }

  // Background: the screen's background colour, or transparent when the frame has a
  // transparent index.
  const Rgb bg = transparent
                     ? MapEntry(map, transparentIndex)
                     : MapEntry(gif->SColorMap ? gif->SColorMap : map, gif->SBackGroundColor);
  // The whole canvas is painted first, so area outside the frame and transparent pixels keep the
  // background colour. They also keep alpha 0 when the frame is transparent.
  for (int y = 0; y < img.height(); ++y) {
    std::uint8_t* p = img.row(y);
    for (int x = 0; x < img.width(); ++x, p += 3) {
      p[0] = bg.r;
      p[1] = bg.g;
      p[2] = bg.b;
    }
    if (transparent) std::memset(img.alphaRow(y), 0, std::size_t(img.width()));
  }

  std::vector<GifPixelType> line(std::size_t(desc.Width));
  bool ok = true;
  ForEachRow(desc.Height, desc.Interlace, [&](int fy) {
    if (DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR) {
      ok = false;
      return false;
    }
    // The row stays inside the canvas, because either the canvas height is at least top plus frame
    // height, or the frame sits alone at offset 0.
    const int y = int(canvas.frameY) + fy;
    std::uint8_t* p = img.row(y) + std::size_t(canvas.frameX) * 3;
    std::uint8_t* a = transparent ? img.alphaRow(y) + canvas.frameX : nullptr;
    for (int x = 0; x < desc.Width; ++x, p += 3) {
      const int idx = line[std::size_t(x)];
      // Transparent pixels are skipped and keep the background colour with alpha 0.
      if (transparent && idx == transparentIndex) continue;
      const Rgb c = MapEntry(map, idx);
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
      if (a) a[x] = 255;
    }
    return true;
  });
  if (!ok) {
    // A frame that fails part-way is dropped entirely rather than returned half drawn.
    img.clearPixels();
    error = GifError("cannot decode GIF", gif->Error);
    return false;
  }

  IOParams& p = img.params;
  p.fileType = FileType::GIF;
  // Recorded so that WriteGif can choose the same palette size.
  p.bitsPerSample = std::clamp(map->BitsPerPixel, 1, 8);
  p.samplesPerPixel = 1;
  p.gif.interlaced = desc.Interlace;
  p.gif.transparent = transparent;
  if (transparent) p.gif.transparentColor = MapEntry(map, transparentIndex);
  p.meta.comment = comment;
  return true;
}

bool WriteGif(const Image& img, std::vector<std::uint8_t>& out, std::string& error) {
  out.clear();
  if (img.isEmpty()) {
    error = "no image to write";
    return false;
  }
  // GIF stores width and height in 16 bits.
  if (img.width() > 65535 || img.height() > 65535) {
    error = "image too large for GIF";
    return false;
  }
  const IOParams& params = img.params;
  const bool blackWhite = params.samplesPerPixel == 1 && params.bitsPerSample == 1;
  // For example, 4 bits per sample on one channel gives 16 colours; any other layout gives 256.
  const int colors =
      params.samplesPerPixel == 1 && params.bitsPerSample >= 1 && params.bitsPerSample <= 8
          ? 1 << params.bitsPerSample
          : 256;
  const bool wantTransparent = params.gif.transparent;
  const Rgb tColor = params.gif.transparentColor;

  Palette pal;
  std::vector<std::uint8_t> indices;
  int tIndex = -1;
  if (blackWhite) {
    pal = BlackWhitePalette();
    MapToBlackWhite(img, indices);
  } else {
    pal = BuildPalette(img, colors);
    // A full palette without the transparent colour is rebuilt one entry short, so the appended
    // entry still fits the count. For example, 256 becomes 255, then 256 with the transparent
    // entry.
    const bool hasT = std::find(pal.colors.begin(), pal.colors.end(), tColor) != pal.colors.end();
    // Reserve one entry for the transparent colour when the palette lacks it.
    if (wantTransparent && !hasT && int(pal.colors.size()) >= colors)
      pal = BuildPalette(img, colors - 1);
    MapToPalette(img, pal, indices);
  }
  if (wantTransparent) {
    const auto it = std::find(pal.colors.begin(), pal.colors.end(), tColor);
    if (it != pal.colors.end()) {
      tIndex = int(it - pal.colors.begin());
    } else {
      // The exact colour gets its own entry; only pixels of exactly that colour use it.
      tIndex = int(pal.colors.size());
      pal.colors.push_back(tColor);
      const std::size_t w = std::size_t(img.width());
      for (int y = 0; y < img.height(); ++y) {
        const std::uint8_t* s = img.row(y);
        std::uint8_t* d = indices.data() + w * std::size_t(y);
        for (std::size_t x = 0; x < w; ++x, s += 3)
          if (s[0] == tColor.r && s[1] == tColor.g && s[2] == tColor.b) d[x] = std::uint8_t(tIndex);
      }
    }
    // Pixels with alpha below 128 take the transparent index. Alpha is read as one plane in the
    // same order as indices.
    if (img.hasAlpha()) {
      const std::uint8_t* a = img.alphaData();
      for (std::size_t i = 0; i < indices.size(); ++i)
        if (a[i] < 128) indices[i] = std::uint8_t(tIndex);
    }
  }

  // The table size is the smallest power of two, at least 2, that holds the palette. For example,
  // 5 colours give 3 bits and 8 entries, the spare ones black.
  int bits = 1;
  while ((1 << bits) < int(pal.colors.size())) ++bits;
  std::vector<GifColorType> table(std::size_t(1) << bits, GifColorType{0, 0, 0});
  for (std::size_t i = 0; i < pal.colors.size(); ++i)
    table[i] = {pal.colors[i].r, pal.colors[i].g, pal.colors[i].b};

  int err = 0;
  EncoderGuard enc;
  enc.gif = EGifOpen(&out, WriteFn, &err);
  if (!enc.gif) {
    error = GifError("cannot start GIF writer", err);
    return false;
  }
  GifFileType* gif = enc.gif;
  // Selects GIF89, the version whose comment and graphics control extensions are written below.
  EGifSetGifVersion(gif, true);
  ColorMapObject* map = GifMakeMapObject(int(table.size()), table.data());
  if (!map) {
    error = "out of memory";
    return false;
  }
  const int screenOk =
      EGifPutScreenDesc(gif, img.width(), img.height(), bits, tIndex >= 0 ? tIndex : 0, map);
  GifFreeMapObject(map);
  if (screenOk == GIF_ERROR) {
    error = GifError("cannot write GIF", gif->Error);
    return false;
  }
  if (!params.meta.comment.empty() &&
      EGifPutComment(gif, params.meta.comment.c_str()) == GIF_ERROR) {
    error = GifError("cannot write GIF comment", gif->Error);
    return false;
  }
  // The control block goes before the image descriptor so that its transparent index applies to
  // this frame.
  if (tIndex >= 0) {
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
    gcb.UserInputFlag = false;
    gcb.DelayTime = 0;
    gcb.TransparentColor = tIndex;
    GifByteType ext[4];
    const std::size_t len = EGifGCBToExtension(&gcb, ext);
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(len), ext) == GIF_ERROR) {
      error = GifError("cannot write GIF", gif->Error);
      return false;
    }
  }
  const bool interlaced = params.gif.interlaced;
  if (EGifPutImageDesc(gif, 0, 0, img.width(), img.height(), interlaced, nullptr) == GIF_ERROR) {
    error = GifError("cannot write GIF", gif->Error);
    return false;
  }
  bool ok = true;
  const int w = img.width();
  ForEachRow(img.height(), interlaced, [&](int y) {
    if (EGifPutLine(gif, indices.data() + std::size_t(y) * std::size_t(w), w) == GIF_ERROR) {
      ok = false;
      return false;
    }
    return true;
  });
  if (!ok) {
    error = GifError("cannot write GIF", gif->Error);
    return false;
  }
  // The guard is cleared before the explicit close so the handle is not closed twice; a failed
  // close leaves out empty.
  enc.gif = nullptr;
  if (EGifCloseFile(gif, &err) == GIF_ERROR) {
    error = GifError("cannot finish GIF", err);
    out.clear();
    return false;
  }
  return true;
}

}  // namespace bv::codecs
