#include <QFileInfo>
#include <cstdio>
#include <string>

#include "cli/Commands.h"
#include "engine/TextVariables.h"
#include "imaging/ImageIO.h"
#include "imaging/NativePath.h"

namespace bv::cli {

namespace {

// A resolution with at most one decimal: formats that store pixels per metre give 299.9994
// for 300 dpi, which is shown as 300.
QString DpiText(double dpi) {
  QString t = QString::number(dpi, 'f', 1);
  while (t.endsWith(QLatin1Char('0'))) t.chop(1);
  if (t.endsWith(QLatin1Char('.'))) t.chop(1);
  return t;
}

}  // namespace

// Prints one line per file: format, size, DPI, alpha and the Exif orientation. With --text, the
// stamp text of the file follows, one line each, so users check the variables before a long run.
int CmdInfo(const QStringList& args) {
  QStringList files;
  QString text;
  bool withText = false;
  for (int i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    if (a == QLatin1String("--text")) {
      if (i + 1 >= args.size()) return UsageError(QStringLiteral("--text needs a TEMPLATE"));
      text = args[++i];
      withText = true;
      continue;
    }
    if (a.startsWith(QLatin1String("--")))
      return UsageError(QStringLiteral("unknown option '%1'").arg(a));
    files << a;
  }
  if (files.isEmpty()) return UsageError(QStringLiteral("info needs at least one FILE"));
  int status = 0;
  for (const QString& f : files) {
    Image img;
    std::string err;
    LoadOptions opt;
    const bool ok = QFileInfo(f).suffix().compare(QLatin1String("psd"), Qt::CaseInsensitive) == 0
                        ? LoadPsdImage(NativePath(f), img, &err)
                        : LoadImage(NativePath(f), img, opt, &err);
    if (!ok) {
      // Name the format the content was recognised as, so a damaged file under a misleading
      // extension is told apart from a file of no known kind; keep the message on one line.
      const std::string kind = FileTypeName(DetectFileFormat(NativePath(f)));
      const bool named =
          err.find(kind) != std::string::npos || err.find("JPEG 2000") != std::string::npos;
      if (kind != "unknown" && !named) err = kind + ": " + err;
      for (char& c : err)
        if (c == '\n' || c == '\r') c = ' ';
      std::printf("%s: error: %s\n", EscapedPath(f).toLocal8Bit().constData(), err.c_str());
      status = 1;
      continue;
    }
    std::printf("%s: %s, %d x %d, %s x %s dpi, alpha %s, orientation %d\n",
                EscapedPath(f).toLocal8Bit().constData(),
                FileTypeName(img.params.fileType), img.width(), img.height(),
                qPrintable(DpiText(img.params.dpiX)), qPrintable(DpiText(img.params.dpiY)),
                img.hasAlpha() ? "yes" : "no", img.params.meta.orientation);
    if (!withText) continue;
    // The file itself stands in for the output file of the file-name variables.
    const QString path = QFileInfo(f).absoluteFilePath();
    const QString expanded = ExpandTextVariables(text, img, path, path);
    if (expanded.trimmed().isEmpty()) {
      std::printf("  text is blank: nothing is drawn\n");
      continue;
    }
    for (const QString& line : SplitTextLines(expanded))
      std::printf("  text: %s\n", line.toUtf8().constData());
  }
  return status;
}

}  // namespace bv::cli
