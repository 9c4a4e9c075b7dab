#include "app/form1.h"
#include "app/form2.h"
#include "app/globals.h"
#include "tests/support/fixture.h"
#include "tests/support/testmain.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using testing_support::FixtureOptions;
using testing_support::ProgramFixture;

namespace {

QByteArray listFile(const QString &satellite, const QStringList &lines)
{
    QByteArray bytes = "[SATTYPE]\r\n2=" + satellite.toUtf8() + "\r\n[DVB]\r\n0=1\r\n";
    for (int i = 0; i < lines.size(); ++i)
        bytes += QByteArray::number(i + 1) + "=" + lines[i].toUtf8() + "\r\n";
    return bytes;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void scanSatellite(ProgramFixture &f, const QString &name)
{
    Form1->ComboBox3->setCurrentIndex(Form1->ComboBox3->findText(name));
    Form1->ComboBox3Change();
    Q_UNUSED(f);
    Form1->SpeedButton3Click();
}

const QString kRule(25, QLatin1Char('-'));

} // namespace

class TestReport : public QObject
{
    Q_OBJECT
private slots:
    void savesLinesAndBlocks_data();
    void savesLinesAndBlocks();
    void encodesWindows1251WithCrLf();
    void cancelledDialogKeepsTheBlock();
    void failedSaveShowsErrorAndKeepsList();
};

void TestReport::savesLinesAndBlocks_data()
{
    QTest::addColumn<QString>("satellite");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<int>("saves");
    QTest::addColumn<QStringList>("expected"); // the file of the last save
    QTest::addColumn<QByteArray>("file");      // the same as bytes, Windows-1251 and CR LF
    const QStringList results{
        "Транспондер: 11766,H,27500,34,DVB-S   |Качество сигнала-70   |Уровень сигнала-80",
        "Транспондер: 12000,V,27500   |Качество сигнала-0   |Уровень сигнала-3"};
    const QStringList block{kRule,         "Информация", "Спутник - Hot Bird", "Транспондеров : 2",
                            "Найдено : 1", kRule};
    // The bytes are spelled out here, independent of the program's own encoder.
    const QByteArray rule = "-------------------------\r\n";
    const QByteArray transponder = "\xD2\xF0\xE0\xED\xF1\xEF\xEE\xED\xE4\xE5\xF0"; // Транспондер
    const QByteArray quality =
        "\xCA\xE0\xF7\xE5\xF1\xF2\xE2\xEE \xF1\xE8\xE3\xED\xE0\xEB\xE0"; // Качество сигнала
    const QByteArray level =
        "\xD3\xF0\xEE\xE2\xE5\xED\xFC \xF1\xE8\xE3\xED\xE0\xEB\xE0"; // Уровень сигнала
    const QByteArray resultBytes = transponder + ": 11766,H,27500,34,DVB-S   |" + quality +
                                   "-70   |" + level + "-80\r\n" + transponder +
                                   ": 12000,V,27500   |" + quality + "-0   |" + level + "-3\r\n";
    auto blockBytes = [&](const QByteArray &satellite, const QByteArray &lines,
                          const QByteArray &found) {
        return rule + "\xC8\xED\xF4\xEE\xF0\xEC\xE0\xF6\xE8\xFF\r\n"    // Информация
               + "\xD1\xEF\xF3\xF2\xED\xE8\xEA - " + satellite + "\r\n" // Спутник -
               + transponder + "\xEE\xE2 : " + lines + "\r\n"       // Транспондеров :
               + "\xCD\xE0\xE9\xE4\xE5\xED\xEE : " + found + "\r\n" // Найдено :
               + rule;
    };
    const QByteArray commentBytes =
        "\xCA\xEE\xEC\xEC\xE5\xED\xF2\xE0\xF0\xE8\xE8\r\n" // Комментарии
        "\xFF\xF1\xED\xEE, 19 \xE4\xC1\r\n";               // ясно, 19 дБ
    QTest::newRow("no comment") << "Hot Bird"
                                << "" << 1 << results + block
                                << resultBytes + blockBytes("Hot Bird", "2", "1");
    const QStringList commented = block + QStringList{"Комментарии", "ясно, 19 дБ"};
    const QByteArray commentedBytes = blockBytes("Hot Bird", "2", "1") + commentBytes;
    QTest::newRow("comment, two saves") << "Hot Bird"
                                        << "ясно, 19 дБ" << 2 << results + commented + commented
                                        << resultBytes + commentedBytes + commentedBytes;
    QTest::newRow("no lines")
        << "Empty"
        << "" << 1
        << QStringList{kRule,         "Информация", "Спутник - Empty", "Транспондеров : 0",
                       "Найдено : 0", kRule}
        << blockBytes("Empty", "0", "0");
}

void TestReport::savesLinesAndBlocks()
{
    QFETCH(QString, satellite);
    QFETCH(QString, comment);
    QFETCH(int, saves);
    QFETCH(QStringList, expected);
    QFETCH(QByteArray, file);
    FixtureOptions o;
    o.lists[QStringLiteral("hb.ini")] =
        listFile(QStringLiteral("Hot Bird"), {"11766,H,27500,34,DVB-S", "12000,V,27500"});
    o.lists[QStringLiteral("empty.ini")] = listFile(QStringLiteral("Empty"), {});
    ProgramFixture f(o);
    f.sim.pushReading(70, 80);
    f.sim.pushReading(0, 3);
    scanSatellite(f, satellite);
    Form2->Edit1->setText(comment);
    for (int n = 1; n <= saves; ++n) {
        f.dialogs.answers << f.path(QStringLiteral("report%1").arg(n));
        Form2->SpeedButton1->click();
    }
    // The dialog's default extension makes "reportN" "reportN.txt".
    QCOMPARE(f.dialogs.requests.size(), saves);
    QCOMPARE(f.dialogs.requests.first().defaultSuffix, QStringLiteral("txt"));
    QCOMPARE(readAll(f.path(QStringLiteral("report%1.txt").arg(saves))), file);
    QCOMPARE(Form2->lines(), expected); // the blocks stay in the list
    QVERIFY(f.dialogs.errors.isEmpty());
}

// Spelled out once in bytes, independent of the program's own encoder.
void TestReport::encodesWindows1251WithCrLf()
{
    FixtureOptions o;
    o.lists[QStringLiteral("e.ini")] = listFile(QStringLiteral("E"), {});
    ProgramFixture f(o);
    scanSatellite(f, QStringLiteral("E"));
    f.dialogs.answers << f.path(QStringLiteral("r.txt"));
    Form2->SpeedButton1->click();
    const QByteArray bytes = readAll(f.path(QStringLiteral("r.txt")));
    QVERIFY(bytes.startsWith("-------------------------\r\n"
                             "\xC8\xED\xF4\xEE\xF0\xEC\xE0\xF6\xE8\xFF\r\n" // Информация
                             "\xD1\xEF\xF3\xF2\xED\xE8\xEA - E\r\n"));      // Спутник - E
    QVERIFY(bytes.endsWith("-------------------------\r\n"));
    QCOMPARE(bytes.count('\n'), 6);
    QCOMPARE(bytes.count("\r\n"), 6);
}

void TestReport::cancelledDialogKeepsTheBlock()
{
    FixtureOptions o;
    o.lists[QStringLiteral("e.ini")] = listFile(QStringLiteral("E"), {});
    ProgramFixture f(o);
    scanSatellite(f, QStringLiteral("E"));
    Form2->SpeedButton1->click(); // no answer queued: cancelled
    QCOMPARE(Form2->lines().size(), 6);
    f.dialogs.answers << f.path(QStringLiteral("r.txt"));
    Form2->SpeedButton1->click();
    QCOMPARE(readAll(f.path(QStringLiteral("r.txt"))).count("\r\n"), 12);
    QCOMPARE(QDir(f.path(QString())).entryList(QDir::Files), QStringList{"r.txt"});
}

void TestReport::failedSaveShowsErrorAndKeepsList()
{
    FixtureOptions o;
    o.lists[QStringLiteral("e.ini")] = listFile(QStringLiteral("E"), {});
    ProgramFixture f(o);
    scanSatellite(f, QStringLiteral("E"));
    const QString target = f.path(QStringLiteral("no/such/dir/r.txt"));
    f.dialogs.answers << target;
    Form2->SpeedButton1->click();
    QCOMPARE(f.dialogs.errors.size(), 1);
    QCOMPARE(
        f.dialogs.errors.first(),
        QStringLiteral("Не удаётся создать файл \"%1\". No such file or directory").arg(target));
    QCOMPARE(Form2->lines().size(), 6);
}

ORVANTA_TEST(TestReport)
#include "test_report.moc"
