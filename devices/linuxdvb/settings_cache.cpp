#include "devices/linuxdvb/settings_cache.h"

#include <linux/dvb/frontend.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace linuxdvb {
namespace {
// A few satellites' worth; beyond that the file starts again.
constexpr std::size_t kMaxEntries = 4000;
} // namespace

void SettingsCache::setPath(std::string path)
{
    m_path = std::move(path);
    m_loaded = false;
    m_entries.clear();
}

std::string SettingsCache::defaultPath()
{
    std::string base;
    if (const char *state = std::getenv("XDG_STATE_HOME"); state && *state == '/')
        base = state;
    else if (const char *home = std::getenv("HOME"); home && *home)
        base = std::string(home) + "/.local/state";
    else
        return {};
    return base + "/orvanta/linuxdvb-fec-settings.txt";
}

void SettingsCache::load()
{
    if (m_loaded)
        return;
    m_loaded = true;
    if (m_path.empty())
        return;
    std::ifstream in(m_path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        int frequency = 0, rate = 0, polarization = 0;
        std::string system;
        unsigned code = 0;
        if (!(fields >> frequency >> rate >> polarization >> system >> code))
            continue;
        if (system != "DVB-S" && system != "DVB-S2")
            continue;
        m_entries[{frequency, rate, polarization}] = {
            system == "DVB-S2" ? std::uint32_t(SYS_DVBS2) : std::uint32_t(SYS_DVBS), code};
    }
}

void SettingsCache::save() const
{
    if (m_path.empty())
        return;
    std::error_code error;
    const std::filesystem::path path(m_path);
    std::filesystem::create_directories(path.parent_path(), error);
    const std::filesystem::path temporary = path.string() + ".new";
    {
        std::ofstream out(temporary, std::ios::trunc);
        if (!out)
            return;
        for (const auto &[key, setting] : m_entries) {
            const auto &[frequency, rate, polarization] = key;
            out << frequency << ' ' << rate << ' ' << polarization << ' '
                << (setting.deliverySystem == SYS_DVBS2 ? "DVB-S2" : "DVB-S") << ' ' << setting.code
                << '\n';
        }
        if (!out)
            return;
    }
    std::filesystem::rename(temporary, path, error);
}

std::optional<CachedSetting> SettingsCache::find(int frequencyMHz, int symbolRateKs,
                                                 int polarization)
{
    load();
    auto it = m_entries.find({frequencyMHz, symbolRateKs, polarization});
    if (it == m_entries.end())
        return std::nullopt;
    return it->second;
}

void SettingsCache::store(int frequencyMHz, int symbolRateKs, int polarization,
                          const CachedSetting &setting)
{
    load();
    const Key key{frequencyMHz, symbolRateKs, polarization};
    auto it = m_entries.find(key);
    if (it != m_entries.end() && it->second == setting)
        return;
    if (m_entries.size() >= kMaxEntries)
        m_entries.clear();
    m_entries[key] = setting;
    save();
}

} // namespace linuxdvb
