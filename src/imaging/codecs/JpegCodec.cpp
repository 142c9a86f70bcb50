#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
#include <jerror.h>

#include "imaging/ExifBlock.h"
#include "imaging/codecs/Codecs.h"
#include "imaging/codecs/JpegCoefficientStore.h"
#include "imaging/codecs/JpegMarkers.h"

namespace bv::codecs {

namespace {

// A progressive file can carry thousands of tiny scans and keep the decoder busy for minutes;
// real encoders never write more than a few dozen.
constexpr int kMaxScans = 1000;

struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX] = {};
  bool scanLimit = false;
  // Set when the data ran out before the last row of blocks of the scan being read (a cut-off
  // file); running out only at the very end (a missing end marker) is tolerated.
  bool cutShort = false;
};

[[noreturn]] void OnError(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  if (err->scanLimit)
    std::snprintf(err->message, sizeof err->message, "too many progressive scans");
  else
    (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

// Warnings (corrupt data and the like) are not printed; the decoder carries on.
void OnOutputMessage(j_common_ptr) {}

// Notes where the data ended. Sequential files lose every row after that point; progressive
// files only when it happens in their first scan (later scans merely refine the picture).
void OnEmitMessage(j_common_ptr cinfo, int level) {
  if (level < 0) ++cinfo->err->num_warnings;
  if (level >= 0 || !cinfo->is_decompressor || cinfo->err->msg_code != JWRN_JPEG_EOF) return;
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if ((!d->progressive_mode || d->input_scan_number <= 1) &&
      d->input_iMCU_row + 1 < d->total_iMCU_rows)
    reinterpret_cast<ErrorManager*>(cinfo->err)->cutShort = true;
}

struct ProgressMonitor {
  jpeg_progress_mgr pub;
};

void OnProgress(j_common_ptr cinfo) {
  if (!cinfo->is_decompressor) return;
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->input_scan_number > kMaxScans) {
    reinterpret_cast<ErrorManager*>(cinfo->err)->scanLimit = true;
    (*cinfo->err->error_exit)(cinfo);
  }
}

void InstallErrorManager(jpeg_common_struct* cinfo, ErrorManager& err) {
  cinfo->err = jpeg_std_error(&err.pub);
  err.pub.error_exit = OnError;
  err.pub.output_message = OnOutputMessage;
  err.pub.emit_message = OnEmitMessage;
}

JpegColorSpace FromLibColorSpace(J_COLOR_SPACE cs) {
  switch (cs) {
    case JCS_GRAYSCALE: return JpegColorSpace::Gray;
    case JCS_RGB: return JpegColorSpace::RGB;
    case JCS_CMYK: return JpegColorSpace::CMYK;
    case JCS_YCCK: return JpegColorSpace::YCCK;
    default: return JpegColorSpace::YCbCr;
  }
}

// State of one decode. Everything with a destructor lives here, outside the frame that calls
// setjmp, so a longjmp out of the library skips no C++ destructor.
struct DecodeContext {
  jpeg_decompress_struct cinfo{};
  ErrorManager err;
  ProgressMonitor progress{};
  JpegCoefficientStore coefficients;
  bool created = false;
  std::vector<std::uint8_t> row;
  std::string error;
  bool unstreamable = false;  // set when a sink was given for a file that cannot stream
  ~DecodeContext() {
    if (created) jpeg_destroy_decompress(&cinfo);
  }
};

void CollectMarkers(jpeg_decompress_struct& cinfo, Metadata& meta) {
  bool haveExif = false;
  for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next) {
    const std::uint8_t* d = m->data;
    const std::size_t n = m->data_length;
    if (m->marker == JPEG_APP0 && n >= 5 && std::memcmp(d, "JFIF\0", 5) == 0) continue;
    if (m->marker == JPEG_APP0 + 14 && n >= 5 && std::memcmp(d, "Adobe", 5) == 0) continue;
    if (m->marker == JPEG_APP0 + 1 && n >= 6 && std::memcmp(d, "Exif\0\0", 6) == 0) {
      if (!haveExif) meta.exif.assign(d + 6, d + n);
      haveExif = true;
      continue;
    }
    if (m->marker == JPEG_APP0 + 13 && meta.iptc.empty()) ExtractPhotoshopIptc(d, n, meta.iptc);
    if (m->marker == JPEG_COM && meta.comment.empty())
      meta.comment.assign(reinterpret_cast<const char*>(d), n);
    meta.jpegMarkers.push_back(JpegMarker{std::uint8_t(m->marker), {d, d + n}});
  }
}

void ConvertRow(const DecodeContext& ctx, bool adobe, std::uint8_t* dst, int width) {
  const std::uint8_t* s = ctx.row.data();
  switch (ctx.cinfo.out_color_space) {
    case JCS_GRAYSCALE:
      for (int x = 0; x < width; ++x, dst += 3) dst[0] = dst[1] = dst[2] = s[x];
      break;
    case JCS_CMYK:
      // Files with the Adobe marker store inverted CMYK; plain ones store ink amounts.
      for (int x = 0; x < width; ++x, s += 4, dst += 3) {
        const int k = adobe ? s[3] : 255 - s[3];
        for (int c = 0; c < 3; ++c) {
          const int v = adobe ? s[c] : 255 - s[c];
          dst[c] = std::uint8_t((v * k + 127) / 255);
        }
      }
      break;
    default:
      std::memcpy(dst, s, std::size_t(width) * 3);
      break;
  }
}

bool Decode(DecodeContext& ctx, const std::uint8_t* data, std::size_t size, Image& img,
            const LoadOptions& opt, RowSink* sink = nullptr) {
  jpeg_decompress_struct& cinfo = ctx.cinfo;
  if (setjmp(ctx.err.jump)) {
    ctx.error = ctx.err.message;
    return false;
  }
  InstallErrorManager(reinterpret_cast<jpeg_common_struct*>(&cinfo), ctx.err);
  jpeg_create_decompress(&cinfo);
  ctx.created = true;
  ctx.progress.pub.progress_monitor = OnProgress;
  cinfo.progress = &ctx.progress.pub;
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_save_markers(&cinfo, JPEG_COM, 0xFFFF);
  for (int i = 0; i < 16; ++i) jpeg_save_markers(&cinfo, JPEG_APP0 + i, 0xFFFF);
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
    ctx.error = "no JPEG image";
    return false;
  }
  const std::int64_t w = cinfo.image_width, h = cinfo.image_height;
  if (w <= 0 || h <= 0 || w > ImageLimits::kMaxSide || h > ImageLimits::kMaxSide ||
      w * h > ImageLimits::kMaxPixels) {
    ctx.error = "image dimensions out of range";
    return false;
  }

  // Huffman-coded data needs at least two bits for every 8 x 8 block of the full-resolution
  // component (a progressive file at least one, in its first DC scan): refuse a header the
  // data cannot fill before anything is allocated for it.
  const std::uint64_t bitsPerBlock = cinfo.progressive_mode ? 1 : 2;
  if (!cinfo.arith_code &&
      std::uint64_t(w / 8) * std::uint64_t(h / 8) * bitsPerBlock > std::uint64_t(size) * 8) {
    ctx.error = "image data too short for the image size";
    return false;
  }

  IOParams& p = img.params;
  p.fileType = FileType::JPEG;
  p.bitsPerSample = 8;
  p.samplesPerPixel = cinfo.num_components == 1 ? 1 : 3;
  p.jpeg.colorSpace = FromLibColorSpace(cinfo.jpeg_color_space);
  CollectMarkers(cinfo, p.meta);
  const int orientation = ExifOrientationOf(p.meta.exif);
  p.meta.orientation = orientation >= 1 && orientation <= 8 ? orientation : 1;
  double dx = 0, dy = 0;
  if (cinfo.saw_JFIF_marker && (cinfo.density_unit == 1 || cinfo.density_unit == 2) &&
      cinfo.X_density > 0 && cinfo.Y_density > 0) {
    const double f = cinfo.density_unit == 2 ? 2.54 : 1.0;
    p.dpiX = cinfo.X_density * f;
    p.dpiY = cinfo.Y_density * f;
  } else if (ExifResolutionOf(p.meta.exif.data(), p.meta.exif.size(), dx, dy)) {
    p.dpiX = dx;
    p.dpiY = dy;
  }

  switch (cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE: cinfo.out_color_space = JCS_GRAYSCALE; break;
    case JCS_CMYK:
    case JCS_YCCK: cinfo.out_color_space = JCS_CMYK; break;
    default: cinfo.out_color_space = JCS_RGB; break;
  }
  p.fileWidth = int(w);
  p.fileHeight = int(h);
  if (sink != nullptr &&
      (cinfo.out_color_space != JCS_RGB || (opt.autoOrient && p.meta.orientation != 1))) {
    ctx.unstreamable = true;
    ctx.error = "not a picture that streams";
    return false;
  }
  if (opt.minWidth > 0 && opt.minHeight > 0) {
    // The minimum is meant for the picture as it will be shown: upright, when it will be turned.
    const bool turned = opt.autoOrient && p.meta.orientation >= 5;
    const std::int64_t minW = turned ? opt.minHeight : opt.minWidth;
    const std::int64_t minH = turned ? opt.minWidth : opt.minHeight;
    // The decoder's reduced size is the full size divided and rounded up.
    for (int denom : {8, 4, 2}) {
      if ((w + denom - 1) / denom >= minW && (h + denom - 1) / denom >= minH) {
        cinfo.scale_num = 1;
        cinfo.scale_denom = unsigned(denom);
        // A reduced decode is shrunk further afterwards, which hides the difference between
        // smooth and plain chroma upsampling; the plain one saves a sixth of the decode.
        cinfo.do_fancy_upsampling = FALSE;
        break;
      }
    }
  }

  // A file in several scans is read whole before any row comes out; its coefficients are kept
  // compactly meanwhile.
  if (cinfo.progressive_mode) ctx.coefficients.Install(&cinfo);
  jpeg_start_decompress(&cinfo);
  // A progressive file is read whole here: stop before the output pass when it was cut off.
  if (ctx.err.cutShort) {
    ctx.error = "JPEG data ends before the image is complete";
    return false;
  }
  const int ow = int(cinfo.output_width), oh = int(cinfo.output_height);
  if (sink != nullptr) {
    if (!sink->Start(ow, oh)) {
      ctx.error = "out of memory";
      return false;
    }
  } else if (!img.allocate(ow, oh)) {
    ctx.error = "out of memory";
    return false;
  }
  const bool adobe = cinfo.saw_Adobe_marker;
  if (sink != nullptr) {
    // The rows go where the sink says, a batch at a time.
    constexpr int kBatch = 16;
    std::uint8_t* rows[kBatch];
    while (cinfo.output_scanline < cinfo.output_height) {
      const int n = std::min(kBatch, oh - int(cinfo.output_scanline));
      sink->NextRows(n, rows);
      const JDIMENSION got = jpeg_read_scanlines(&cinfo, rows, JDIMENSION(n));
      sink->RowsFilled(int(got));
      if (got == 0) break;
    }
  } else if (cinfo.out_color_space == JCS_RGB) {
    // RGB comes out as the image stores it: straight into its rows, several at a time.
    constexpr int kBatch = 16;
    JSAMPROW rows[kBatch];
    while (cinfo.output_scanline < cinfo.output_height) {
      const int y = int(cinfo.output_scanline);
      const int n = std::min(kBatch, oh - y);
      for (int i = 0; i < n; ++i) rows[i] = img.row(y + i);
      if (jpeg_read_scanlines(&cinfo, rows, JDIMENSION(n)) == 0) break;
    }
  } else {
    ctx.row.resize(std::size_t(ow) * std::size_t(cinfo.output_components));
    while (cinfo.output_scanline < cinfo.output_height) {
      const int y = int(cinfo.output_scanline);
      JSAMPROW rows[1] = {ctx.row.data()};
      if (jpeg_read_scanlines(&cinfo, rows, 1) != 1) break;
      ConvertRow(ctx, adobe, img.row(y), ow);
    }
  }
  if (ctx.err.cutShort) {
    ctx.error = "JPEG data ends before the image is complete";
    return false;
  }
  jpeg_finish_decompress(&cinfo);
  return true;
}

}  // namespace

// Encoder state; the output buffer belongs to the library's memory destination.
struct JpegEncodeState {
  jpeg_compress_struct cinfo{};
  ErrorManager err;
  bool created = false;
  unsigned char* buffer = nullptr;
  unsigned long bufferSize = 0;
  J_COLOR_SPACE in = JCS_RGB;  // the rows as the library takes them
  std::vector<std::uint8_t> row;
  std::vector<std::uint8_t> marker;
  std::string error;
  // A buffer given to the library up front; it stays ours when the library grows past it.
  unsigned char* initialBuffer = nullptr;
  ~JpegEncodeState() {
    if (created) jpeg_destroy_compress(&cinfo);
    if (initialBuffer != buffer) std::free(initialBuffer);
    std::free(buffer);
  }
};

namespace {

std::uint8_t Luma(const std::uint8_t* p) {
  return std::uint8_t((299 * p[0] + 587 * p[1] + 114 * p[2] + 500) / 1000);
}

// One RGB row as the library takes it for the colour space `in`.
void FillRow(const std::uint8_t* s, int w, J_COLOR_SPACE in, std::uint8_t* dst) {
  if (in == JCS_GRAYSCALE) {
    for (int x = 0; x < w; ++x, s += 3) dst[x] = Luma(s);
  } else if (in == JCS_CMYK) {
    // Written with the Adobe marker, so stored inverted: 255 - ink.
    for (int x = 0; x < w; ++x, s += 3, dst += 4) {
      const int k = 255 - std::max({s[0], s[1], s[2]});
      if (k == 255) {
        dst[0] = dst[1] = dst[2] = 255;
        dst[3] = 0;
        continue;
      }
      for (int c = 0; c < 3; ++c) {
        const int ink = ((255 - s[c] - k) * 255 + (255 - k) / 2) / (255 - k);
        dst[c] = std::uint8_t(255 - ink);
      }
      dst[3] = std::uint8_t(255 - k);
    }
  } else {
    std::memcpy(dst, s, std::size_t(w) * 3);
  }
}

bool WriteMarkerChecked(jpeg_compress_struct& cinfo, int code, const std::uint8_t* d, std::size_t n) {
  if (n > 65533) return false;  // does not fit one marker segment
  jpeg_write_marker(&cinfo, code, d, unsigned(n));
  return true;
}

// Sets the library up for a width x height picture and writes the headers and metadata.
bool StartEncode(JpegEncodeState& ctx, int width, int height, const IOParams& p,
                 const Metadata& meta) {
  jpeg_compress_struct& cinfo = ctx.cinfo;
  if (setjmp(ctx.err.jump)) {
    ctx.error = ctx.err.message;
    return false;
  }
  InstallErrorManager(reinterpret_cast<jpeg_common_struct*>(&cinfo), ctx.err);
  jpeg_create_compress(&cinfo);
  ctx.created = true;
  jpeg_mem_dest(&cinfo, &ctx.buffer, &ctx.bufferSize);

  const JpegParams& jp = p.jpeg;
  J_COLOR_SPACE in = JCS_RGB, stored = JCS_YCbCr;
  switch (jp.colorSpace) {
    case JpegColorSpace::RGB: stored = JCS_RGB; break;
    case JpegColorSpace::Gray: in = stored = JCS_GRAYSCALE; break;
    case JpegColorSpace::CMYK: in = stored = JCS_CMYK; break;
    case JpegColorSpace::YCCK: in = JCS_CMYK; stored = JCS_YCCK; break;
    case JpegColorSpace::YCbCr: break;
  }
  cinfo.image_width = JDIMENSION(width);
  cinfo.image_height = JDIMENSION(height);
  cinfo.in_color_space = in;
  cinfo.input_components = in == JCS_GRAYSCALE ? 1 : in == JCS_CMYK ? 4 : 3;
  jpeg_set_defaults(&cinfo);
  jpeg_set_colorspace(&cinfo, stored);
  jpeg_set_quality(&cinfo, std::clamp(jp.quality, 1, 100), TRUE);
  cinfo.dct_method = jp.dct == JpegDct::IFast ? JDCT_IFAST
                     : jp.dct == JpegDct::Float ? JDCT_FLOAT
                                                : JDCT_ISLOW;
  cinfo.smoothing_factor = jp.smoothing >= 0 && jp.smoothing <= 100 ? jp.smoothing : 0;
  cinfo.optimize_coding = jp.optimizeHuffman ? TRUE : FALSE;
  if (jp.progressive) jpeg_simple_progression(&cinfo);
  cinfo.density_unit = 1;
  cinfo.X_density = UINT16(std::clamp(std::lround(p.dpiX), 1L, 65535L));
  cinfo.Y_density = UINT16(std::clamp(std::lround(p.dpiY), 1L, 65535L));

  jpeg_start_compress(&cinfo, TRUE);
  if (!meta.exif.empty()) {
    ctx.marker.assign({'E', 'x', 'i', 'f', 0, 0});
    ctx.marker.insert(ctx.marker.end(), meta.exif.begin(), meta.exif.end());
    WriteMarkerChecked(cinfo, JPEG_APP0 + 1, ctx.marker.data(), ctx.marker.size());
  }
  bool iptcWritten = false, commentWritten = false;
  for (const JpegMarker& m : meta.jpegMarkers) {
    const std::uint8_t* d = m.data.data();
    const std::size_t n = m.data.size();
    // Markers that describe the encoding itself are written by the encoder.
    if (m.marker == JPEG_APP0 && n >= 5 && std::memcmp(d, "JFIF\0", 5) == 0) continue;
    if (m.marker == JPEG_APP0 + 14 && n >= 5 && std::memcmp(d, "Adobe", 5) == 0) continue;
    if (m.marker == JPEG_APP0 + 1 && n >= 6 && std::memcmp(d, "Exif\0\0", 6) == 0) continue;
    if (m.marker == JPEG_APP0 + 13 && IsPhotoshopSegment(d, n)) {
      // The IPTC record of the parameters replaces the one inside the Photoshop resources.
      ctx.marker = ReplacePhotoshopIptc(d, n, iptcWritten ? std::vector<std::uint8_t>{} : meta.iptc);
      if (!meta.iptc.empty()) iptcWritten = true;
      if (ctx.marker.size() > 14) WriteMarkerChecked(cinfo, m.marker, ctx.marker.data(), ctx.marker.size());
      continue;
    }
    if (m.marker == JPEG_COM && std::string(d, d + n) == meta.comment) commentWritten = true;
    WriteMarkerChecked(cinfo, m.marker, d, n);
  }
  if (!meta.iptc.empty() && !iptcWritten) {
    ctx.marker = ReplacePhotoshopIptc(nullptr, 0, meta.iptc);
    WriteMarkerChecked(cinfo, JPEG_APP0 + 13, ctx.marker.data(), ctx.marker.size());
  }
  if (!meta.comment.empty() && !commentWritten)
    WriteMarkerChecked(cinfo, JPEG_COM, reinterpret_cast<const std::uint8_t*>(meta.comment.data()),
                       meta.comment.size());

  ctx.in = in;
  if (in != JCS_RGB) ctx.row.resize(std::size_t(width) * std::size_t(cinfo.input_components));
  return true;
}

// Encodes `count` more RGB rows (the library only reads them).
bool EncodeRows(JpegEncodeState& ctx, const std::uint8_t* const* rows, int count) {
  jpeg_compress_struct& cinfo = ctx.cinfo;
  if (setjmp(ctx.err.jump)) {
    ctx.error = ctx.err.message;
    return false;
  }
  if (count > int(cinfo.image_height - cinfo.next_scanline)) {
    ctx.error = "more rows than the picture has";
    return false;
  }
  if (ctx.in == JCS_RGB) {
    jpeg_write_scanlines(&cinfo, const_cast<JSAMPARRAY>(rows), JDIMENSION(count));
  } else {
    for (int i = 0; i < count; ++i) {
      FillRow(rows[i], int(cinfo.image_width), ctx.in, ctx.row.data());
      JSAMPROW row[1] = {ctx.row.data()};
      jpeg_write_scanlines(&cinfo, row, 1);
    }
  }
  return true;
}

bool FinishEncode(JpegEncodeState& ctx) {
  if (setjmp(ctx.err.jump)) {
    ctx.error = ctx.err.message;
    return false;
  }
  if (ctx.cinfo.next_scanline < ctx.cinfo.image_height) {
    ctx.error = "fewer rows than the picture has";
    return false;
  }
  jpeg_finish_compress(&ctx.cinfo);
  return true;
}

// Room for about three bits a pixel up front, so that the library seldom grows its buffer by
// copying it (pages that are never written take no memory).
void GiveInitialBuffer(JpegEncodeState& ctx, int width, int height) {
  ctx.bufferSize = std::max<unsigned long>(
      65536, (unsigned long)(std::uint64_t(width) * std::uint64_t(height) * 3 / 8));
  ctx.buffer = ctx.initialBuffer = static_cast<unsigned char*>(std::malloc(ctx.bufferSize));
  if (ctx.buffer == nullptr) ctx.bufferSize = 0;  // the library then allocates its own
}

}  // namespace

bool ReadJpeg(const std::uint8_t* data, std::size_t size, Image& img, const LoadOptions& opt,
              std::string& error) {
  img.clearPixels();
  if (!data || size < 4) {
    error = "not a JPEG file";
    return false;
  }
  DecodeContext ctx;
  if (!Decode(ctx, data, size, img, opt)) {
    img.clearPixels();
    error = ctx.error.empty() ? "cannot decode JPEG" : ctx.error;
    return false;
  }
  return true;
}

bool ReadJpegRows(const std::uint8_t* data, std::size_t size, Image& img, const LoadOptions& opt,
                  RowSink& sink, bool& streams, std::string& error) {
  img.clearPixels();
  streams = true;
  if (!data || size < 4) {
    error = "not a JPEG file";
    return false;
  }
  DecodeContext ctx;
  if (!Decode(ctx, data, size, img, opt, &sink)) {
    streams = !ctx.unstreamable;
    error = ctx.error.empty() ? "cannot decode JPEG" : ctx.error;
    return false;
  }
  return true;
}

bool WriteJpeg(const Image& img, std::vector<std::uint8_t>& out, std::string& error) {
  return WriteJpeg(img, img.params.meta, out, error);
}

bool WriteJpeg(const Image& img, const Metadata& meta, std::vector<std::uint8_t>& out,
               std::string& error) {
  out.clear();
  if (img.isEmpty()) {
    error = "no image to write";
    return false;
  }
  JpegEncodeState ctx;
  GiveInitialBuffer(ctx, img.width(), img.height());
  bool ok = StartEncode(ctx, img.width(), img.height(), img.params, meta);
  constexpr int kBatch = 16;
  const std::uint8_t* rows[kBatch];
  for (int y = 0; ok && y < img.height(); y += kBatch) {
    const int n = std::min(kBatch, img.height() - y);
    for (int i = 0; i < n; ++i) rows[i] = img.row(y + i);
    ok = EncodeRows(ctx, rows, n);
  }
  if (!ok || !FinishEncode(ctx)) {
    error = ctx.error.empty() ? "cannot encode JPEG" : ctx.error;
    return false;
  }
  out.assign(ctx.buffer, ctx.buffer + ctx.bufferSize);
  return true;
}

}  // namespace bv::codecs

namespace bv {

JpegRowWriter::JpegRowWriter() = default;
JpegRowWriter::~JpegRowWriter() = default;

bool JpegRowWriter::Begin(int width, int height, const IOParams& params, const Metadata& meta,
                          std::string& error) {
  state_ = std::make_unique<codecs::JpegEncodeState>();
  if (width <= 0 || height <= 0) {
    error = "no image to write";
    return false;
  }
  codecs::GiveInitialBuffer(*state_, width, height);
  if (!codecs::StartEncode(*state_, width, height, params, meta)) {
    error = state_->error.empty() ? "cannot encode JPEG" : state_->error;
    return false;
  }
  return true;
}

bool JpegRowWriter::WriteRows(const std::uint8_t* const* rows, int count, std::string& error) {
  if (!state_ || !codecs::EncodeRows(*state_, rows, count)) {
    error = state_ && !state_->error.empty() ? state_->error : "cannot encode JPEG";
    return false;
  }
  return true;
}

bool JpegRowWriter::Finish(std::vector<std::uint8_t>& out, std::string& error) {
  out.clear();
  if (!state_ || !codecs::FinishEncode(*state_)) {
    error = state_ && !state_->error.empty() ? state_->error : "cannot encode JPEG";
    return false;
  }
  out.assign(state_->buffer, state_->buffer + state_->bufferSize);
  state_.reset();
  return true;
}

}  // namespace bv
