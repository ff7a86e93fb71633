#pragma once
// Tiny images with EXIF tags, made by the test itself.

#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

using ExifTags = QList<std::pair<QByteArray, QByteArray>>; // key ("Exif.Photo.DateTimeOriginal"), value

// A small picture in the format of the path's suffix (jpg or png) carrying the tags; false where
// this build can't make one (no exiv2).
bool WritePhoto(const QString& path, const ExifTags& tags);
