#pragma once
// Per transponder (frequency, symbol rate, polarization), the setting FEC auto
// last locked, kept in a small text file so that the next lock of it is one
// try even after a restart. One line a transponder:
// "12188 27500 1 DVB-S2 110" (the code 0 for the receiver's own FEC auto).
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>

namespace linuxdvb {

struct CachedSetting
{
    std::uint32_t deliverySystem; // SYS_DVBS or SYS_DVBS2
    unsigned code;                // an explicit code, or 0 for FEC auto
    bool operator==(const CachedSetting &) const = default;
};

class SettingsCache
{
public:
    // An empty path keeps them for this run only.
    void setPath(std::string path);
    std::optional<CachedSetting> find(int frequencyMHz, int symbolRateKs, int polarization);
    void store(int frequencyMHz, int symbolRateKs, int polarization, const CachedSetting &setting);

    // $XDG_STATE_HOME/orvanta/..., or ~/.local/state/orvanta/...; empty when
    // neither is known.
    static std::string defaultPath();

private:
    using Key = std::tuple<int, int, int>;
    void load();
    void save() const;

    std::string m_path;
    bool m_loaded = false;
    std::map<Key, CachedSetting> m_entries;
};

} // namespace linuxdvb
