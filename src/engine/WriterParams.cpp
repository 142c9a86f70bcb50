/*
 * Copies the per-format save options of TIOParas into the writer's IOParams for the chosen output
 * format. ApplyIOParasToWriter maps the format index and calls only that format's helper, so the
 * options of other formats never touch the writer. Each helper overwrites just the fields its
 * options control. An out-of-range or "(No Change)" choice leaves what the writer already held,
 * such as the loaded colour space or depth.
 */
#include "engine/WriterParams.h"

#include "engine/OutputPaths.h"

namespace bv {

namespace {

void SetDepth(IOParams& w, int bits, int samples) {
  w.bitsPerSample = bits;
  w.samplesPerPixel = samples;
}

void ApplyJpeg(const TIOParas& p, IOParams& w) {
  w.jpeg.quality = p.JPEGQuality;
  // 0 and 1 pick the two integer methods; any other value gives the floating-point one.
  w.jpeg.dct = p.JPEGDCT == 0 ? JpegDct::ISlow : p.JPEGDCT == 1 ? JpegDct::IFast : JpegDct::Float;
  // A smoothing outside 0 to 100 is written as 0.
  w.jpeg.smoothing = (p.JPEGSmoothing >= 0 && p.JPEGSmoothing <= 100) ? p.JPEGSmoothing : 0;
  w.jpeg.optimizeHuffman = p.JPEGOptimalHuffman;
  w.jpeg.progressive = p.JPEGProgressive;
  switch (p.JPEGPhotometric) {
    case 1: w.jpeg.colorSpace = JpegColorSpace::RGB; break;
    case 2: w.jpeg.colorSpace = JpegColorSpace::Gray; break;
    case 3: w.jpeg.colorSpace = JpegColorSpace::YCbCr; break;
    case 4: w.jpeg.colorSpace = JpegColorSpace::CMYK; break;
    case 5: w.jpeg.colorSpace = JpegColorSpace::YCCK; break;
    default: break;  // "(No Change)": the loaded colour space stays
  }
}

void ApplyBmp(const TIOParas& p, IOParams& w) {
  w.bmp.rle = p.BMPCompression != 0;
  switch (p.BMPColor) {
    case 0: SetDepth(w, 8, 3); break;
    case 1: SetDepth(w, 5, 3); break;
    case 2: SetDepth(w, 8, 1); break;
    case 3: SetDepth(w, 4, 1); break;
    case 4: SetDepth(w, 1, 1); break;
    default: break;
  }
}

void ApplyGif(const TIOParas& p, IOParams& w) {
  // Choices 0 to 7 give 8 down to 1 bits on one sample, so 3 writes 5 bits; other values keep the
  // depth.
  if (p.GIFColor >= 0 && p.GIFColor <= 7) SetDepth(w, 8 - p.GIFColor, 1);
  w.gif.transparent = p.GIFTransparent;
  // The transparent colour is only set when transparency is on; otherwise the earlier value stays.
  if (p.GIFTransparent) w.gif.transparentColor = ColorToRgb(p.GIFTransColor);
  w.gif.interlaced = p.GIFInterlaced;
}

void ApplyPng(const TIOParas& p, IOParams& w) {
  switch (p.PNGColor) {
    case 0: SetDepth(w, 8, 3); break;
    case 1: SetDepth(w, 8, 1); break;
    case 2: SetDepth(w, 1, 1); break;
    default: break;
  }
  // The depth is set first because the filter check below depends on the sample count; with an
  // unknown PNGColor, the count the writer held before decides.
  w.png.compression = p.PNGCompression;
  // Any filter value other than 0 or 1 gives Paeth.
  w.png.filter = p.PNGFilter == 0   ? PngFilter::None
                 : p.PNGFilter == 1 ? PngFilter::Sub
                                    : PngFilter::Paeth;
  // Palette and black-and-white images are always written without a row filter.
  if (w.samplesPerPixel == 1) w.png.filter = PngFilter::None;
  w.png.interlaced = p.PNGInterlaced;
  w.png.background = ColorToRgb(p.PNGBackground);
}

void ApplyJp2(const TIOParas& p, IOParams& w) {
  // The rate option is stored in thousandths: 500 gives 0.5.
  w.jp2.rate = p.JPEG2000Rate / 1000.0;
  w.jp2.colorSpace = p.JPEG2000Photometric != 0 ? Jp2ColorSpace::Gray : Jp2ColorSpace::RGB;
}

void ApplyTiff(const TIOParas& p, IOParams& w) {
  switch (p.TIFFCompression) {
    case 0: w.tiff.compression = TiffCompression::None; break;
    case 1: w.tiff.compression = TiffCompression::LZW; break;
    case 2: w.tiff.compression = TiffCompression::JPEG; break;
    case 3: w.tiff.compression = TiffCompression::PackBits; break;
    // The fax choices write a black-and-white image with that fax coding.
    case 4: w.tiff.compression = TiffCompression::CcittFax3OneD; break;
    case 5: w.tiff.compression = TiffCompression::CcittFax3; break;
    case 6: w.tiff.compression = TiffCompression::CcittFax4; break;
    default: break;  // anything else keeps the loaded compression
  }
  // The photometric choice is made apart from the compression, and each listed choice also sets
  // the depth, such as 4 samples for Separated.
  switch (p.TIFFPhotometric) {
    case 1:
      w.tiff.photometric = TiffPhotometric::RGB;
      SetDepth(w, 8, 3);
      break;
    case 2:
      w.tiff.photometric = TiffPhotometric::Palette;
      SetDepth(w, 8, 1);
      break;
    case 3:
      w.tiff.photometric = TiffPhotometric::Separated;
      SetDepth(w, 8, 4);
      break;
    case 4:
      w.tiff.photometric = TiffPhotometric::YCbCr;
      SetDepth(w, 8, 3);
      break;
    case 5:
      w.tiff.photometric = TiffPhotometric::CIELab;
      SetDepth(w, 8, 3);
      break;
    default: break;  // "(No Change)": photometric and depth of the source stay
  }
}

}  // namespace

void ApplyIOParasToWriter(const TIOParas& paras, int outputFormat, IOParams& writer) {
  switch (OutputFormatFromIndex(outputFormat)) {
    case OutputFormat::JPEG: ApplyJpeg(paras, writer); break;
    case OutputFormat::BMP: ApplyBmp(paras, writer); break;
    case OutputFormat::GIF: ApplyGif(paras, writer); break;
    case OutputFormat::PNG: ApplyPng(paras, writer); break;
    case OutputFormat::JP2: ApplyJp2(paras, writer); break;
    case OutputFormat::TIFF: ApplyTiff(paras, writer); break;
  }
}

}  // namespace bv
