/*
 * Resizes a picture in two passes, first along the rows and then down the columns. For each axis,
 * contributions() works out once which source pixels make up each target pixel and with what
 * weight; resample() then only adds up weighted channels. The first pass leaves a float buffer of
 * target width and source height, so nothing is rounded until the second pass writes the finished
 * pixels. ResampleBitmap settles the size and the pixel format around this and swaps the result
 * into the caller's image.
 */
#include "ResampleBitmap.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

struct Tap
{
    int source;
    float weight;
};

// The source pixels and weights that make up each target pixel along one axis.
struct Contributions
{
    // Target pixel i owns the taps from first[i] up to, but not including, first[i + 1].
    std::vector<int> first; // index into taps, one more entry than target pixels
    std::vector<Tap> taps;
};

double sinc(double x)
{
    // A centre that falls exactly on a source pixel gives 0, which would divide 0 by 0.
    if (x == 0.0)
        return 1.0;
    const double px = std::numbers::pi * x;
    return std::sin(px) / px;
}

double kernel(TResampleFilter filter, double x)
{
    x = std::abs(x);
    if (filter == TResampleFilter::Linear)
        return x < 1.0 ? 1.0 - x : 0.0;
    // Lanczos weights go negative between 1 and 2: at 1.5 it is -0.212 * 0.637, about -0.135. That
    // sharpens edges and is why sums can leave the range 0 to 255.
    return x < 3.0 ? sinc(x) * sinc(x / 3.0) : 0.0;
}

int kernelRadius(TResampleFilter filter)
{
    return filter == TResampleFilter::Linear ? 1 : 3;
}

// The weights of each target pixel add up to 1, apart from rounding, so an evenly coloured area
// keeps its colour. The two axes are independent: one may shrink while the other grows.
Contributions contributions(int sourceSize, int targetSize, TResampleFilter filter)
{
    Contributions c;
    c.first.reserve(targetSize + 1);
    const double scale = double(sourceSize) / targetSize;
    for (int i = 0; i < targetSize; ++i) {
        c.first.push_back(int(c.taps.size()));
        if (scale > 1.0) {
            // Shrinking: each source pixel counts with the part of it that the target pixel covers.
            const double from = i * scale;
            const double to = from + scale;
            // Rounding can push the end past the last source pixel, hence the cap. Going from 5
            // pixels to 2, scale is 2.5: target 0 covers 0 to 2.5 and takes pixels 0, 1 and 2 with
            // weights 0.4, 0.4 and 0.2.
            const int last = std::min(sourceSize, int(std::ceil(to)));
            for (int j = int(std::floor(from)); j < last; ++j) {
                const double overlap = std::min<double>(to, j + 1) - std::max<double>(from, j);
                if (overlap > 0.0)
                    c.taps.push_back({j, float(overlap / scale)});
            }
        } else {
            // Pixel centres lie at half positions, so both pictures line up at their edges. Going
            // from 2 pixels to 4, target 1 has its centre at 1.5 * 0.5 - 0.5 = 0.25, and Linear
            // takes 0.75 of pixel 0 and 0.25 of pixel 1.
            const double centre = (i + 0.5) * scale - 0.5;
            const int radius = kernelRadius(filter);
            const int base = int(std::floor(centre));
            const std::size_t begin = c.taps.size();
            double sum = 0.0;
            for (int j = base - radius + 1; j <= base + radius; ++j) {
                const double w = kernel(filter, centre - j);
                if (w == 0.0)
                    continue;
                // Beyond the border the edge pixel is repeated. The weight still comes from the
                // unclamped j, so one source pixel may appear in several taps.
                c.taps.push_back({std::clamp(j, 0, sourceSize - 1), float(w)});
                sum += w;
            }
            // The sampled kernel does not add up to exactly 1; without this division brightness
            // would ripple across the picture.
            for (std::size_t k = begin; k < c.taps.size(); ++k)
                c.taps[k].weight = float(c.taps[k].weight / sum);
        }
    }
    // Closing entry, so that the last target pixel has an end too.
    c.first.push_back(int(c.taps.size()));
    return c;
}

// Premultiplied channels, so that transparent pixels don't bleed their colour into their neighbours.
QImage resample(const QImage& source, int width, int height, TResampleFilter filter)
{
    const QImage src = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int sw = src.width();
    const int sh = src.height();

    const Contributions horizontal = contributions(sw, width, filter);
    // Widened before multiplying, as the product could overflow an int for large pictures.
    std::vector<float> rows(std::size_t(sh) * width * 4);
    for (int y = 0; y < sh; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        float* out = &rows[std::size_t(y) * width * 4];
        for (int x = 0; x < width; ++x) {
            float a = 0, r = 0, g = 0, b = 0;
            for (int k = horizontal.first[x]; k < horizontal.first[x + 1]; ++k) {
                const QRgb p = line[horizontal.taps[k].source];
                const float w = horizontal.taps[k].weight;
                a += w * qAlpha(p);
                r += w * qRed(p);
                g += w * qGreen(p);
                b += w * qBlue(p);
            }
            out[x * 4 + 0] = a;
            out[x * 4 + 1] = r;
            out[x * 4 + 2] = g;
            out[x * 4 + 3] = b;
        }
    }

    const Contributions vertical = contributions(sh, height, filter);
    QImage dst(width, height, QImage::Format_ARGB32_Premultiplied);
    std::vector<float> acc(std::size_t(width) * 4);
    for (int y = 0; y < height; ++y) {
        std::fill(acc.begin(), acc.end(), 0.0f);
        for (int k = vertical.first[y]; k < vertical.first[y + 1]; ++k) {
            const float* in = &rows[std::size_t(vertical.taps[k].source) * width * 4];
            const float w = vertical.taps[k].weight;
            for (std::size_t i = 0; i < acc.size(); ++i)
                acc[i] += w * in[i];
        }
        QRgb* line = reinterpret_cast<QRgb*>(dst.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Lanczos overshoots at hard edges; keep the result a valid premultiplied pixel.
            const int a = std::clamp(int(std::lround(acc[x * 4 + 0])), 0, 255);
            const auto channel = [&](int i) { return std::clamp(int(std::lround(acc[x * 4 + i])), 0, a); };
            line[x] = qRgba(channel(1), channel(2), channel(3), a);
        }
    }
    return dst;
}

} // namespace

void ResampleBitmap(QImage& Bitmap, int Width, int Height, TResampleFilter InterpolationClass)
{
    if (Bitmap.isNull())
        return;
    // A 400 x 300 picture with Height 150 gets Width 150 / 0.75 = 200. If both are 0, both stay 0
    // and the call ends below.
    if (Width == 0)
        Width = int(Height / (double(Bitmap.height()) / Bitmap.width()));
    if (Height == 0)
        Height = int(Width / (double(Bitmap.width()) / Bitmap.height()));
    if (Bitmap.width() == Width && Bitmap.height() == Height)
        return;
    // Truncation can also end here: 1000 x 10 at Width 50 gives a Height of 0.5, cut to 0, and the
    // picture is left as it is.
    if (Width <= 0 || Height <= 0)
        return;

    QImage::Format format = Bitmap.format();
    // Blending creates colours that a palette or a 16-bit format can't hold, so shallow pictures
    // come back with 32 bits.
    if (Bitmap.depth() < 32)
        format = Bitmap.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    Bitmap = resample(Bitmap, Width, Height, InterpolationClass).convertToFormat(format);
}
