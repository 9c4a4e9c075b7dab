#include "monitor/meterrules.h"

namespace monitor {
namespace {

// The tests run in this order, each later one overriding the earlier.
Colour band(int v, Colour colour)
{
    if (v > 30)
        colour = Colour{255, 0, 0};
    if (v > 33)
        colour = Colour{0, 128, 0};
    if (v >= 50)
        colour = Colour{0, 0, 255};
    if (v > 57)
        colour = Colour{128, 0, 128};
    return colour;
}

} // namespace

Colour levelColour(int level)
{
    return band(level, Colour{0, 0, 0});
}

Colour qualityColour(int quality)
{
    return band(quality, Colour{255, 0, 0});
}

QString colourHex(Colour c)
{
    return QStringLiteral("#%1%2%3")
        .arg(c.r, 2, 16, QLatin1Char('0'))
        .arg(c.g, 2, 16, QLatin1Char('0'))
        .arg(c.b, 2, 16, QLatin1Char('0'));
}

int levelLeft(int level)
{
    return level >= 100 ? 10 : 50;
}

int qualityLeft(int quality)
{
    return quality >= 100 ? 522 : 598;
}

ClipChoice clipsFor(int quality)
{
    ClipChoice c;
    c.fair = quality >= 32 && quality < 52;
    c.good = quality > 50;
    return c;
}

bool ChangeThrottle::due(bool locked, double nowMs)
{
    if (m_any && locked == m_locked && nowMs - m_lastMs < m_everyMs)
        return false;
    m_any = true;
    m_locked = locked;
    m_lastMs = nowMs;
    return true;
}

} // namespace monitor
