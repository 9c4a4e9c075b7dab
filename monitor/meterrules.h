#pragma once
// The live meter's rules: colour bands, placing of the two numbers and the
// choice of sound clips, all from the tick's reading alone.
#include <QString>
#include <cstdint>

namespace monitor {

// A colour as red, green and blue; plain so that front ends without a
// display (the terminal meter) use the same bands.
struct Colour
{
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Colour &) const = default;
};

// Colour of the level number (black up to 30) and of the quality number (red
// up to 30); above that both share the bands red, green, blue, purple.
// The one table of bands: the windows, the terminal and the live page (which
// receives the colours with each reading) all take theirs from here.
Colour levelColour(int level);
Colour qualityColour(int quality);
// "#rrggbb", as a page's style takes it.
QString colourHex(Colour colour);

// Left edge of each number: three digits need the wider start.
int levelLeft(int level);
int qualityLeft(int quality);

// Clips a tick starts, in this order: the "fair" clip for 32 <= Q < 52, then
// the "good" clip for Q > 50 (at Q = 51 the second replaces the first).
struct ClipChoice
{
    bool fair = false;
    bool good = false;
};
ClipChoice clipsFor(int quality);

// Which readings a journal gets: the first, each one whose lock state differs
// from the last written, and otherwise one once `everyMs` have passed since
// the last written. A meter that runs for days then writes its story, not a
// line every tick.
class ChangeThrottle
{
public:
    explicit ChangeThrottle(double everyMs) : m_everyMs(everyMs) {}
    // True when the reading at `nowMs` is to be written; it then counts as written.
    bool due(bool locked, double nowMs);

private:
    double m_everyMs;
    bool m_any = false;
    bool m_locked = false;
    double m_lastMs = 0;
};

} // namespace monitor
