// Folders are layers: a file includes from its own folder and the folders
// below it, never from above. The build keeps the rules away from Qt Widgets;
// this keeps every folder to its place, including includes that would build.
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include "tests/support/testmain.h"

class TestLayers : public QObject
{
    Q_OBJECT
private slots:
    void includesPointDown_data();
    void includesPointDown();
};

void TestLayers::includesPointDown_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("allowed");
    const QStringList platform{QStringLiteral("platform")};
    const QStringList receiver = platform + QStringList{"receiver", "devices"};
    const QStringList transponders = receiver + QStringList{"transponders"};
    const QStringList monitor = receiver + QStringList{"monitor"};
    const QStringList scan = transponders + QStringList{"scan"};
    const QStringList runners = scan + QStringList{"monitor", "runners"};
    QTest::newRow("platform") << "platform" << platform;
    QTest::newRow("receiver") << "receiver" << receiver;
    QTest::newRow("transponders") << "transponders" << transponders;
    QTest::newRow("monitor") << "monitor" << monitor;
    QTest::newRow("scan") << "scan" << scan;
    QTest::newRow("runners") << "runners" << runners;
    QTest::newRow("widgets") << "widgets" << (monitor + QStringList{"widgets"});
    QTest::newRow("command") << "cli" << (runners + QStringList{"cli"});
    QTest::newRow("windows") << "app" << (runners + QStringList{"widgets", "app"});
}

void TestLayers::includesPointDown()
{
    QFETCH(QString, folder);
    QFETCH(QStringList, allowed);
    static const QRegularExpression include(QStringLiteral(R"(^\s*#\s*include\s+"([a-z]+)/)"),
                                            QRegularExpression::MultilineOption);
    QStringList upward;
    int files = 0;
    QDirIterator it(QStringLiteral(ORVANTA_SOURCE_DIR "/") + folder,
                    {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(f.fileName()));
        ++files;
        const QString text = QString::fromUtf8(f.readAll());
        for (auto m = include.globalMatch(text); m.hasNext();) {
            const QString root = m.next().captured(1);
            if (!allowed.contains(root))
                upward << QStringLiteral("%1 includes %2/").arg(it.fileName(), root);
        }
    }
    QVERIFY2(files > 0, "the folder has sources");
    QVERIFY2(upward.isEmpty(), qPrintable(upward.join(QStringLiteral("; "))));
}

ORVANTA_TEST(TestLayers)
#include "test_layers.moc"
