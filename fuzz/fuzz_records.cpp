// Feeds arbitrary bytes to the record readers: the binary property stream of options and
// settings files, and the text form stored inside the settings file. A crash, hang or leak is
// a finding; a failed read is the expected answer to damaged input.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

#include "options/ProgramSettings.h"
#include "options/RecordIO.h"
#include "options/ResizerSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  bv::TOptionsInfo options;
  bv::ReadRecord(bytes, options);
  bv::TProgramSettings settings;
  bv::ReadRecord(bytes, settings);
  bv::TResizerSettings page;
  bv::TextToRecord(QString::fromUtf8(bytes), page);
  bv::TIOParas io;
  bv::TextToRecord(QString::fromLatin1(bytes), io);
  return 0;
}
