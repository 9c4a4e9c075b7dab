// The program on real list files written by other programs (read from the
// shared folder beside the repository; skipped when it is not there).
#include "app/form1.h"
#include "app/form2.h"
#include "app/globals.h"
#include "tests/support/fixture.h"
#include "tests/support/testmain.h"
#include "transponders/line.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using testing_support::FixtureOptions;
using testing_support::ProgramFixture;

namespace {
QString realListsDir()
{
    return QDir::cleanPath(QStringLiteral(ORVANTA_SOURCE_DIR "/../shared/real-lists"));
}

QMap<QString, QByteArray> realLists()
{
    QMap<QString, QByteArray> lists;
    const QDir dir(realListsDir());
    for (const QString &name : dir.entryList({"*.ini"}, QDir::Files)) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            lists[name] = f.readAll();
    }
    return lists;
}

int itemOf(const QString &file)
{
    return int(SatelliteFiles.indexOf(file));
}
} // namespace

class TestRealLists : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void namesInPlace();
    void everyEntryFillsTheFields();
    void knownLines_data();
    void knownLines();
    void scanEach_data();
    void scanEach();

private:
    QMap<QString, QByteArray> m_lists;
};

void TestRealLists::init()
{
    m_lists = realLists();
    if (m_lists.isEmpty())
        QSKIP(qPrintable(
            QStringLiteral("no real list files in %1 (the shared folder is not beside this clone)")
                .arg(realListsDir())));
}

void TestRealLists::namesInPlace()
{
    FixtureOptions o;
    o.lists = m_lists;
    ProgramFixture f(o);
    QCOMPARE(SatelliteFileCount, m_lists.size());
    QCOMPARE(Form1->ComboBox3->count(), m_lists.size());
    QVERIFY(f.dialogs.errors.isEmpty());
    const QMap<QString, QString> known = {
        {"channelscan_0192.ini", "Astra 1KR,1L,1M,1N"},
        {"tsreader_Satellites_0130.ini", "Hotbird"},
        {"tsreader_SDX_0192.ini", "Astra 1A-H, 2C"},
        // Latin-1 bytes are shown as the code page 1251 reads them.
        {"actuator_0313.ini", QStringLiteral("Tьrksat 1B")},
        // Not a satellite list: its "2=" line comes before "[DVB]".
        {"actuator_TerFiles_0000.ini", "All Channels"},
    };
    for (auto it = known.begin(); it != known.end(); ++it) {
        const int item = itemOf(it.key());
        QVERIFY2(item >= 0, qPrintable(it.key()));
        QCOMPARE(Form1->ComboBox3->itemText(item), it.value());
    }
}

void TestRealLists::everyEntryFillsTheFields()
{
    FixtureOptions o;
    o.lists = m_lists;
    ProgramFixture f(o);
    int entries = 0;
    for (int item = 0; item < Form1->ComboBox3->count(); ++item) {
        Form1->ComboBox3->setCurrentIndex(item);
        Form1->ComboBox3Change();
        QVERIFY(Form1->ComboBox4->count() > 0);
        for (int i = 0; i < Form1->ComboBox4->count(); ++i, ++entries) {
            const QString line = Form1->ComboBox4->itemText(i);
            Form1->ComboBox4->setCurrentIndex(i);
            Form1->ComboBox4Change();
            const QString edit1 = Form1->Edit1->text();
            QVERIFY2(line.startsWith(edit1 + ',') || (edit1.isEmpty() && !line.contains(',')),
                     qPrintable(line));
            // The symbol rate is a whole field at its place: after the
            // frequency, its comma and two characters for the letter and its
            // comma, and ended by a comma, a semicolon or the line's end.
            const QString edit2 = Form1->Edit2->text();
            const qsizetype at = (line.contains(',') ? edit1.size() + 1 : 0) + 2;
            const QString after = line.mid(at + edit2.size(), 1);
            QVERIFY2(line.mid(at, edit2.size()) == edit2 &&
                         (after.isEmpty() || after == "," || after == ";"),
                     qPrintable(line + " | " + edit2));
            // A line that leaves its FEC unsaid chooses none (code 0); others
            // choose an entry or keep the one before.
            const int fec = Form1->ComboBox6->currentIndex();
            QVERIFY(fec >= -1 && fec < 19);
            if (transponders::hasNoFec(transponders::splitTransponderLine(line)))
                QVERIFY2(fec == -1, qPrintable(line));
        }
    }
    QVERIFY(entries > 1000);
    QVERIFY(f.dialogs.errors.isEmpty() && f.dialogs.messages.isEmpty());
}

void TestRealLists::knownLines_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("edit1");
    QTest::addColumn<QString>("edit2");
    QTest::addColumn<int>("polarization");
    QTest::addColumn<int>("lnb");
    QTest::addColumn<int>("fec"); // starts at 5
    QTest::newRow("S2 with modulation comment") << "channelscan_0192.ini"
                                                << "10714,H,22000,23,S2;8PSK"
                                                << "10714"
                                                << "22000" << 1 << 0 << 14;
    QTest::newRow("S2 QPSK comment") << "channelscan_0100.ini"
                                     << "10792,V,4936,34,S2;QPSK"
                                     << "10792"
                                     << "4936" << 0 << 0 << 8;
    QTest::newRow("comment after FEC") << "channelscan_2310.ini"
                                       << "12224,R,21500,23;8PSK"
                                       << "12224"
                                       << "21500" << 0 << 1 << 5;
    QTest::newRow("DVB-S without system") << "channelscan_0192.ini"
                                          << "10744,H,22000,56"
                                          << "10744"
                                          << "22000" << 1 << 0 << 5;
    QTest::newRow("space padded") << "actuator_0313.ini"
                                  << "11054,V, 7000,34"
                                  << "11054"
                                  << " 7000" << 0 << 0 << 5;
    QTest::newRow("trailing comma") << "tsreader_Satellites_0130.ini"
                                    << "10719,V,27500,34,"
                                    << "10719"
                                    << "27500" << 0 << 0 << 5;
    QTest::newRow("free text system") << "tsreader_Satellites_2650.ini"
                                      << "3720,H,25000,34,VOA"
                                      << "3720"
                                      << "25000" << 1 << 0 << 5;
    QTest::newRow("kHz units") << "tsreader_SDX_0192.ini"
                               << "10772000,H,22000000"
                               << "10772000"
                               << "22000000" << 1 << 0 << -1;
    QTest::newRow("polarization W") << "channelscan_0950.ini"
                                    << "11604,W,3200,34"
                                    << "11604"
                                    << "3200" << 0 << 0 << 5;
}

void TestRealLists::knownLines()
{
    QFETCH(QString, file);
    QFETCH(QString, entry);
    FixtureOptions o;
    o.lists = m_lists;
    ProgramFixture f(o);
    Form1->ComboBox3->setCurrentIndex(itemOf(file));
    Form1->ComboBox3Change();
    const int i = Form1->ComboBox4->findText(entry);
    QVERIFY2(i >= 0, qPrintable(entry));
    Form1->ComboBox6->setCurrentIndex(5);
    Form1->ComboBox4->setCurrentIndex(i);
    Form1->ComboBox4Change();
    QTEST(Form1->Edit1->text(), "edit1");
    QTEST(Form1->Edit2->text(), "edit2");
    QTEST(Form1->ComboBox1->currentIndex(), "polarization");
    QTEST(Form1->ComboBox5->currentIndex(), "lnb");
    QTEST(Form1->ComboBox6->currentIndex(), "fec");
}

// A scan of each satellite with the simulated receiver. Every list runs to its
// end over its transponder lines; the only stops are lines that are no
// transponders at all and that the list rules still take as entries.
void TestRealLists::scanEach_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("stopLine"); // 0: runs to the end
    QTest::addColumn<QString>("stopText");
    struct Stop
    {
        int line = 0;
        QString text;
    };
    const QMap<QString, Stop> stops = {
        // "LOF=…" of a section after the transponders: the last lines but one.
        {"tsreader_Satellites_0130.ini", {91, ""}},
        {"tsreader_Satellites_2650.ini", {45, ""}},
        {"tsreader_Satellites_2860.ini", {11, ""}},
        {"tsreader_Satellites_3020.ini", {52, ""}},
        {"tsreader_Satellites_backup-09162005_2650.ini", {49, ""}},
        // A terrestrial list: its first "entry" is a column heading.
        {"actuator_TerFiles_0000.ini", {1, " Channelname"}},
    };
    for (const QString &file : realLists().keys()) {
        const Stop stop = stops.value(file);
        QTest::newRow(qPrintable(file)) << file << stop.line << stop.text;
    }
}

void TestRealLists::scanEach()
{
    QFETCH(QString, file);
    QFETCH(int, stopLine);
    QFETCH(QString, stopText);
    // The list alone: the simulated dish sees the first lists only, one
    // satellite per DiSEqC port, and this one is then on port A.
    FixtureOptions o;
    o.lists[file] = m_lists.value(file);
    ProgramFixture f(o);
    Form1->ComboBox3->setCurrentIndex(itemOf(file));
    Form1->ComboBox3Change();
    const int lines = Form1->ComboBox4->count();
    QVERIFY(lines > 0);
    Form1->SpeedButton3->click();
    if (stopLine == 0) {
        QCOMPARE(f.dialogs.errors, QStringList{});
        QCOMPARE(Form2->Label8->text(), QString::number(lines));
        // The simulated receiver treats the list's own lines as carriers; the
        // one list in kHz and symbols per second tunes nowhere near them.
        if (file == QLatin1String("tsreader_SDX_0192.ini"))
            QCOMPARE(CaughtCount, 0);
        else
            QVERIFY2(CaughtCount > 0, qPrintable(file));
    } else {
        QCOMPARE(f.dialogs.errors.size(), 1);
        QCOMPARE(f.dialogs.errors[0],
                 QStringLiteral("'%1' is not a valid integer value").arg(stopText));
        QCOMPARE(Form2->Label8->text(), QString::number(stopLine));
        if (stopText.isEmpty()) {
            // Only the section's own lines follow: every transponder was scanned.
            QVERIFY(!Form1->ComboBox4->itemText(stopLine - 1).contains(QLatin1Char(',')));
            QVERIFY(Form1->ComboBox4->itemText(stopLine - 2).contains(QLatin1Char(',')));
        }
    }
    QVERIFY(Form1->SpeedButton1->isEnabled() && Form2->SpeedButton1->isEnabled());
    QCOMPARE(Form2->SpeedButton2->text(), QStringLiteral("Отмена"));
}

ORVANTA_TEST(TestRealLists)
#include "test_reallists.moc"
