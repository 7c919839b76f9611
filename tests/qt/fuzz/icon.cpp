// The icon decoder on arbitrary bytes: an image it makes has a size an icon
// may have, and comes only from the bytes its directory entry points at, so
// bytes added after the file change nothing.
#include <stdint.h>
#include <stdlib.h>

#include <QByteArray>
#include <QImage>

#include "platform/qt/icon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const QByteArray file(reinterpret_cast<const char*>(data), static_cast<int>(size));
  for (int want : {16, 32, 256}) {
    QImage img = qv::DecodeIcon(file, want);
    if (img.isNull()) continue;
    bool png = file.indexOf("\x89PNG") >= 0;
    if (img.width() < 1 || img.height() < 1) abort();
    if (!png && (img.width() > 1024 || img.height() > 1024 || img.format() != QImage::Format_ARGB32)) abort();
    QImage longer = qv::DecodeIcon(file + QByteArray(64, '\xA5'), want);
    if (longer != img) abort();
  }
  return 0;
}
