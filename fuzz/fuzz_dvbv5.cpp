// A dvbv5 scan table through the conversion, checking that whatever it
// writes the program reads back as entries a lock can convert.
#include "platform/convert.h"
#include "transponders/dvbv5.h"
#include "transponders/line.h"
#include "transponders/listfile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView table(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto result = transponders::convertDvbv5Table(table, "Fuzz 1.0E");
    if (!result.error.isEmpty()) {
        if (!result.listFile.isEmpty() || result.errorLine < 1)
            std::abort();
        return 0;
    }
    if (transponders::satelliteNameFromText(result.listFile) != QLatin1String("Fuzz 1.0E"))
        std::abort();
    const QStringList entries = transponders::entriesFromText(result.listFile);
    if (entries.size() != result.channels)
        std::abort();
    for (const QString &e : entries) {
        const auto line = transponders::splitTransponderLine(e);
        int value = 0;
        if (!platform::tryStrToInt(line.frequency, value) ||
            !platform::tryStrToInt(line.symbolRate, value) ||
            !transponders::polarizationFor(line.polarization))
            std::abort();
    }
    return 0;
}
