#include "transponders/listfile.h"

#include "platform/cp1251.h"
#include "platform/textfile.h"

#include <QFile>
#include <algorithm>

namespace transponders {

namespace {

// Among the lines before the first "DVB" line, the last "2=" line names the
// satellite; returns false at the "DVB" line, where the name is settled.
struct NameRule
{
    QByteArray name;
    bool operator()(QByteArrayView line)
    {
        if (line.contains(QByteArrayView("DVB")))
            return false;
        const qsizetype at = line.indexOf(QByteArrayView("2="));
        if (at >= 0)
            name = line.sliced(at + 2).toByteArray();
        return true;
    }
};

// A "DVB" line opens the entry region and an "[UPDATE]" line closes it.
struct EntryRule
{
    QStringList entries;
    bool inRegion = false;
    bool operator()(QByteArrayView line)
    {
        if (line.contains(QByteArrayView("DVB")))
            inRegion = true;
        if (line.contains(QByteArrayView("[UPDATE]")))
            inRegion = false;
        const qsizetype eq = line.indexOf('=');
        if (eq >= 0 && inRegion && !line.startsWith(QByteArrayView("0=")))
            entries << platform::fromListText(line.sliced(eq + 1));
        return true;
    }
};

} // namespace

QString ReadSatelliteName(const QString &path)
{
    return readSatelliteNameNative(QFile::encodeName(path));
}

QString readSatelliteNameNative(const QByteArray &nativePath)
{
    NameRule rule;
    platform::readLinesNative(nativePath, std::ref(rule));
    return platform::fromListText(rule.name);
}

QStringList readTransponderEntries(const QString &path)
{
    return readTransponderEntriesNative(QFile::encodeName(path));
}

QStringList readTransponderEntriesNative(const QByteArray &nativePath)
{
    EntryRule rule;
    platform::readLinesNative(nativePath, std::ref(rule));
    return rule.entries;
}

QString satelliteNameFromText(QByteArrayView text)
{
    NameRule rule;
    platform::splitLines(text, std::ref(rule));
    return platform::fromListText(rule.name);
}

QStringList entriesFromText(QByteArrayView text)
{
    EntryRule rule;
    platform::splitLines(text, std::ref(rule));
    return rule.entries;
}

bool isListFileName(const QString &name)
{
    return name.contains(QLatin1String(".ini"), Qt::CaseInsensitive);
}

QList<ListFileName> findListFiles(const QString &dir)
{
    QList<ListFileName> found;
    for (const QByteArray &native : platform::directoryEntries(dir)) {
        QString shown = platform::fromListText(native);
        if (isListFileName(shown))
            found.append({std::move(shown), native});
    }
    // Folders list their entries in no particular order here; by name, as the
    // lists' own systems show them, the satellite list reads the same everywhere.
    std::stable_sort(found.begin(), found.end(), [](const ListFileName &a, const ListFileName &b) {
        const int byName = QString::compare(a.shown, b.shown, Qt::CaseInsensitive);
        return byName != 0 ? byName < 0 : a.native < b.native;
    });
    return found;
}

} // namespace transponders
