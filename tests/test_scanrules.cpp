#include "platform/errors.h"
#include "receiver/tuning.h"
#include "scan/scanmeasure.h"
#include "scan/scanrules.h"
#include "tests/support/testmain.h"
#include "widgets/chart.h"

#include <QTest>
#include <climits>

using namespace scan;

class TestScanRules : public QObject
{
    Q_OBJECT
private slots:
    void splitsCaughtOverCharts_data();
    void splitsCaughtOverCharts();
    void coloursByQualityBand_data();
    void coloursByQualityBand();
    void averagesByTruncation_data();
    void averagesByTruncation();
    void resultLineIsExact();
    void caughtTableStopsAtItsEnd();
    void namesChartImages_data();
    void namesChartImages();
    void tuningOfALine_data();
    void tuningOfALine();
    void lineThatDoesNotConvert_data();
    void lineThatDoesNotConvert();
    void lofRule_data();
    void lofRule();
};

void TestScanRules::splitsCaughtOverCharts_data()
{
    QTest::addColumn<int>("caught");
    QTest::addColumn<QList<int>>("perChart"); // bars on Chart1, Chart2, Chart3
    QTest::addColumn<QList<int>>("firstX");   // first x on each chart in use
    QTest::addColumn<QList<int>>("lastX");
    QTest::newRow("none") << 0 << QList<int>{0, 0, 0} << QList<int>{} << QList<int>{};
    QTest::newRow("59") << 59 << QList<int>{59, 0, 0} << QList<int>{1} << QList<int>{59};
    QTest::newRow("60") << 60 << QList<int>{30, 30, 0} << QList<int>{1, 1} << QList<int>{30, 30};
    QTest::newRow("61") << 61 << QList<int>{30, 31, 0} << QList<int>{1, 1} << QList<int>{30, 31};
    QTest::newRow("119") << 119 << QList<int>{59, 60, 0} << QList<int>{1, 1} << QList<int>{59, 60};
    QTest::newRow("120") << 120 << QList<int>{40, 41, 39} << QList<int>{1, 1, 2}
                         << QList<int>{40, 41, 40};
    QTest::newRow("121") << 121 << QList<int>{40, 41, 40} << QList<int>{1, 1, 2}
                         << QList<int>{40, 41, 41};
    // What the scan charts of 1001 catches: the 1000 the table keeps.
    QTest::newRow("1000 kept of 1001")
        << 1000 << QList<int>{333, 334, 333} << QList<int>{1, 1, 2} << QList<int>{333, 334, 334};
}

void TestScanRules::splitsCaughtOverCharts()
{
    QFETCH(int, caught);
    QFETCH(QList<int>, perChart);
    QFETCH(QList<int>, firstX);
    QFETCH(QList<int>, lastX);
    const QList<BarPlace> places = barPlaces(caught);
    QCOMPARE(places.size(), caught);
    QList<int> count{0, 0, 0}, first, last;
    int previousChart = 0;
    for (const BarPlace &p : places) {
        QVERIFY(p.chart >= previousChart); // charts fill one after the other
        ++count[p.chart - 1];
        if (p.chart != previousChart) {
            first << p.x;
            last << p.x;
        } else {
            QCOMPARE(p.x, last.last() + 1); // positions follow without gaps
            last.last() = p.x;
        }
        previousChart = p.chart;
    }
    QCOMPARE(count, perChart);
    QCOMPARE(first, firstX);
    QCOMPARE(last, lastX);
}

void TestScanRules::coloursByQualityBand_data()
{
    QTest::addColumn<int>("quality");
    QTest::addColumn<QColor>("colour");
    const QColor red(255, 0, 0), blue(0, 0, 255), green(0, 128, 0);
    QTest::newRow("1") << 1 << red;
    QTest::newRow("40") << 40 << red;
    QTest::newRow("41") << 41 << blue;
    QTest::newRow("55") << 55 << blue;
    QTest::newRow("56") << 56 << green;
    QTest::newRow("100") << 100 << green;
}

void TestScanRules::coloursByQualityBand()
{
    QFETCH(int, quality);
    QFETCH(QColor, colour);
    QCOMPARE(barColour(quality), colour);
}

void TestScanRules::averagesByTruncation_data()
{
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("c");
    QTest::addColumn<int>("mean");
    QTest::newRow("0 0 2") << 0 << 0 << 2 << 0;
    QTest::newRow("70 71 71") << 70 << 71 << 71 << 70;
    QTest::newRow("70 71 72") << 70 << 71 << 72 << 71;
    QTest::newRow("-1 -1 0 toward zero") << -1 << -1 << 0 << 0;
    QTest::newRow("-4 -4 -3 toward zero") << -4 << -4 << -3 << -3;
    QTest::newRow("wide sum") << INT_MAX << INT_MAX << INT_MAX << INT_MAX;
}

void TestScanRules::averagesByTruncation()
{
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(int, c);
    QFETCH(int, mean);
    QCOMPARE(truncatingAverage(a, b, c), mean);
}

void TestScanRules::resultLineIsExact()
{
    QCOMPARE(resultLine(QStringLiteral("11766,H,27500,34,DVB-S"), 70, -3),
             QStringLiteral("Транспондер: 11766,H,27500,34,DVB-S   |Качество сигнала-70   "
                            "|Уровень сигнала--3"));
}

void TestScanRules::caughtTableStopsAtItsEnd()
{
    CaughtTable t;
    for (int i = 1; i <= CaughtTable::kCapacity; ++i)
        QVERIFY(t.add(QString::number(i), i % 100 + 1));
    QVERIFY(!t.add(QStringLiteral("overflow"), 50));
    QCOMPARE(t.caught(), CaughtTable::kCapacity + 1);
    QCOMPARE(t.entries().size(), CaughtTable::kCapacity);
    QCOMPARE(t.entries().last().label, QStringLiteral("1000"));
    t.clear();
    QCOMPARE(t.caught(), 0);
    QVERIFY(t.entries().isEmpty());
}

void TestScanRules::namesChartImages_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<int>("caught");
    QTest::addColumn<QStringList>("names");
    const QString d = QStringLiteral("/r/");
    QTest::newRow("60") << d + "sat.bmp" << 60 << QStringList{d + "sat.bmp"};
    QTest::newRow("61") << d + "sat.bmp" << 61 << QStringList{d + "sat.bmp", d + "sat-2.bmp"};
    QTest::newRow("120") << d + "sat.bmp" << 120 << QStringList{d + "sat.bmp", d + "sat-2.bmp"};
    QTest::newRow("121") << d + "sat.bmp" << 121
                         << QStringList{d + "sat.bmp", d + "sat-2.bmp", d + "sat-3.bmp"};
    QTest::newRow("capitals") << d + "sat.BMP" << 121
                              << QStringList{d + "sat.BMP", d + "sat-2.bmp", d + "sat-3.bmp"};
    QTest::newRow("other extension")
        << d + "sat.png" << 61 << QStringList{d + "sat.png", d + "sat-2.bmp"};
    QTest::newRow("first .bmp") << d + "a.bmp.bmp" << 121
                                << QStringList{d + "a.bmp.bmp", d + "a-2.bmp", d + "a-3.bmp"};
    QTest::newRow(".bmp in folder") << QStringLiteral("/r.bmp/sat.bmp") << 61
                                    << QStringList{"/r.bmp/sat.bmp", "/r.bmp/sat-2.bmp"};
}

void TestScanRules::namesChartImages()
{
    QFETCH(QString, chosen);
    QFETCH(int, caught);
    QFETCH(QStringList, names);
    QCOMPARE(chartFileNames(chosen, caught), names);
}

// The one LOF rule, for every converter kind, at the edges of its bands.
void TestScanRules::lofRule_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("customLof"); // 0: none typed
    QTest::addColumn<int>("frequency");
    QTest::addColumn<int>("lof");
    using K = receiver::LnbKind;
    const struct
    {
        const char *name;
        K kind;
        int custom, frequency, lof;
    } rows[] = {
        {"universal, low band top", K::Universal, 0, 11700, 9750},
        {"universal, high band", K::Universal, 0, 11701, 10600},
        {"universal, C band", K::Universal, 0, 9999, 5150},
        {"universal, Ku from 10000", K::Universal, 0, 10000, 9750},
        {"circular", K::Circular, 0, 12000, 10750},
        {"circular in C band", K::Circular, 0, 3700, 10750},
        {"custom typed", K::Custom, 10000, 11766, 10000},
        {"custom without LOF is universal", K::Custom, 0, 12000, 10600},
        {"custom without LOF, C band", K::Custom, 0, 3880, 5150},
        {"blind search, high band", K::UniversalKu, 0, 11701, 10600},
        {"blind search has no C band", K::UniversalKu, 0, 3880, 9750},
    };
    for (const auto &r : rows)
        QTest::newRow(r.name) << int(r.kind) << r.custom << r.frequency << r.lof;
}

void TestScanRules::lofRule()
{
    QFETCH(int, kind);
    QFETCH(int, customLof);
    QFETCH(int, frequency);
    receiver::Lnb lnb{receiver::LnbKind(kind), std::nullopt};
    if (customLof)
        lnb.customLofMHz = customLof;
    QTEST(receiver::lofFor(frequency, lnb), "lof");
}

ORVANTA_TEST(TestScanRules)
void TestScanRules::tuningOfALine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("fecIndexBefore");
    QTest::addColumn<QString>("lnb");
    QTest::addColumn<QString>("customLof");
    QTest::addColumn<int>("frequency");
    QTest::addColumn<int>("symbolRate");
    QTest::addColumn<int>("polarization");
    QTest::addColumn<int>("lof");
    QTest::addColumn<int>("fecCode");
    QTest::addColumn<int>("fecIndexAfter");
    const QString linear = receiver::kLnbLinear;
    QTest::newRow("DVB-S, high band")
        << "11766,H,27500,34,DVB-S" << 0 << linear << "" << 11766 << 27500 << 1 << 10600 << 34 << 2;
    QTest::newRow("S2 takes 8PSK")
        << "12149,L,22000,23,S2" << 0 << linear << "" << 12149 << 22000 << 1 << 10600 << 110 << 14;
    QTest::newRow("S2;QPSK takes QPSK") << "12149,R,22000,23,S2;QPSK" << 0 << linear << "" << 12149
                                        << 22000 << 0 << 10600 << 103 << 7;
    QTest::newRow("no FEC sends 0 whatever the entry")
        << "10719,V,27500" << 16 << linear << "" << 10719 << 27500 << 0 << 9750 << 0 << -1;
    QTest::newRow("no entry yet sends 0")
        << "10719,V,27500" << -1 << linear << "" << 10719 << 27500 << 0 << 9750 << 0 << -1;
    QTest::newRow("C band") << "3880,X,27500,34,DVB-S" << 0 << linear << "" << 3880 << 27500 << 0
                            << 5150 << 34 << 2;
    QTest::newRow("circular LNB") << "11766,R,27500,78,DVB-S" << 0
                                  << QString(receiver::kLnbCircular) << "" << 11766 << 27500 << 0
                                  << 10750 << 78 << 4;
    QTest::newRow("typed LOF") << "11766,H,27500,56,DVB-S" << 0 << QString(receiver::kLnbOther)
                               << "10000" << 11766 << 27500 << 1 << 10000 << 56 << 3;
}

void TestScanRules::tuningOfALine()
{
    QFETCH(QString, line);
    QFETCH(int, fecIndexBefore);
    QFETCH(QString, lnb);
    QFETCH(QString, customLof);
    int fecIndex = fecIndexBefore;
    const receiver::Tuning t = scan::scanLineTuning(line, fecIndex, [&] {
        const int kind = int(
            QStringList{receiver::kLnbLinear, receiver::kLnbCircular, receiver::kLnbOther}.indexOf(
                lnb));
        return receiver::Lnb{receiver::lnbKindForIndex(kind),
                             receiver::customLofFromText(customLof)};
    });
    QTEST(t.frequencyMHz, "frequency");
    QTEST(t.symbolRateKs, "symbolRate");
    QTEST(t.polarization, "polarization");
    QTEST(t.lofMHz, "lof");
    QTEST(int(t.fecCode), "fecCode");
    QTEST(fecIndex, "fecIndexAfter");
}

void TestScanRules::lineThatDoesNotConvert_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("customLof");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("fecIndexAfter");
    // The frequency fails before the line's FEC is looked at; the symbol rate
    // and the typed LOF after it.
    QTest::newRow("frequency") << "abc,V,27500,23,S2"
                               << ""
                               << "'abc' is not a valid integer value" << 0;
    QTest::newRow("symbol rate") << "10800,V,27 500,23,S2"
                                 << ""
                                 << "'27 500' is not a valid integer value" << 14;
    QTest::newRow("typed LOF") << "10800,V,27500,23,S2"
                               << "x"
                               << "'x' is not a valid integer value" << 14;
}

void TestScanRules::lineThatDoesNotConvert()
{
    QFETCH(QString, line);
    QFETCH(QString, customLof);
    QFETCH(QString, error);
    int fecIndex = 0;
    try {
        scan::scanLineTuning(line, fecIndex, [&] {
            return receiver::Lnb{receiver::LnbKind::Custom, receiver::customLofFromText(customLof)};
        });
        QFAIL("no conversion error");
    } catch (const platform::ConvertError &e) {
        QCOMPARE(e.message(), error);
    }
    QTEST(fecIndex, "fecIndexAfter");
}

#include "test_scanrules.moc"
