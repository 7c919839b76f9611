/*
 * Turns the bytes of an icon file into QImages. Both entry points first check the six-byte header
 * and that the whole directory of 16-byte entries lies within the file; DecodeEntry relies on that
 * when it is given an entry's index. It bounds the entry's own data, then passes it to Qt's PNG
 * reader or to DecodeDib. Failure travels as a null QImage, which DecodeIconImages leaves out of
 * its list and DecodeIcon returns.
 */
#include "platform/qt/icon.h"

#include <cstdint>
#include <cstdlib>

namespace qv {
namespace {

uint32_t U16(const uchar* p) { return p[0] | (p[1] << 8); }
uint32_t U32(const uchar* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }

// One device-independent bitmap of an icon: header, palette, colour rows, mask rows.
QImage DecodeDib(const uchar* p, uint32_t len) {
  if (len < 40 || U32(p) < 40) return QImage();
  uint32_t headerSize = U32(p);
  int32_t w = static_cast<int32_t>(U32(p + 4));
  int32_t h2 = static_cast<int32_t>(U32(p + 8));
  uint32_t bpp = U16(p + 14);
  uint32_t compression = U32(p + 16);
  uint32_t used = U32(p + 32);
  // The stored height counts the colour rows and the mask rows together, so a 32 x 32 image says
  // 64 here.
  if (w <= 0 || w > 1024 || h2 <= 0 || h2 > 2048 || compression != 0) return QImage();
  int h = h2 / 2;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return QImage();
  uint32_t colours = bpp <= 8 ? (used ? used : (1u << bpp)) : 0;
  // Rows are padded to four bytes: 17 pixels of 24 bits are 408 bits, hence 52 bytes, and their
  // mask row takes 4.
  uint64_t xorStride = ((uint64_t(w) * bpp + 31) / 32) * 4;
  uint64_t andStride = ((uint64_t(w) + 31) / 32) * 4;
  // Summed in 64 bits, so that a huge header size or colour count cannot wrap round and pass;
  // every pointer below rests on this test.
  uint64_t need = headerSize + uint64_t(colours) * 4 + xorStride * h + andStride * h;
  if (need > len) return QImage();
  const uchar* palette = p + headerSize;
  const uchar* bits = palette + colours * 4;
  const uchar* mask = bits + xorStride * h;
  QImage img(w, h, QImage::Format_ARGB32);
  bool anyAlpha = false;
  // If every alpha byte is zero, the alpha is taken as unused and the mask decides instead;
  // otherwise the image would vanish entirely.
  for (int y = 0; y < h && bpp == 32; ++y)
    for (int x = 0; x < w && !anyAlpha; ++x) anyAlpha = bits[(h - 1 - y) * xorStride + x * 4 + 3] != 0;
  for (int y = 0; y < h; ++y) {
    const uchar* row = bits + (h - 1 - y) * xorStride;  // rows are stored bottom-up
    const uchar* mrow = mask + (h - 1 - y) * andStride;
    QRgb* out = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < w; ++x) {
      uint32_t b = 0, g = 0, r = 0, a = 255;
      if (bpp == 32) {
        b = row[x * 4], g = row[x * 4 + 1], r = row[x * 4 + 2];
        if (anyAlpha) a = row[x * 4 + 3];
      } else if (bpp == 24) {
        b = row[x * 3], g = row[x * 3 + 1], r = row[x * 3 + 2];
      } else {
        uint32_t index = 0;
        if (bpp == 8) index = row[x];
        // The left pixel of a pair is in the high half: byte 0x2F gives 2, then 15.
        if (bpp == 4) index = (row[x / 2] >> ((x % 2) ? 0 : 4)) & 0xF;
        if (bpp == 1) index = (row[x / 8] >> (7 - x % 8)) & 1;
        // An index past a shortened palette stays black.
        if (index < colours) b = palette[index * 4], g = palette[index * 4 + 1], r = palette[index * 4 + 2];
      }
      bool transparent = (mrow[x / 8] >> (7 - x % 8)) & 1;
      if (!anyAlpha && transparent) a = 0;
      out[x] = qRgba(r, g, b, a);
    }
  }
  return img;
}

}  // namespace

namespace {

QImage DecodeEntry(const uchar* p, uint32_t len, uint32_t index) {
  const uchar* e = p + 6 + index * 16;
  uint32_t bytes = U32(e + 8), offset = U32(e + 12);
  // Written as a subtraction because offset + bytes could overflow 32 bits.
  if (offset > len || bytes > len - offset) return QImage();
  const uchar* data = p + offset;
  if (bytes >= 8 && data[0] == 0x89 && data[1] == 'P' && data[2] == 'N' && data[3] == 'G')
    return QImage::fromData(data, static_cast<int>(bytes), "PNG");
  return DecodeDib(data, bytes);
}

}  // namespace

std::vector<QImage> DecodeIconImages(const QByteArray& file) {
  std::vector<QImage> images;
  const uchar* p = reinterpret_cast<const uchar*>(file.constData());
  uint32_t len = static_cast<uint32_t>(file.size());
  if (len < 6 || U16(p) != 0 || U16(p + 2) != 1) return images;
  uint32_t count = U16(p + 4);
  if (len < 6 + count * 16) return images;
  for (uint32_t i = 0; i < count; ++i) {
    QImage image = DecodeEntry(p, len, i);
    if (!image.isNull()) images.push_back(image);
  }
  return images;
}

QImage DecodeIcon(const QByteArray& file, int size) {
  const uchar* p = reinterpret_cast<const uchar*>(file.constData());
  uint32_t len = static_cast<uint32_t>(file.size());
  if (len < 6 || U16(p) != 0 || U16(p + 2) != 1) return QImage();
  uint32_t count = U16(p + 4);
  if (len < 6 + count * 16) return QImage();
  int best = -1, bestScore = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uchar* e = p + 6 + i * 16;
    int w = e[0] ? e[0] : 256;
    int bpp = static_cast<int>(U16(e + 6));
    // A pixel of width outweighs any usual depth: for size 32, a 32-wide entry of 8 bits scores
    // 100008 and a 48-wide one of 32 bits 98432.
    int score = 100000 - std::abs(w - size) * 100 + bpp;
    if (best < 0 || score > bestScore) best = static_cast<int>(i), bestScore = score;
  }
  if (best < 0) return QImage();
  return DecodeEntry(p, len, static_cast<uint32_t>(best));
}

}  // namespace qv
