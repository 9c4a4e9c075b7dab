#include "app/form1.h"
#include "app/form6.h"
#include "app/globals.h"
#include "platform/wait.h"
#include "scan/fecsearch.h"
#include "tests/support/fixture.h"
#include "tests/support/testmain.h"
#include "widgets/widgets.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTest>

using testing_support::FixtureOptions;
using testing_support::ProgramFixture;

namespace {

const QStringList kNames = {
    "DVB-S QPSK 1/2",  "DVB-S QPSK 2/3",  "DVB-S QPSK 3/4",   "DVB-S QPSK 5/6",  "DVB-S QPSK 7/8",
    "DVB-S2 QPSK 1/2", "DVB-S2 QPSK 3/5", "DVB-S2 QPSK 2/3",  "DVB-S2 QPSK 3/4", "DVB-S2 QPSK 4/5",
    "DVB-S2 QPSK 5/6", "DVB-S2 QPSK 8/9", "DVB-S2 QPSK 9/10", "DVB-S2 8PSK 3/5", "DVB-S2 8PSK 2/3",
    "DVB-S2 8PSK 3/4", "DVB-S2 8PSK 5/6", "DVB-S2 8PSK 8/9",  "DVB-S2 8PSK 9/10"};
const QList<int> kCodes = {12,  23,  34,  56,  78,  101, 102, 103, 104, 105,
                           106, 107, 108, 109, 110, 111, 112, 113, 114};
const QString kMark = QStringLiteral(" !!!! Внимание! Есть сигнал!!!");

QString resultLine(int index, int level, int quality)
{
    // "Cигнал" begins with a Latin C.
    return QStringLiteral("FEC: %1 | \x43игнал: %2 | Качество: %3")
        .arg(kNames[index])
        .arg(level)
        .arg(quality);
}

QStringList listLines()
{
    QStringList out;
    for (int i = 0; i < Form6->ListBox1->count(); ++i)
        out << Form6->ListBox1->item(i)->text();
    return out;
}

void setFields(const QString &frequency, const QString &symbolRate, int polarization)
{
    Form1->Edit1->setText(frequency);
    Form1->Edit2->setText(symbolRate);
    Form1->ComboBox1->setCurrentIndex(polarization);
}

} // namespace

class TestFec : public QObject
{
    Q_OBJECT
private slots:
    void window();
    void fullRun();
    void progressAndSummary();
    void demoCarrierMarksOneSetting();
    void stepsOfEachTry();
    void mark_data();
    void mark();
    void secondSearchClearsList();
    void pressAgainWhileRunningIsIgnored();
    void emptyFieldDoesNothing_data();
    void emptyFieldDoesNothing();
    void conversionError_data();
    void conversionError();
    void missingLibrary();
    void searchWithoutWindows();
};

void TestFec::window()
{
    ProgramFixture f;
    Form6->show();
    // Its own place, moved only as far as the screen needs.
    const QRect own(495, 307, 527, 472);
    QCOMPARE(Form6->frameGeometry(),
             QRect(platform::placeInside(own, Form6->screen()->availableGeometry()), own.size()));
    QCOMPARE(Form6->windowTitle(), QStringLiteral("Поиск DVB-S2 fec"));
    QVERIFY(Form6->windowFlags().testFlag(Qt::Tool));
    QCOMPARE(Form6->ListBox1->geometry(), QRect(8, 8, 497, 405));
    QCOMPARE(Form6->Progress->geometry().top(), 417);
}

void TestFec::fullRun()
{
    ProgramFixture f;
    setFields("11766", "27500", 1);
    QList<QPair<int, int>> readings; // quality, level
    for (int i = 0; i < 19; ++i)
        readings << qMakePair(i == 7 ? 63 : 0, 30 + i);
    for (const auto &r : readings)
        f.sim.pushReading(r.first, r.second);
    f.sim.clearJournal();
    Form1->SpeedButton7->click();

    QStringList expected = {"поиск fec для DVB-S2", "Заданная частота:11766",
                            "Заданная скорость: 27500", "Заданная поляризация: Горизонтальная"};
    QStringList journal;
    for (int i = 0; i < 19; ++i) {
        expected << resultLine(i, readings[i].second, readings[i].first) +
                        (i == 7 ? kMark : QString());
        journal << QStringLiteral("SetSatPatRate %1").arg(kCodes[i])
                << "TuneSatChannel 27500 11766 1 10600"
                << "QuerySignal";
    }
    // Then the summary: the one setting that locked.
    expected << "Итог: сигнал есть при 1 из 19, лучшее качество первым:"
             << "   DVB-S2 QPSK 2/3: качество 63, сигнал 37";
    QCOMPARE(listLines(), expected);
    QCOMPARE(Form6->Progress->text(), QStringLiteral("Готово: 19 из 19"));
    QCOMPARE(f.sim.journal(), journal);
    QCOMPARE(f.waits, QList<int>(19, 10000));
    QVERIFY(Form6->isVisible());
    // The state the search leaves.
    QCOMPARE(int(TuneFecCode), 114);
    QCOMPARE(TuneFrequency, 11766);
    QCOMPARE(TuneSymbolRate, 27500);
    QCOMPARE(TunePolarization, 1);
    QCOMPARE(TuneLof, 10600);
    QCOMPARE(int(MeterState), 1);
    QVERIFY(!Form1->SpeedButton1->isEnabled());
    QVERIFY(!Form1->SpeedButton3->isEnabled());
    QVERIFY(f.dialogs.messages.isEmpty());
}

void TestFec::progressAndSummary()
{
    ProgramFixture f;
    setFields("11766", "27500", 1);
    QStringList shown;
    // The line as each try's wait begins: it repaints the window.
    platform::setWaitFunction([&](int) { shown << Form6->Progress->text(); });
    const int qualities[19] = {0, 0, 30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 56, 0, 30, 0, 0};
    for (int q : qualities)
        f.sim.pushReading(q, q + 10);
    Form1->SpeedButton7->click();
    QCOMPARE(shown.size(), 19);
    QCOMPARE(shown.first(), QStringLiteral("Проба 1 из 19, осталось около 3 мин 10 с"));
    QCOMPARE(shown[13], QStringLiteral("Проба 14 из 19, осталось около 1 мин 0 с"));
    QCOMPARE(shown.last(), QStringLiteral("Проба 19 из 19, осталось около 10 с"));
    QCOMPARE(listLines().mid(23),
             (QStringList{"Итог: сигнал есть при 3 из 19, лучшее качество первым:",
                          "   DVB-S2 8PSK 2/3: качество 56, сигнал 66",
                          "   DVB-S QPSK 3/4: качество 30, сигнал 40",
                          "   DVB-S2 8PSK 5/6: качество 30, сигнал 40"}));
}

// The demo's sky: a DVB-S2 carrier answers one setting of the 19.
void TestFec::demoCarrierMarksOneSetting()
{
    FixtureOptions o;
    o.createForms = false;
    ProgramFixture f(o);
    QVERIFY(QDir::setCurrent(QStringLiteral(ORVANTA_SOURCE_DIR "/demo")));
    f.start();
    // "Demo Circular 36E", the satellite on port A.
    Form1->ComboBox3->setCurrentIndex(Form1->ComboBox3->findText("Demo Circular 36E"));
    Form1->ComboBox3Change();
    int searched = 0;
    for (int i = 0; i < Form1->ComboBox4->count() && searched < 3; ++i) {
        if (!Form1->ComboBox4->itemText(i).endsWith(QLatin1String(",S2")))
            continue;
        Form1->ComboBox4->setCurrentIndex(i);
        Form1->ComboBox4Change();
        Form1->SpeedButton2->click();
        Form1->SpeedButton7->click();
        const QStringList marked = listLines().filter(kMark);
        if (marked.isEmpty())
            continue; // a carrier too weak for any setting
        ++searched;
        QCOMPARE(marked.size(), 1);
        QVERIFY2(marked.first().startsWith(QStringLiteral("FEC: DVB-S2 8PSK 2/3 |")),
                 qPrintable(marked.first()));
        QVERIFY(listLines().contains(QStringLiteral("Итог: сигнал есть при 1 из 19, лучшее "
                                                    "качество первым:")));
    }
    QCOMPARE(searched, 3);
}

void TestFec::stepsOfEachTry()
{
    ProgramFixture f;
    setFields("3900", "4000", 0);
    Form1->ComboBox2->setCurrentIndex(3); // Port C
    Form1->ComboBox5->setCurrentIndex(1); // circular
    f.sim.clearJournal();
    // The journal with the message and wait points put in where they happened.
    QStringList trace;
    qsizetype journalSeen = 0;
    auto mark = [&](const QString &what) {
        const QStringList journal = f.sim.journal();
        trace << journal.mid(journalSeen);
        journalSeen = journal.size();
        if (!what.isEmpty())
            trace << what;
    };
    platform::setProcessMessagesHook([&] { mark(QStringLiteral("MSG")); });
    platform::setWaitFunction(
        [&](int ms) { mark(ms == 10000 ? QStringLiteral("WAIT") : QStringLiteral("other wait")); });
    Form1->SpeedButton7->click();
    mark(QString());
    QStringList expected = {"SetDiSEqCSwitchPort 3", "SetDiSEqCSwitchPort 3",
                            "SetDiSEqCSwitchPort 3"};
    for (int code : kCodes)
        expected << QStringLiteral("SetSatPatRate %1").arg(code)
                 << "TuneSatChannel 4000 3900 0 10750"
                 << "MSG"
                 << "WAIT"
                 << "QuerySignal";
    QCOMPARE(trace, expected);
}

void TestFec::mark_data()
{
    QTest::addColumn<int>("quality");
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("marked");
    QTest::newRow("quality 0, high level") << 0 << 99 << false;
    QTest::newRow("quality 1, no level") << 1 << 0 << true;
    QTest::newRow("negative quality") << -4 << 60 << false;
    QTest::newRow("negative level") << 20 << -7 << true;
}

void TestFec::mark()
{
    QFETCH(int, quality);
    QFETCH(int, level);
    QFETCH(bool, marked);
    ProgramFixture f;
    setFields("12000", "27500", 0);
    f.sim.pushReading(quality, level);
    Form1->SpeedButton7->click();
    QCOMPARE(Form6->ListBox1->item(4)->text(),
             resultLine(0, level, quality) + (marked ? kMark : QString()));
}

void TestFec::secondSearchClearsList()
{
    ProgramFixture f;
    setFields("12000", "27500", 0);
    Form1->SpeedButton7->click();
    setFields("12100", "30000", 0);
    Form1->SpeedButton7->click();
    QCOMPARE(Form6->ListBox1->count(), 24); // header, 19 tries, the summary
    QCOMPARE(Form6->ListBox1->item(1)->text(), QStringLiteral("Заданная частота:12100"));
}

void TestFec::pressAgainWhileRunningIsIgnored()
{
    ProgramFixture f;
    setFields("12000", "27500", 0);
    int points = 0;
    // Pressed at the first two tries: a refused press must leave the search
    // marked running, or the next one starts a search inside this one.
    platform::setProcessMessagesHook([&] {
        if (++points <= 2) {
            setFields("12100", "30000", 0);
            Form1->SpeedButton7->click();
        }
    });
    f.sim.clearJournal();
    Form1->SpeedButton7->click();
    // One search of 19 tries, each line under its own setting's name.
    QCOMPARE(points, 19);
    QCOMPARE(f.sim.journal().filter(QStringLiteral("TuneSatChannel")).size(), 19);
    const QStringList lines = listLines();
    QCOMPARE(lines.size(), 24); // header, 19 tries, the summary of none
    QCOMPARE(lines[1], QStringLiteral("Заданная частота:12000"));
    for (int i = 0; i < 19; ++i)
        QVERIFY2(lines[4 + i].startsWith(QStringLiteral("FEC: ") + kNames[i] + " |"),
                 qPrintable(lines[4 + i]));
    // Once it has ended, the button starts a search again.
    platform::setProcessMessagesHook({});
    Form1->SpeedButton7->click();
    QCOMPARE(listLines()[1], QStringLiteral("Заданная частота:12100"));
}

void TestFec::emptyFieldDoesNothing_data()
{
    QTest::addColumn<QString>("frequency");
    QTest::addColumn<QString>("symbolRate");
    QTest::newRow("frequency") << ""
                               << "27500";
    QTest::newRow("symbol rate") << "12000"
                                 << "";
}

void TestFec::emptyFieldDoesNothing()
{
    QFETCH(QString, frequency);
    QFETCH(QString, symbolRate);
    ProgramFixture f;
    setFields(frequency, symbolRate, 0);
    f.sim.clearJournal();
    Form1->SpeedButton7->click();
    QVERIFY(!Form6->isVisible());
    QVERIFY(f.sim.journal().isEmpty());
    QVERIFY(f.waits.isEmpty());
    QCOMPARE(int(MeterState), 0);
    QVERIFY(Form1->SpeedButton1->isEnabled());
}

void TestFec::conversionError_data()
{
    QTest::addColumn<QString>("frequency");
    QTest::addColumn<QString>("symbolRate");
    QTest::addColumn<QString>("customLof");
    QTest::addColumn<QString>("error");
    QTest::newRow("frequency") << "12 000"
                               << "27500"
                               << ""
                               << "'12 000' is not a valid integer value";
    QTest::newRow("both: symbol rate first") << "x"
                                             << "y"
                                             << ""
                                             << "'y' is not a valid integer value";
    QTest::newRow("custom LOF") << "12000"
                                << "27500"
                                << "9750a"
                                << "'9750a' is not a valid integer value";
}

void TestFec::conversionError()
{
    QFETCH(QString, frequency);
    QFETCH(QString, symbolRate);
    QFETCH(QString, customLof);
    QFETCH(QString, error);
    ProgramFixture f;
    setFields(frequency, symbolRate, 0);
    if (!customLof.isEmpty()) {
        Form1->ComboBox5->setCurrentIndex(2);
        Form1->Edit3->setText(customLof);
    }
    f.sim.clearJournal();
    Form1->SpeedButton7->click();
    QCOMPARE(f.dialogs.errors, QStringList{error});
    QVERIFY(Form6->isVisible());
    QCOMPARE(listLines(), (QStringList{"поиск fec для DVB-S2", "Заданная частота:" + frequency,
                                       "Заданная скорость: " + symbolRate,
                                       "Заданная поляризация: Вертикальная"}));
    QCOMPARE(int(MeterState), 1);
    QVERIFY(!Form1->SpeedButton1->isEnabled());
    QVERIFY(!Form1->SpeedButton3->isEnabled());
    QVERIFY(f.sim.journal().isEmpty());
    QVERIFY(f.waits.isEmpty());
}

void TestFec::missingLibrary()
{
    FixtureOptions o;
    o.libraryDir = testing_support::missingLibraryDir();
    ProgramFixture f(o);
    setFields("12000", "27500", 0);
    Form1->ComboBox2->setCurrentIndex(1); // the DiSEqC port is skipped in silence
    Form1->SpeedButton7->click();
    QCOMPARE(f.dialogs.messages, QStringList(19 * 3, QStringLiteral("Функция не найдена")));
    QCOMPARE(Form6->ListBox1->count(), 24);
    for (int i = 0; i < 19; ++i)
        QCOMPARE(Form6->ListBox1->item(4 + i)->text(), resultLine(i, 0, 0));
    QCOMPARE(Form6->ListBox1->item(23)->text(),
             QStringLiteral("Итог: ни одна настройка не дала сигнала."));
    QCOMPARE(f.waits.size(), 19);
}

ORVANTA_TEST(TestFec)
// What a front end without windows calls: the same tries on a tuning of its
// own, the main window's tuning and windows untouched.
void TestFec::searchWithoutWindows()
{
    ProgramFixture f;
    TuneFrequency = 1234;
    TuneFecCode = 12;
    for (int i = 0; i < 19; ++i)
        f.sim.pushReading(i == 3 ? 55 : 0, 40 + i);
    f.sim.clearJournal();
    receiver::Tuning tuning;
    tuning.frequencyMHz = 11766;
    tuning.symbolRateKs = 27500;
    tuning.polarization = 1;
    tuning.lofMHz = 10600;
    QStringList lines;
    scan::searchFecSettings(DeviceLibrary, tuning,
                            [&lines](const QString &line) { lines << line; });

    QStringList expected, journal;
    for (int i = 0; i < 19; ++i) {
        expected << resultLine(i, 40 + i, i == 3 ? 55 : 0) + (i == 3 ? kMark : QString());
        journal << QStringLiteral("SetSatPatRate %1").arg(kCodes[i])
                << "TuneSatChannel 27500 11766 1 10600"
                << "QuerySignal";
    }
    QCOMPARE(lines, expected);
    QCOMPARE(f.sim.journal(), journal);
    QCOMPARE(f.waits, QList<int>(19, 10000));
    QCOMPARE(int(tuning.fecCode), 114);
    QCOMPARE(TuneFrequency, 1234);
    QCOMPARE(int(TuneFecCode), 12);
    QVERIFY(!Form6.created());
}

#include "test_fec.moc"
