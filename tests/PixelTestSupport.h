#pragma once

// Paints components into images and reads back what a person would see, for headless tests.

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <functional>
#include <vector>

namespace marrowfen::test
{
// The component (with its children) painted at its own size onto an opaque background.
inline juce::Image paintComponent (juce::Component& component, juce::Colour background)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()),
                       juce::jmax (1, component.getHeight()), true);
    juce::Graphics g (image);
    g.fillAll (background);
    component.paintEntireComponent (g, true);
    return image;
}

inline juce::Colour pixel (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y);
}

inline bool sameImage (const juce::Image& a, const juce::Image& b)
{
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

// How far a pixel has moved from `from` toward `to`, 0 … 1, measured on the channel where the
// two colours differ most (so antialiased edges give fractions).
inline float mix (juce::Colour c, juce::Colour from, juce::Colour to)
{
    const int dr = to.getRed() - from.getRed();
    const int dg = to.getGreen() - from.getGreen();
    const int db = to.getBlue() - from.getBlue();

    float t = 0.0f;
    if (std::abs (dr) >= std::abs (dg) && std::abs (dr) >= std::abs (db))
        t = (float) (c.getRed() - from.getRed()) / (float) dr;
    else if (std::abs (dg) >= std::abs (db))
        t = (float) (c.getGreen() - from.getGreen()) / (float) dg;
    else
        t = (float) (c.getBlue() - from.getBlue()) / (float) db;

    return juce::jlimit (0.0f, 1.0f, t);
}

// Weighted centre of the pixels (weight = mix toward `to`) accepted by `where`; the weight sum
// comes back in `total`.
inline juce::Point<float> centroid (const juce::Image& image, juce::Colour from, juce::Colour to,
                                    const std::function<bool (int, int)>& where, float* total = nullptr)
{
    double sx = 0.0, sy = 0.0, sw = 0.0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (where (x, y))
            {
                const double w = mix (image.getPixelAt (x, y), from, to);
                sx += w * (x + 0.5);
                sy += w * (y + 0.5);
                sw += w;
            }

    if (total != nullptr)
        *total = (float) sw;

    return sw > 0.0 ? juce::Point<float> ((float) (sx / sw), (float) (sy / sw)) : juce::Point<float>();
}

// Sum of the weights over a rectangle of pixels.
inline float ink (const juce::Image& image, juce::Rectangle<int> area, juce::Colour from, juce::Colour to)
{
    float sum = 0.0f;
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            sum += mix (image.getPixelAt (x, y), from, to);

    return sum;
}

// The centres of the runs of inked pixels along one row (weight above `threshold`), each run's
// centre weighted by its ink, in pixel coordinates (a run over pixels 7 and 8 is centred at 8).
inline std::vector<float> inkRunsInRow (const juce::Image& image, int row, juce::Colour from, juce::Colour to,
                                        float threshold = 0.1f)
{
    std::vector<float> centres;
    double sx = 0.0, sw = 0.0;

    for (int x = 0; x <= image.getWidth(); ++x)
    {
        const float w = x < image.getWidth() ? mix (image.getPixelAt (x, row), from, to) : 0.0f;

        if (w > threshold)
        {
            sx += w * (x + 0.5);
            sw += w;
        }
        else if (sw > 0.0)
        {
            centres.push_back ((float) (sx / sw));
            sx = sw = 0.0;
        }
    }

    return centres;
}
} // namespace marrowfen::test
