/*
 * Makes an 8×8 single-colour picture on disk and then has Exiv2 add the tags to that file. The
 * order matters, since Exiv2 opens an existing image and takes its format from the content.
 * Failures on either side, including exceptions from Exiv2, come back as false.
 */
#include "PhotoFixture.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <exiv2/exiv2.hpp>

namespace {

// The same 8×8 picture as Qt's JPEG writer makes it (quality 50), for a Qt built without that writer
// (the Windows cross-build).
const char OrangeJpeg[] =
    "/9j/4AAQSkZJRgABAQEAZABkAAD/2wBDABALDA4MChAODQ4SERATGCgaGBYWGDEjJR0oOjM9PDkzODdASFxOQERXRTc4UG1R"
    "V19iZ2hnPk1xeXBkeFxlZ2P/2wBDARESEhgVGC8aGi9jQjhCY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2Nj"
    "Y2NjY2NjY2NjY2NjY2P/wAARCAAIAAgDASIAAhEBAxEB/8QAHwAAAQUBAQEBAQEAAAAAAAAAAAECAwQFBgcICQoL/8QAtRAA"
    "AgEDAwIEAwUFBAQAAAF9AQIDAAQRBRIhMUEGE1FhByJxFDKBkaEII0KxwRVS0fAkM2JyggkKFhcYGRolJicoKSo0NTY3ODk6"
    "Q0RFRkdISUpTVFVWV1hZWmNkZWZnaGlqc3R1dnd4eXqDhIWGh4iJipKTlJWWl5iZmqKjpKWmp6ipqrKztLW2t7i5usLDxMXG"
    "x8jJytLT1NXW19jZ2uHi4+Tl5ufo6erx8vP09fb3+Pn6/8QAHwEAAwEBAQEBAQEBAQAAAAAAAAECAwQFBgcICQoL/8QAtREA"
    "AgECBAQDBAcFBAQAAQJ3AAECAxEEBSExBhJBUQdhcRMiMoEIFEKRobHBCSMzUvAVYnLRChYkNOEl8RcYGRomJygpKjU2Nzg5"
    "OkNERUZHSElKU1RVVldYWVpjZGVmZ2hpanN0dXZ3eHl6goOEhYaHiImKkpOUlZaXmJmaoqOkpaanqKmqsrO0tba3uLm6wsPE"
    "xcbHyMnK0tPU1dbX2Nna4uPk5ebn6Onq8vP09fb3+Pn6/9oADAMBAAIRAxEAPwCSiiivGPWP/9k=";

// The fallback writes the embedded bytes and ignores `picture`, so a change to the size or colour
// in WritePhoto has to be made in OrangeJpeg too.
bool WritePicture(const QString& path, const QImage& picture)
{
    const bool jpeg = path.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive);
    if (!jpeg || QImageWriter::supportedImageFormats().contains("jpg"))
        return picture.save(path);
    const QByteArray bytes = QByteArray::fromBase64(QByteArray(OrangeJpeg));
    QFile file(path);
    // The file is closed on return, so the bytes are on disk before Exiv2 opens it.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

bool WritePhoto(const QString& path, const ExifTags& tags)
{
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(QColor(200, 120, 40));
    if (!WritePicture(path, picture))
        return false;
    try {
        auto image = Exiv2::ImageFactory::open(path.toStdString());
        image->readMetadata();
        for (const auto& [key, value] : tags) {
            // Assigning through a key replaces an earlier value, whereas the raw IPTC branch adds
            // a further record. That branch drops "raw:" and hands over a plain string value,
            // because assigning text would parse it by the record's date or time type. Keys with
            // neither prefix are taken as EXIF.
            if (key.startsWith("Xmp."))
                image->xmpData()[key.toStdString()] = value.toStdString();
            else if (key.startsWith("Iptc.") && value.startsWith("raw:"))
                image->iptcData().add(Exiv2::IptcKey(key.toStdString()),
                                      Exiv2::StringValue(value.mid(4).toStdString()).clone().get());
            else if (key.startsWith("Iptc."))
                image->iptcData()[key.toStdString()] = value.toStdString();
            else
                image->exifData()[key.toStdString()] = value.toStdString();
        }
        // Until this call the tags exist in memory only.
        image->writeMetadata();
    } catch (const std::exception&) {
        // The untagged picture may still be on disk here.
        return false;
    }
    return true;
}
