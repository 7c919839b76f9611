// Build tool: writes the image of one size from the resources' icon as a PNG
// for desktop menus and panels. Usage: qv_icon_png in.ico SIZE out.png
#include <QImage>
#include <QImageReader>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s in.ico size out.png\n", argv[0]);
    return 2;
  }
  int size = std::atoi(argv[2]);
  QImageReader reader(QString::fromLocal8Bit(argv[1]));
  QImage image;
  for (int i = 0; i < reader.imageCount() && reader.jumpToImage(i); ++i) {
    QImage candidate = reader.read();
    if (candidate.width() == size && candidate.height() == size) image = candidate;
  }
  if (image.isNull()) {
    std::fprintf(stderr, "%s: no %d-pixel image (%s)\n", argv[1], size, qPrintable(reader.errorString()));
    return 1;
  }
  if (!image.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
    std::fprintf(stderr, "%s: cannot write\n", argv[3]);
    return 1;
  }
  return 0;
}
