#include "PhotoFixture.h"

#include <QColor>
#include <QImage>
#include <exiv2/exiv2.hpp>

bool WritePhoto(const QString& path, const ExifTags& tags)
{
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(QColor(200, 120, 40));
    if (!picture.save(path))
        return false;
    try {
        auto image = Exiv2::ImageFactory::open(path.toStdString());
        image->readMetadata();
        for (const auto& [key, value] : tags) {
            if (key.startsWith("Xmp."))
                image->xmpData()[key.toStdString()] = value.toStdString();
            else if (key.startsWith("Iptc."))
                image->iptcData()[key.toStdString()] = value.toStdString();
            else
                image->exifData()[key.toStdString()] = value.toStdString();
        }
        image->writeMetadata();
    } catch (const std::exception&) {
        return false;
    }
    return true;
}
