#pragma once
// CCITT Group 4 coding of a bilevel page through libtiff, in memory: the data a PDF
// image with /CCITTFaxDecode (K -1) holds, and back.
#include <QByteArray>
#include <QImage>

namespace G4 {
// The page (Format_Mono, 0 white) as G4 data, MSB first; empty when libtiff fails.
QByteArray Encode(const QImage& page);
// G4 data of a width x height page back to Format_Mono (0 white); null when it fails.
QImage Decode(const QByteArray& data, int width, int height);
} // namespace G4
