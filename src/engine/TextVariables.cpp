#include "engine/TextVariables.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <cmath>
#include <optional>
#include <string>

#include "imaging/Metadata.h"
#include "imaging/NativePath.h"
#include "inputlist/DateTimeValue.h"
#include "inputlist/FileDateTaken.h"
#include "inputlist/FileNames.h"

namespace bv {

namespace {

constexpr TextVariable kMenu[] = {
    {"($A)", "Image Width ($A)", ""},
    {"($B)", "Image Height ($B)", ""},
    {"($C1)", "With Extension ($C1)", "File Name ($Cx)"},
    {"($C2)", "Without Extension ($C2)", "File Name ($Cx)"},
    {"($C3)", "Path ($C3)", "File Name ($Cx)"},
    {"($D1)", "Date and Time ($D1)", "File DateTime ($Dx)"},
    {"($D2)", "Year ($D2)", "File DateTime ($Dx)"},
    {"($D3)", "Month ($D3)", "File DateTime ($Dx)"},
    {"($D4)", "Day ($D4)", "File DateTime ($Dx)"},
    {"($D5)", "Hour ($D5)", "File DateTime ($Dx)"},
    {"($D6)", "Minute ($D6)", "File DateTime ($Dx)"},
    {"($D7)", "Second ($D7)", "File DateTime ($Dx)"},
    {"($E)", "EXIF Make ($E)", ""},
    {"($F)", "EXIF Model ($F)", ""},
    {"($G)", "EXIF Software ($G)", ""},
    {"($H1)", "Date and Time ($H1)", "EXIF DateTime ($Hx)"},
    {"($H2)", "Year ($H2)", "EXIF DateTime ($Hx)"},
    {"($H3)", "Month ($H3)", "EXIF DateTime ($Hx)"},
    {"($H4)", "Day ($H4)", "EXIF DateTime ($Hx)"},
    {"($H5)", "Hour ($H5)", "EXIF DateTime ($Hx)"},
    {"($H6)", "Minute ($H6)", "EXIF DateTime ($Hx)"},
    {"($H7)", "Second ($H7)", "EXIF DateTime ($Hx)"},
    {"($I)", "JPEG Comment ($I)", ""},
    {"($J)", "EXIF Exposure Time ($J)", ""},
    {"($K)", "EXIF Exposure Program ($K)", ""},
    {"($L)", "EXIF Exposure Bias ($L)", ""},
    {"($M)", "EXIF F Number ($M)", ""},
    {"($N)", "EXIF Max Aperture ($N)", ""},
    {"($O)", "EXIF ISO Speed Ratings ($O)", ""},
    {"($P)", "EXIF Flash ($P)", ""},
    {"($Q)", "EXIF Focal Length ($Q)", ""},
    {"($R)", "EXIF 35mm Equivalent ($R)", ""},
    {"($S)", "EXIF Metering Mode ($S)", ""},
};

// What a token stands for; dates carry the part of the date (1 to 7) as well.
enum class Var {
  Width,
  Height,
  Name,
  BaseName,
  Folder,
  FileDate,
  Make,
  Model,
  Software,
  ShotDate,
  Exposure,
  Program,
  Bias,
  FNumber,
  MaxAperture,
  Iso,
  Flash,
  Focal,
  Focal35,
  Metering,
  Comment
};

struct Token {
  QLatin1String text;
  Var var;
  int part = 0;
};

// The replacement order: each token is replaced everywhere before the next one is looked for,
// so a value that contains a later token is expanded again; the comment comes last and never is.
const Token kReplaceOrder[] = {
    {QLatin1String("($A)"), Var::Width},        {QLatin1String("($B)"), Var::Height},
    {QLatin1String("($C1)"), Var::Name},        {QLatin1String("($C2)"), Var::BaseName},
    {QLatin1String("($C3)"), Var::Folder},      {QLatin1String("($D1)"), Var::FileDate, 1},
    {QLatin1String("($D2)"), Var::FileDate, 2}, {QLatin1String("($D3)"), Var::FileDate, 3},
    {QLatin1String("($D4)"), Var::FileDate, 4}, {QLatin1String("($D5)"), Var::FileDate, 5},
    {QLatin1String("($D6)"), Var::FileDate, 6}, {QLatin1String("($D7)"), Var::FileDate, 7},
    {QLatin1String("($E)"), Var::Make},         {QLatin1String("($F)"), Var::Model},
    {QLatin1String("($G)"), Var::Software},     {QLatin1String("($H1)"), Var::ShotDate, 1},
    {QLatin1String("($H2)"), Var::ShotDate, 2}, {QLatin1String("($H3)"), Var::ShotDate, 3},
    {QLatin1String("($H4)"), Var::ShotDate, 4}, {QLatin1String("($H5)"), Var::ShotDate, 5},
    {QLatin1String("($H6)"), Var::ShotDate, 6}, {QLatin1String("($H7)"), Var::ShotDate, 7},
    {QLatin1String("($J)"), Var::Exposure},     {QLatin1String("($K)"), Var::Program},
    {QLatin1String("($L)"), Var::Bias},         {QLatin1String("($M)"), Var::FNumber},
    {QLatin1String("($N)"), Var::MaxAperture},  {QLatin1String("($O)"), Var::Iso},
    {QLatin1String("($P)"), Var::Flash},        {QLatin1String("($Q)"), Var::Focal},
    {QLatin1String("($R)"), Var::Focal35},      {QLatin1String("($S)"), Var::Metering},
    {QLatin1String("($I)"), Var::Comment},
};

// Texts from files are taken as UTF-8 when they are valid UTF-8, else byte for byte.
QString TextOfBytes(const char* data, qsizetype size) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8(QByteArrayView(data, size));
  if (utf8.hasError()) text = QString::fromLatin1(data, size);
  return text;
}

// Removes blanks and control characters at both ends.
QString TrimControls(const QString& s) {
  qsizetype from = 0, to = s.size();
  while (from < to && s[from].unicode() <= 0x20) ++from;
  while (to > from && s[to - 1].unicode() <= 0x20) --to;
  return s.mid(from, to - from);
}

// A date value in one of the seven forms: 1 "yyyy-mm-dd hh:nn", 2 year, 3 month, 4 day, 5 hour,
// 6 minute, 7 second; no date (not above 0) gives the empty text.
QString FormatDate(double value, int part) {
  if (!(value > 0)) return QString();
  const QString d = FormatDateTimeDigits(value);  // yyyymmddhhnnss
  switch (part) {
    case 1:
      return QStringLiteral("%1-%2-%3 %4:%5")
          .arg(d.mid(0, 4), d.mid(4, 2), d.mid(6, 2), d.mid(8, 2), d.mid(10, 2));
    case 2: return d.mid(0, 4);
    case 3: return d.mid(4, 2);
    case 4: return d.mid(6, 2);
    case 5: return d.mid(8, 2);
    case 6: return d.mid(10, 2);
    default: return d.mid(12, 2);
  }
}

QString ExposureProgramText(int v) {
  switch (v) {
    case 1: return QStringLiteral("Manual");
    case 2: return QStringLiteral("Normal");
    case 3: return QStringLiteral("Aperture priority");
    case 4: return QStringLiteral("Shutter priority");
    case 5: return QStringLiteral("Creative");
    case 6: return QStringLiteral("Action(high speed)");
    case 7: return QStringLiteral("Portrait");
    case 8: return QStringLiteral("Landscape");
    default: return QString();
  }
}

QString FlashText(int v, bool exposureKnown) {
  switch (v) {
    case 0: return exposureKnown ? QStringLiteral("Flash did not fire") : QString();
    case 1: return QStringLiteral("Flash fired");
    case 9: return QStringLiteral("Flash fired [auto]");
    case 15: return QStringLiteral("Flash fired [compulsory flash mode]");
    case 16: return QStringLiteral("Flash did not fire [off]");
    case 24: return QStringLiteral("Flash did not fire [auto]");
    case 25: return QStringLiteral("Flash fired [auto]");
    case 31: return QStringLiteral("Flash fired [auto]");
    case 73: return QStringLiteral("Flash fired [red eye reduction]");
    case 89: return QStringLiteral("Flash fired [auto, red eye reduction]");
    default: return QString();
  }
}

QString MeteringText(int v) {
  switch (v) {
    case 1: return QStringLiteral("Average");
    case 2: return QStringLiteral("Center weighted average");
    case 3: return QStringLiteral("Spot");
    case 4: return QStringLiteral(" Multi-spot");
    case 5: return QStringLiteral("Multi-segment");
    case 6: return QStringLiteral("Partial");
    default: return QString();
  }
}

// The ISO speed, falling back to the camera-settings array of a Canon maker note.
QString IsoText(const ExifTags& tags, const QString& make) {
  const double iso = tags.numberOr("Exif.Photo.ISOSpeedRatings", 0);
  if (iso > 0) return QStringLiteral("ISO %1").arg(qint64(iso));
  if (!make.toUpper().contains(QLatin1String("CANON")) || tags.canonSettingsCount <= 32)
    return QString();
  switch (int(tags.numberOr("Exif.CanonCs.ISOSpeed", 0))) {
    case 15: return QStringLiteral("Auto");
    case 16: return QStringLiteral("ISO 50");
    case 17: return QStringLiteral("ISO 100");
    case 18: return QStringLiteral("ISO 200");
    case 19: return QStringLiteral("ISO 400");
    default: return QString();
  }
}

// The values of one file, each worked out when a token first needs it: the Exif block is parsed
// only for a text that uses it, and the source file is read again only for the picture date of a
// JPEG and the 35 mm equivalent.
class Values {
 public:
  Values(const QString& text, const Image& image, const QString& source, const QString& dest)
      : image_(image), source_(source), dest_(dest) {
    exists_ = IsExistingFile(source);
    if (!exists_) return;  // nothing is gathered: size 0, no dates, no Exif, no comment
    width_ = image.width();
    height_ = image.height();
    fileTime_ = FileModifiedTime(source);
    wantsShotDate_ = text.contains(QLatin1String("($H"), Qt::CaseInsensitive);
    wantsComment_ = text.contains(QLatin1String("($I)"), Qt::CaseInsensitive);
  }

  QString valueOf(const Token& t) {
    switch (t.var) {
      case Var::Width: return QString::number(width_);
      case Var::Height: return QString::number(height_);
      case Var::Name: return FileNameOf(dest_);
      case Var::BaseName: return BaseNameOf(dest_);
      case Var::Folder: return FolderOf(dest_);
      case Var::FileDate: return FormatDate(fileTime_, t.part);
      case Var::ShotDate: return FormatDate(shotDate(), t.part);
      case Var::Comment: return comment();
      default: break;
    }
    const ExifTags* tags = exif();
    if (!tags) return QString();
    const double exposure = tags->numberOr("Exif.Photo.ExposureTime", 0);
    double v = 0;
    switch (t.var) {
      case Var::Make: return ExifText("Exif.Image.Make");
      case Var::Model: return ExifText("Exif.Image.Model");
      case Var::Software: return ExifText("Exif.Image.Software");
      case Var::Exposure:
        if (!(exposure > 0)) return QString();
        if (exposure > 1) return ShortNumber(exposure) + QLatin1String(" sec");
        // Halves go to the even neighbour under the default rounding mode (0.4 s gives 1/2).
        return QStringLiteral("1/%1 sec")
            .arg(QString::number(std::nearbyint(1 / exposure), 'f', 0));
      case Var::Program:
        return ExposureProgramText(int(tags->numberOr("Exif.Photo.ExposureProgram", 0)));
      case Var::Bias:
        if (!(exposure > 0)) return QString();
        return ShortNumber(tags->numberOr("Exif.Photo.ExposureBiasValue", 0)) +
               QLatin1String(" EV");
      case Var::FNumber:
        v = tags->numberOr("Exif.Photo.FNumber", 0);
        return v > 0 ? QLatin1String("F ") + ShortNumber(v) : QString();
      case Var::MaxAperture:
        // A block without the tag has no maximum aperture (rather than the APEX value 0, F 1).
        if (!(exposure > 0) || !tags->number("Exif.Photo.MaxApertureValue", v) || v < 0)
          return QString();
        return QLatin1String("F ") + ShortNumber(std::pow(1.4142, v));
      case Var::Iso: return IsoText(*tags, ExifText("Exif.Image.Make"));
      case Var::Flash:
        // A block without the tag says nothing about the flash.
        if (!tags->number("Exif.Photo.Flash", v)) return QString();
        return FlashText(int(v), exposure > 0);
      case Var::Focal:
        v = tags->numberOr("Exif.Photo.FocalLength", 0);
        return v > 0 ? ShortNumber(v) + QLatin1String(" mm") : QString();
      case Var::Focal35: return focal35(*tags);
      case Var::Metering: return MeteringText(int(tags->numberOr("Exif.Photo.MeteringMode", 0)));
      default: return QString();
    }
  }

 private:
  static QString FolderOf(const QString& path) {
    if (path.isEmpty()) return QString();
    QString folder = QFileInfo(path).absolutePath();
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return QDir::toNativeSeparators(folder);
  }

  // The Exif tags the loader read with the image, or null when it read none. The TIFF reader
  // keeps no Exif block with the pixels, so a TIFF's tags are read from the file.
  const ExifTags* exif() {
    if (!exifRead_) {
      exifRead_ = true;
      if (exists_) {
        const Metadata& meta = image_.params.meta;
        if (!meta.exif.empty()) {
          hasExif_ = true;
          ReadExifTags(meta.exif, tags_);
        } else if (image_.params.fileType == FileType::TIFF) {
          hasExif_ = ReadExifTags(NativePath(source_), tags_);
        }
      }
    }
    return hasExif_ ? &tags_ : nullptr;
  }

  // A Make, Model or Software text: trailing NULs dropped, any other NUL made a space.
  QString ExifText(const char* key) {
    std::string s = tags_.text(key);
    while (!s.empty() && s.back() == '\0') s.pop_back();
    for (char& c : s)
      if (c == '\0') c = ' ';
    return TextOfBytes(s.data(), qsizetype(s.size()));
  }

  // When the picture was taken: for a JPEG the date taken of the source file, else the block's
  // DateTimeOriginal read by position; the file time when neither gives a date.
  double shotDate() {
    if (!shotDateDone_) {
      shotDateDone_ = true;
      shotDate_ = fileTime_;
      if (wantsShotDate_ && exif()) {
        if (image_.params.fileType == FileType::JPEG) {
          shotDate_ = FileDateTaken(source_);
        } else {
          const double d = ParseExifDateTime(
              QString::fromLatin1(tags_.text("Exif.Photo.DateTimeOriginal").c_str()).trimmed());
          if (d > 0) shotDate_ = d;
        }
      }
    }
    return shotDate_;
  }

  // The first comment marker of the loaded marker list, trimmed.
  QString comment() const {
    if (!wantsComment_) return QString();
    for (const JpegMarker& m : image_.params.meta.jpegMarkers) {
      if (m.marker != 0xFE) continue;
      return TrimControls(
          TextOfBytes(reinterpret_cast<const char*>(m.data.data()), qsizetype(m.data.size())));
    }
    return QString();
  }

  // The focal length in 35 mm film, read again from the source file (JPEG sources only).
  QString focal35(const ExifTags& tags) const {
    if (!(tags.numberOr("Exif.Photo.FocalLength", 0) > 0) ||
        image_.params.fileType != FileType::JPEG || !IsExistingFile(source_))
      return QString();
    static const std::vector<std::string> kKey = {"Exif.Photo.FocalLengthIn35mmFilm"};
    std::map<std::string, std::string> texts;
    if (!ReadExifTexts(NativePath(source_), kKey, texts) || texts.empty()) return QString();
    const QString text = QString::fromLatin1(texts.begin()->second.c_str()).trimmed();
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (text.isEmpty() || !ok || !std::isfinite(v)) return QString();
    return ShortNumber(v) + QLatin1String(" mm");
  }

  const Image& image_;
  const QString source_, dest_;
  bool exists_ = false;
  int width_ = 0, height_ = 0;
  double fileTime_ = 0;
  bool wantsShotDate_ = false, wantsComment_ = false;
  bool exifRead_ = false, hasExif_ = false;
  ExifTags tags_;
  bool shotDateDone_ = false;
  double shotDate_ = 0;
};

}  // namespace

std::span<const TextVariable> TextVariables() {
  return kMenu;
}

QString ShortNumber(double value) {
  double r = std::nearbyint(value * 100.0) / 100.0;
  if (r == 0 || !std::isfinite(r)) r = 0;  // no "-0"
  return QString::number(r, 'g', 10);
}

QString ExpandTextVariables(const QString& text, const Image& image, const QString& sourcePath,
                            const QString& destinationPath) {
  QString result = text;
  try {
    Values values(text, image, sourcePath, destinationPath);
    for (const Token& token : kReplaceOrder) {
      if (!result.contains(token.text, Qt::CaseInsensitive)) continue;
      const QString value = values.valueOf(token);
      try {
        result.replace(token.text, value, Qt::CaseInsensitive);
      } catch (...) {
        return result;  // the replacements done so far stand
      }
    }
  } catch (...) {
    return QString();  // a failure while gathering: no text for this file
  }
  return result;
}

QStringList SplitTextLines(const QString& text) {
  QString t = text;
  t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return t.split(QLatin1Char('\n'));
}

}  // namespace bv
