#pragma once
// The copy of a photo that the catalogue keeps (data/photos/cataloguephotos.h): sharp on a full-HD
// screen, and small enough that a catalogue with thousands of photos stays a size its server, its
// network and its backups carry well.

#include <QByteArray>
#include <QSize>
#include <QString>

namespace tal {

struct DisplayCopy {
    /// A full-HD screen shows the copy whole, pixel for pixel.
    static constexpr int kLongestSide = 1920;
    /// A photo scaled to kLongestSide at kQuality comes to about 100 to 200 KB.
    static constexpr qsizetype kMaxBytes = 250 * 1024;
    /// JPEG quality tried first: no blocks or ringing to be seen at full size.
    static constexpr int kQuality = 82;
    /// The quality for a picture full of fine detail (a textile, a painting's canvas, noise) that is
    /// larger than kMaxBytes at kQuality; if it still is, it is made smaller, down to half the side.
    static constexpr int kDetailQuality = 72;

    QByteArray bytes; ///< empty when the file is no picture
    QSize size;
    int quality = 0; ///< the JPEG quality used; 0 when the file is kept as it is

    /// The copy of `file`: the file itself when it is an upright picture within both bounds; else a
    /// JPEG turned upright, scaled down to kLongestSide, at kQuality (or as kDetailQuality says).
    static DisplayCopy of(const QString &file);
};

} // namespace tal
