#include "records/displaycopy.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>

namespace tal {

namespace {

/// JPEG has no transparency: what shows through is white, as in the photo boxes.
QImage flattened(const QImage &image)
{
    if (!image.hasAlphaChannel())
        return image;
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    return flat;
}

QByteArray jpeg(const QImage &image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.setOptimizedWrite(true); // Huffman tables made for the photo: some 5 % smaller, same picture
    return writer.write(image) ? bytes : QByteArray();
}

} // namespace

DisplayCopy DisplayCopy::of(const QString &file)
{
    DisplayCopy copy;
    QImageReader reader(file);
    reader.setAutoTransform(true);
    reader.setQuality(100); // scaled while decoding with the careful method, not the quick one
    const QSize stored = reader.size();
    const int longest = stored.isValid() ? std::max(stored.width(), stored.height()) : 0;
    const bool upright = reader.transformation() == QImageIOHandler::TransformationNone;
    QFile original(file);
    const bool small = original.size() <= kMaxBytes && longest > 0 && longest <= kLongestSide;
    if (longest > kLongestSide)
        reader.setScaledSize(stored.scaled(kLongestSide, kLongestSide, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    if (image.isNull())
        return copy;
    copy.size = image.size();
    // A small upright picture travels as it is: nothing is lost, whatever its format.
    if (small && upright && original.open(QIODevice::ReadOnly)) {
        copy.bytes = original.readAll();
        if (copy.bytes.size() == original.size())
            return copy;
    }
    const QImage flat = flattened(image);
    copy.quality = kQuality;
    copy.bytes = jpeg(flat, copy.quality);
    if (copy.bytes.size() > kMaxBytes) {
        copy.quality = kDetailQuality;
        copy.bytes = jpeg(flat, copy.quality);
    }
    // Fewer pixels rather than a lower quality still: blocks show more than a softer picture.
    QSize side = flat.size();
    while (copy.bytes.size() > kMaxBytes && std::max(side.width(), side.height()) * 17 / 20 >= kLongestSide / 2) {
        side = side * 17 / 20;
        const QImage smaller = flat.scaled(side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        copy.bytes = jpeg(smaller, copy.quality);
        copy.size = smaller.size();
    }
    if (copy.bytes.isEmpty())
        copy.quality = 0;
    return copy;
}

} // namespace tal
