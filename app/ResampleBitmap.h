#pragma once
// Resizing of the information dialog's picture.

#include <QImage>

// Lanczos (three lobes) or linear interpolation when a picture is enlarged. Shrinking always
// averages the covered source pixels by area, whichever filter is asked for.
enum class TResampleFilter
{
    Lanczos,
    Linear
};

// Resizes Bitmap in place to Width x Height. A Width or Height of 0 follows from the other side
// and the picture's aspect ratio (truncated). A bitmap that already has the size stays untouched.
void ResampleBitmap(QImage& Bitmap, int Width, int Height,
                    TResampleFilter InterpolationClass = TResampleFilter::Lanczos);
