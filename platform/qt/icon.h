// Icon files (.ico) read into images, without Qt's image plugins.
#pragma once

#include <QByteArray>
#include <QImage>

#include <vector>

namespace qv {

// The image of the file closest to size x size pixels (more colours win a
// tie), with its transparency; a null image for a file that cannot be read.
QImage DecodeIcon(const QByteArray& file, int size);
// Every image of the file that can be read, in the file's order.
std::vector<QImage> DecodeIconImages(const QByteArray& file);

}  // namespace qv
