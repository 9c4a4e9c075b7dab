// orvanta-import-dvbv5 [--to DIR] TABLE...: one list file per dvbv5 table.
#include "transponders/dvbv5.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>

namespace {

void say(FILE *to, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), to);
}

// "1 channel", "2 channels".
QString plural(int count, const char *noun)
{
    return QStringLiteral("%1 %2%3")
        .arg(count)
        .arg(QLatin1String(noun))
        .arg(count == 1 ? QString() : QStringLiteral("s"));
}

const char kUsage[] =
    "Usage: orvanta-import-dvbv5 [--to DIR] TABLE...\n"
    "Converts dvbv5 scan tables (such as /usr/share/dvb/dvb-s/Astra-19.2E) into\n"
    "Orvanta satellite lists, one TABLE.ini per table in DIR (default: the\n"
    "current folder, created when missing). Blocks of other delivery systems are\n"
    "skipped; a table without DVB-S or DVB-S2 channels gives no list.\n";

// Converts one table; false when it could not be read, was malformed or its
// list could not be written.
bool importTable(const QString &path, const QDir &to)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        say(stderr, QStringLiteral("orvanta-import-dvbv5: %1: %2").arg(path, in.errorString()));
        return false;
    }
    const QByteArray table = in.readAll();
    const QFileInfo info(path);
    // The name goes into the list as the bytes the file system holds.
    const QByteArray name = transponders::satelliteNameForTable(QFile::encodeName(info.fileName()));
    const auto result = transponders::convertDvbv5Table(table, name);
    if (!result.error.isEmpty()) {
        say(stderr, QStringLiteral("orvanta-import-dvbv5: %1:%2: %3; nothing converted")
                        .arg(path)
                        .arg(result.errorLine)
                        .arg(result.error));
        return false;
    }
    // A list without transponders would show up as a satellite with nothing
    // to tune: write none and say why.
    if (result.channels == 0) {
        QString why = QStringLiteral("no DVB-S or DVB-S2 channels");
        if (result.skipped > 0)
            why += QStringLiteral(" (%1 of other systems)").arg(plural(result.skipped, "block"));
        else if (result.commented > 0)
            why += QStringLiteral(" (%1 with an FEC lists cannot write)")
                       .arg(plural(result.commented, "channel"));
        say(stderr, QStringLiteral("orvanta-import-dvbv5: %1: %2; no list written").arg(path, why));
        return false;
    }
    const QString target = to.filePath(info.fileName() + QStringLiteral(".ini"));
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly) || out.write(result.listFile) != result.listFile.size() ||
        !out.commit()) {
        say(stderr, QStringLiteral("orvanta-import-dvbv5: %1: %2").arg(target, out.errorString()));
        return false;
    }
    QString summary = QStringLiteral("%1: %2").arg(target, plural(result.channels, "channel"));
    if (result.commented > 0)
        summary += QStringLiteral(", %1 kept as comments").arg(result.commented);
    if (result.skipped > 0)
        summary +=
            QStringLiteral(", %1 of other systems skipped").arg(plural(result.skipped, "block"));
    say(stdout, summary);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    QString toDir = QStringLiteral(".");
    QStringList tables;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (a == QLatin1String("--to")) {
            if (i + 1 >= args.size()) {
                say(stderr, QStringLiteral("orvanta-import-dvbv5: --to needs a folder"));
                return 2;
            }
            toDir = args[++i];
        } else if (a.startsWith(QLatin1String("--to="))) {
            toDir = a.mid(5);
        } else if (a.startsWith(QLatin1Char('-')) && a.size() > 1) {
            say(stderr,
                QStringLiteral("orvanta-import-dvbv5: unknown option %1 (see --help)").arg(a));
            return 2;
        } else {
            tables << a;
        }
    }
    if (tables.isEmpty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const QDir to(toDir);
    if (!to.exists() && !QDir().mkpath(toDir)) {
        say(stderr, QStringLiteral("orvanta-import-dvbv5: cannot create the folder %1").arg(toDir));
        return 1;
    }
    bool allConverted = true;
    for (const QString &t : std::as_const(tables))
        allConverted = importTable(t, to) && allConverted;
    return allConverted ? 0 : 1;
}
