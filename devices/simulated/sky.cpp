#include "devices/simulated/sky.h"

#include "devices/include/orvanta_fec_codes.h"
#include "receiver/fectable.h"
#include "transponders/line.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sim {
namespace {

std::uint64_t mix(std::uint64_t x)
{
    // splitmix64 finaliser: neighbouring frequencies get unrelated strengths.
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

// The setting a line leaves unsaid: what most carriers of its system use.
std::uint8_t usualCode(const transponders::TransponderLine &line)
{
    using receiver::fecIndexForDigits;
    using receiver::FecSystem;
    const bool s2 = line.system.contains(QLatin1String("S2"), Qt::CaseInsensitive);
    if (!s2)
        return orvanta::fec::S_3_4;
    // Digits that only one modulation has ("45" is QPSK only) still tell the rate.
    for (const FecSystem system : {FecSystem::DvbS28psk, FecSystem::DvbS2Qpsk}) {
        if (const auto entry = fecIndexForDigits(line.fec.trimmed(), system))
            return receiver::fecCodeForIndex(*entry);
    }
    return orvanta::fec::S2_8psk_2_3;
}

// Digits with blanks around them, as the program's own conversion takes a
// field (a sign is left to the range checks); anything else, a NUL byte
// included, is no number.
std::optional<int> wholeNumber(const QString &text)
{
    const QString digits = text.trimmed();
    if (digits.isEmpty() || digits.size() > 9)
        return std::nullopt;
    int value = 0;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

// Half the occupied bandwidth (roll-off 0.35), where the level rises.
double halfBandwidthMHz(int symbolRateKs)
{
    return std::max(1.0, symbolRateKs * 0.675 / 1000.0);
}

constexpr int kMinFrequencyMHz = 1;
constexpr int kMaxFrequencyMHz = 1000000; // fits the 20 bits of a key
constexpr int kMinSymbolRateKs = 100;
constexpr int kMaxSymbolRateKs = 100000; // fits 17 bits

constexpr std::uint64_t bytes(const char (&s)[9])
{
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | static_cast<unsigned char>(s[i]);
    return v;
}
constexpr std::uint64_t kUpdateTag = bytes("[UPDATE]");
constexpr std::uint64_t kDvbTag = (std::uint64_t('D') << 16) | (std::uint64_t('V') << 8) | 'B';

// Key layout, high bits first: port - 1 (2), polarization (1), frequency
// (20), symbol rate (17), FEC code (8), strength (7).
constexpr int kKeyBits = 55;
constexpr std::uint64_t kOrderMask = ~((std::uint64_t(1) << 32) - 1); // port to frequency

std::uint64_t pack(const Carrier &c)
{
    return (std::uint64_t((c.port - 1) & 3) << 53) | (std::uint64_t(c.polarization & 1) << 52) |
           (std::uint64_t(c.frequencyMHz) << 32) | (std::uint64_t(c.symbolRateKs) << 15) |
           (std::uint64_t(c.fecCode) << 7) | std::uint64_t(c.strength & 0x7f);
}

Carrier unpack(std::uint64_t k)
{
    Carrier c;
    c.port = static_cast<std::uint8_t>(((k >> 53) & 3) + 1);
    c.polarization = static_cast<std::uint8_t>((k >> 52) & 1);
    c.frequencyMHz = static_cast<int>((k >> 32) & 0xfffff);
    c.symbolRateKs = static_cast<int>((k >> 15) & 0x1ffff);
    c.fecCode = static_cast<std::uint8_t>((k >> 7) & 0xff);
    c.strength = static_cast<std::uint8_t>(k & 0x7f);
    return c;
}

// Only the start of an entry matters; a carrier line is short.
constexpr std::size_t kEntryBytes = 256;

} // namespace

std::uint8_t strengthFor(int frequencyMHz, int polarization)
{
    const std::uint64_t h =
        mix((static_cast<std::uint64_t>(static_cast<std::uint32_t>(frequencyMHz)) << 1) |
            static_cast<std::uint64_t>(polarization & 1));
    if (h % 100 < 14)
        return static_cast<std::uint8_t>(5 + (h >> 8) % 20); // 5..24: too weak
    return static_cast<std::uint8_t>(30 + (h >> 8) % 70);    // 30..99
}

std::optional<Carrier> parseCarrier(std::string_view entry, int port)
{
    // List bytes are 8-bit text; every character that matters here is ASCII.
    const transponders::TransponderLine line = transponders::splitTransponderLine(
        QString::fromLatin1(entry.data(), static_cast<qsizetype>(entry.size())));
    const auto frequency = wholeNumber(line.frequency);
    if (!frequency || *frequency < kMinFrequencyMHz || *frequency > kMaxFrequencyMHz)
        return std::nullopt;
    const auto choice = transponders::polarizationFor(line.polarization.trimmed());
    if (!choice)
        return std::nullopt;
    const auto symbolRate = wholeNumber(line.symbolRate);
    if (!symbolRate || *symbolRate < kMinSymbolRateKs || *symbolRate > kMaxSymbolRateKs)
        return std::nullopt;

    Carrier c;
    c.port = static_cast<std::uint8_t>(std::clamp(port, 1, kPorts));
    c.frequencyMHz = *frequency;
    c.polarization = static_cast<std::uint8_t>(choice->polarizationIndex);
    c.symbolRateKs = *symbolRate;
    const auto entryIndex = transponders::fecEntryFor(line.fec, line.system, line.comment);
    c.fecCode = entryIndex ? receiver::fecCodeForIndex(*entryIndex) : usualCode(line);
    c.strength = strengthFor(c.frequencyMHz, c.polarization);
    return c;
}

bool Sky::FileReader::feed(const char *data, std::size_t size)
{
    const char *p = data;
    const char *const end = data + size;
    while (p < end) {
        if (m_ended)
            return false;
        if (!m_pending) {
            // Whole line in the buffer without stray CR or byte 26: the usual
            // case, taken without looking at each byte twice.
            const auto *lf = static_cast<const char *>(std::memchr(p, '\n', end - p));
            if (lf) {
                std::string_view line(p, lf - p);
                if (!line.empty() && line.back() == '\r')
                    line.remove_suffix(1);
                if (line.find('\r') == std::string_view::npos &&
                    line.find('\x1a') == std::string_view::npos) {
                    takeLine(line);
                    p = lf + 1;
                    if (m_sky.full())
                        m_ended = true;
                    continue;
                }
            }
        }
        // Byte by byte up to the end of this line.
        for (; p < end; ++p) {
            const char ch = *p;
            if (ch == '\n') {
                ++p;
                endLine();
                if (m_sky.full())
                    m_ended = true;
                break;
            }
            if (ch == 26) {
                finish();
                m_ended = true;
                return false;
            }
            m_pending = true; // a CR is dropped, but a line is under way
            if (ch == '\r')
                continue;
            if (m_length < 2)
                m_first[m_length] = ch;
            ++m_length;
            m_window = (m_window << 8) | static_cast<unsigned char>(ch);
            m_hasDvb = m_hasDvb || (m_window & 0xffffff) == kDvbTag;
            m_hasUpdate = m_hasUpdate || m_window == kUpdateTag;
            if (m_hasEquals) {
                if (m_entry.size() < kEntryBytes)
                    m_entry.push_back(ch);
            } else if (ch == '=') {
                m_hasEquals = true;
            }
        }
    }
    return !m_ended;
}

void Sky::FileReader::finish()
{
    if (!m_ended && m_pending)
        endLine();
}

void Sky::FileReader::takeLine(std::string_view line)
{
    const std::size_t eq = line.find('=');
    const std::string_view entry =
        eq == std::string_view::npos ? std::string_view() : line.substr(eq + 1, kEntryBytes);
    entryLine(
        line.find("DVB") != std::string_view::npos, line.find("[UPDATE]") != std::string_view::npos,
        line.size() >= 2 && line[0] == '0' && line[1] == '=', eq != std::string_view::npos, entry);
}

void Sky::FileReader::endLine()
{
    entryLine(m_hasDvb, m_hasUpdate, m_length >= 2 && m_first[0] == '0' && m_first[1] == '=',
              m_hasEquals, m_entry);
    m_pending = false;
    m_length = 0;
    m_first[0] = m_first[1] = 0;
    m_hasEquals = m_hasDvb = m_hasUpdate = false;
    m_window = 0;
    m_entry.clear();
}

void Sky::FileReader::entryLine(bool hasDvb, bool hasUpdate, bool zeroLine, bool hasEquals,
                                std::string_view entry)
{
    if (hasDvb)
        m_inRegion = true;
    if (hasUpdate)
        m_inRegion = false;
    if (hasEquals && m_inRegion && !zeroLine) {
        if (const auto carrier = parseCarrier(entry, m_port))
            m_sky.add(*carrier);
    }
}

void Sky::clear()
{
    m_keys.clear();
    m_reachMHz = 0;
}

void Sky::add(const Carrier &carrier)
{
    if (!full())
        m_keys.push_back(pack(carrier));
}

void Sky::finish()
{
    // Least significant digit first radix sort: a few passes over the keys,
    // where a comparison sort of 100 000 carriers would take far longer.
    std::vector<std::uint64_t> other(m_keys.size());
    constexpr int kDigitBits = 11;
    for (int shift = 0; shift < kKeyBits; shift += kDigitBits) {
        std::size_t count[(1u << kDigitBits) + 1] = {};
        for (const std::uint64_t k : m_keys)
            ++count[((k >> shift) & ((1u << kDigitBits) - 1)) + 1];
        for (std::size_t i = 1; i <= (1u << kDigitBits); ++i)
            count[i] += count[i - 1];
        for (const std::uint64_t k : m_keys)
            other[count[(k >> shift) & ((1u << kDigitBits) - 1)]++] = k;
        m_keys.swap(other);
    }
    m_keys.erase(std::unique(m_keys.begin(), m_keys.end()), m_keys.end());
    m_keys.shrink_to_fit();

    int widest = 0;
    for (const std::uint64_t k : m_keys)
        widest = std::max(widest, unpack(k).symbolRateKs);
    // Both the level's rise and the capture range grow with the symbol rate.
    m_reachMHz = static_cast<int>(std::max(halfBandwidthMHz(widest), 2.0 + widest / 10000.0)) + 1;
}

void Sky::load(const std::string &directory)
{
    clear();
    std::vector<std::string> names;
    if (DIR *dir = ::opendir(directory.c_str())) {
        while (const dirent *e = ::readdir(dir)) {
            std::string lower = e->d_name;
            for (char &ch : lower)
                ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            if (lower.find(".ini") != std::string::npos)
                names.emplace_back(e->d_name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());

    std::vector<char> buffer(1 << 16);
    int port = 0;
    for (const std::string &name : names) {
        if (full() || port == kPorts)
            break;
        // Non-blocking open: a pipe or device named like a list must not hang us.
        const std::string path = directory + "/" + name;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st;
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            continue;
        }
        // Only a list that can be read takes a port.
        FileReader reader(*this, ++port);
        std::uint64_t total = 0;
        bool more = true;
        while (more && total < kMaxFileBytes) {
            const ssize_t n = ::read(fd, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            total += static_cast<std::uint64_t>(n);
            more = reader.feed(buffer.data(), static_cast<std::size_t>(n));
        }
        reader.finish();
        ::close(fd);
    }
    finish();
}

TuneResult Sky::tune(int symbolRateKs, int frequencyMHz, int polarization, int fecCode,
                     int port) const
{
    TuneResult result;
    // Polarization values other than 0 and 1 select nothing.
    if ((polarization != 0 && polarization != 1) || port < 1 || port > kPorts)
        return result;
    Carrier lowest;
    lowest.port = static_cast<std::uint8_t>(port);
    lowest.polarization = static_cast<std::uint8_t>(polarization);
    lowest.frequencyMHz = static_cast<int>(std::clamp<long long>(
        static_cast<long long>(frequencyMHz) - m_reachMHz, 0, kMaxFrequencyMHz));
    const long long highest = static_cast<long long>(frequencyMHz) + m_reachMHz;
    double near = 0;
    for (auto it = std::lower_bound(m_keys.begin(), m_keys.end(), pack(lowest) & kOrderMask);
         it != m_keys.end(); ++it) {
        const Carrier c = unpack(*it);
        if (c.port != port || c.polarization != polarization || c.frequencyMHz > highest)
            break;
        const long long offset = std::llabs(static_cast<long long>(frequencyMHz) - c.frequencyMHz);
        const double half = halfBandwidthMHz(c.symbolRateKs);
        if (offset < half)
            near = std::max(near, (10 + c.strength * 0.4) * (1.0 - offset / half));
        // Capture range 2 MHz plus 1 MHz per 10 000 kS/s; symbol rate within 1 %.
        const bool inCapture = offset * 10000 <= 20000 + c.symbolRateKs;
        const bool rateFits =
            std::llabs(static_cast<long long>(symbolRateKs) - c.symbolRateKs) * 100 <=
            c.symbolRateKs;
        const bool codeFits = fecCode == orvanta::fec::Auto || fecCode == c.fecCode;
        if (inCapture && rateFits && codeFits && c.strength >= kLockStrength &&
            c.strength > result.strength) {
            result.locked = true;
            result.strength = c.strength;
            result.foundFrequencyMHz = c.frequencyMHz;
            result.foundSymbolRateKs = c.symbolRateKs;
        }
    }
    result.nearLevel = static_cast<int>(near);
    return result;
}

} // namespace sim
