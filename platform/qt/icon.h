// Icon files (.ico) read into images, without Qt's image plugins.
#pragma once

#include <QByteArray>
#include <QImage>

namespace qv {

// The image of the file closest to size x size pixels (more colours win a
// tie), with its transparency; a null image for a file that cannot be read.
QImage DecodeIcon(const QByteArray& file, int size);

}  // namespace qv
