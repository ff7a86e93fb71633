// svg-to-ico SVG ICO  renders the program icon at the sizes Explorer asks for and writes them as one
// Windows icon file. Built and run on the build host (Qt Svg of the host), not for Windows.
// Every image is stored as PNG, which icon files hold since Windows Vista.

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QtEndian>
#include <cstdio>

namespace {

void appendLe16(QByteArray& out, quint16 v)
{
    v = qToLittleEndian(v);
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

void appendLe32(QByteArray& out, quint32 v)
{
    v = qToLittleEndian(v);
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: svg-to-ico SVG ICO\n");
        return 2;
    }
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "svg-to-ico: cannot read %s\n", argv[1]);
        return 1;
    }

    const int sizes[] = {16, 20, 24, 32, 40, 48, 64, 256};
    QList<QByteArray> pngs;
    for (int size : sizes) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        painter.end();
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!image.convertToFormat(QImage::Format_ARGB32).save(&buffer, "PNG"))
            return 1;
        pngs.append(png);
    }

    QByteArray ico;
    appendLe16(ico, 0); // reserved
    appendLe16(ico, 1); // icon
    appendLe16(ico, quint16(pngs.size()));
    quint32 offset = 6 + 16 * pngs.size();
    for (qsizetype i = 0; i < pngs.size(); ++i) {
        const int size = sizes[i];
        ico.append(char(size >= 256 ? 0 : size)); // 0 means 256
        ico.append(char(size >= 256 ? 0 : size));
        ico.append(char(0)); // no palette
        ico.append(char(0));
        appendLe16(ico, 1);  // planes
        appendLe16(ico, 32); // bits per pixel
        appendLe32(ico, quint32(pngs[i].size()));
        appendLe32(ico, offset);
        offset += quint32(pngs[i].size());
    }
    for (const QByteArray& png : pngs)
        ico.append(png);

    QFile file(QString::fromLocal8Bit(argv[2]));
    if (!file.open(QIODevice::WriteOnly) || file.write(ico) != ico.size()) {
        std::fprintf(stderr, "svg-to-ico: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
