#include "app/form1.h"
#include "app/form2.h"
#include "app/form3.h"
#include "app/form4.h"
#include "app/form5.h"
#include "app/form7.h"
#include "app/globals.h"
#include "receiver/device.h"
#include "tests/support/fixture.h"
#include "tests/support/testmain.h"
#include "widgets/widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <fcntl.h>

using testing_support::FixtureOptions;
using testing_support::ProgramFixture;

namespace {
QByteArray list(const QByteArray &name, const QByteArray &lines)
{
    return "[SATTYPE]\r\n1=0130\r\n2=" + name + "\r\n[DVB]\r\n0=9\r\n" + lines;
}
const QString kNotFound = QStringLiteral("Функция не найдена");
} // namespace

class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    void listsPairedWithFiles();
    void listOrderAndText_data();
    void listOrderAndText();
    void initialisesReceiverAndFillsList();
    void missingLibraryComplainsOnlyAtClose();
    void matchingDirectoryIsSkipped();
    void controlTable_data();
    void controlTable();
    void startState();
    void choosingSatellite();
    void removedFileKeepsList();
    void choosingTransponder_data();
    void choosingTransponder();
    void closeStopsAndReleases();
    void windowsCentredAndPictured();
    void windowsMadeAtFirstUse();
    void statusTextOnceWindowAppears();
    void statusTextWhenReceiverDisappears();
    void noStatusTextNoMessage();
};

void TestStartup::listsPairedWithFiles()
{
    FixtureOptions o;
    o.lists["a.ini"] = list("Alpha", "1=10719,V,27500\r\n");
    o.lists["b.ini.old"] = list("Beta", "1=11000,H,22000\r\n2=11100,H,22000\r\n");
    o.lists["c.txt"] = list("Gamma", "");
    o.lists["nameless.INI"] = "[DVB]\r\n1=12000,V,27500\r\n";
    o.lists["d.initial"] = list("Delta", "");
    ProgramFixture f(o);
    QCOMPARE(SatelliteFileCount, 4);
    QCOMPARE(Form1->ComboBox3->count(), 4);
    QCOMPARE(WorkDir, QDir::currentPath());
    QVERIFY(WorkDir != QStringLiteral(ORVANTA_BINARY_DIR));
    const QMap<QString, QString> names = {
        {"a.ini", "Alpha"}, {"b.ini.old", "Beta"}, {"nameless.INI", ""}, {"d.initial", "Delta"}};
    for (int i = 0; i < SatelliteFileCount; ++i) {
        QVERIFY(names.contains(SatelliteFiles[i]));
        QCOMPARE(Form1->ComboBox3->itemText(i), names[SatelliteFiles[i]]);
    }
    // Choosing each item opens its own file.
    for (int i = 0; i < SatelliteFileCount; ++i) {
        Form1->ComboBox3->setCurrentIndex(i);
        Form1->ComboBox3Change();
        const int expected =
            SatelliteFiles[i] == "b.ini.old" ? 2 : (SatelliteFiles[i] == "d.initial" ? 0 : 1);
        QCOMPARE(Form1->ComboBox4->count(), expected);
    }
}

// Files are listed by name regardless of case (ties by their bytes); names and
// lines are UTF-8 when they are valid UTF-8 with a multi-byte sequence, else
// Windows-1251, and files open by their bytes whatever their names' encoding.
void TestStartup::listOrderAndText_data()
{
    QTest::addColumn<QList<QByteArray>>("files"); // file names as bytes, each a list
    QTest::addColumn<QList<QByteArray>>("satelliteNames");
    QTest::addColumn<QStringList>("shownFiles"); // sorted
    QTest::addColumn<QStringList>("shownNames");
    QTest::newRow("by name regardless of case")
        << QList<QByteArray>{"c.INI", "a.ini", "B.ini"} << QList<QByteArray>{"C", "A", "B"}
        << QStringList{"a.ini", "B.ini", "c.INI"} << QStringList{"A", "B", "C"};
    QTest::newRow("ties by bytes")
        << QList<QByteArray>{"x.ini", "X.ini"} << QList<QByteArray>{"small", "capital"}
        << QStringList{"X.ini", "x.ini"} << QStringList{"capital", "small"};
    QTest::newRow("UTF-8 name and text")
        << QList<QByteArray>{"\xd0\xa1\xd0\xbf\xd1\x83\xd1\x82\xd0\xbd\xd0\xb8\xd0\xba.ini"}
        << QList<QByteArray>{"T\xc3\xbcrksat 42E"} << QStringList{"Спутник.ini"}
        << QStringList{"Türksat 42E"};
    QTest::newRow("Windows-1251 name and text")
        << QList<QByteArray>{"\xd1\xef\xf3\xf2\xed\xe8\xea.ini"}
        << QList<QByteArray>{"\xd2\xe5\xf1\xf2"} << QStringList{"Спутник.ini"}
        << QStringList{"Тест"};
    // A byte that is no UTF-8 on its own (Latin-1 ü) is read as Windows-1251.
    QTest::newRow("lone high byte") << QList<QByteArray>{"t.ini"} << QList<QByteArray>{"T\xfcrksat"}
                                    << QStringList{"t.ini"} << QStringList{"Tьrksat"};
    QTest::newRow("overlong form is no UTF-8")
        << QList<QByteArray>{"o.ini"} << QList<QByteArray>{"\xc0\xaf"} << QStringList{"o.ini"}
        << QStringList{"АЇ"};
}

void TestStartup::listOrderAndText()
{
    QFETCH(QList<QByteArray>, files);
    QFETCH(QList<QByteArray>, satelliteNames);
    QFETCH(QStringList, shownFiles);
    QFETCH(QStringList, shownNames);
    FixtureOptions o;
    o.createForms = false;
    ProgramFixture f(o);
    for (int i = 0; i < files.size(); ++i) {
        const QByteArray path = QFile::encodeName(f.path("Transponders/")) + files[i];
        QFile out;
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        QVERIFY(fd >= 0);
        QVERIFY(out.open(fd, QIODevice::WriteOnly, QFile::AutoCloseHandle));
        // The entry repeats the name: each item must open its own file.
        out.write(list(satelliteNames[i], "1=10000,V,27500," + satelliteNames[i] + "\r\n"));
        out.close();
    }
    f.start();
    QVERIFY(f.dialogs.errors.isEmpty());
    QCOMPARE(SatelliteFiles, shownFiles);
    QStringList names;
    for (int i = 0; i < Form1->ComboBox3->count(); ++i)
        names << Form1->ComboBox3->itemText(i);
    QCOMPARE(names, shownNames);
    // Each item opens its own file, by its bytes.
    for (int i = 0; i < Form1->ComboBox3->count(); ++i) {
        Form1->ComboBox3->setCurrentIndex(i);
        Form1->ComboBox3Change();
        QVERIFY(f.dialogs.errors.isEmpty());
        QCOMPARE(Form1->ComboBox4->count(), 1);
        QCOMPARE(Form1->ComboBox4->itemText(0), QStringLiteral("10000,V,27500,") + shownNames[i]);
    }
}

void TestStartup::initialisesReceiverAndFillsList()
{
    FixtureOptions o;
    o.lists["a.ini"] = list("Hot Bird", "1=10719,V,27500,34\r\n");
    ProgramFixture f(o);
    QCOMPARE(Form1->ComboBox3->count(), 1);
    QCOMPARE(Form1->ComboBox3->itemText(0), QStringLiteral("Hot Bird"));
    QCOMPARE(Form1->ComboBox3->currentIndex(), -1);
    QVERIFY(DeviceLibrary != nullptr);
    QCOMPARE(f.sim.journal(), QStringList{"InitDevCtl"});
    QVERIFY(f.dialogs.messages.isEmpty());
}

void TestStartup::missingLibraryComplainsOnlyAtClose()
{
    FixtureOptions o;
    o.libraryDir = testing_support::missingLibraryDir();
    ProgramFixture f(o);
    QVERIFY(DeviceLibrary == nullptr);
    QVERIFY(f.dialogs.messages.isEmpty());
    QCOMPARE(Form1->ComboBox5->currentIndex(), 0);
    Form1->close();
    QCOMPARE(f.dialogs.messages, QStringList{kNotFound});
}

void TestStartup::matchingDirectoryIsSkipped()
{
    FixtureOptions o;
    o.createForms = false;
    ProgramFixture f(o);
    f.writeList(QStringLiteral("a.ini"), list("Alpha", ""));
    QDir().mkpath(f.path("Transponders/folder.ini"));
    f.start();
    QCOMPARE(f.dialogs.errors,
             QStringList{QStringLiteral(
                 "Не удаётся прочитать список \"folder.ini\": Is a directory. Файл пропущен.")});
    // The readable list is listed, and nothing is chosen.
    QCOMPARE(Form1->ComboBox3->count(), 1);
    QCOMPARE(Form1->ComboBox3->currentIndex(), -1);
    // Start-up went on past the entry: choices made, the library loaded.
    QCOMPARE(Form1->ComboBox5->currentIndex(), 0);
    QCOMPARE(Form1->ComboBox2->currentIndex(), 0);
    QCOMPARE(Form1->ComboBox1->currentIndex(), 0);
    QVERIFY(DeviceLibrary != nullptr);
    Form1->close();
    QCOMPARE(f.dialogs.messages, QStringList{});
}

void TestStartup::controlTable_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place"); // width/height 0: auto-sized label
    QTest::addColumn<QString>("text");
    auto row = [](const char *n, QRect r, const QString &t = QString()) {
        QTest::newRow(n) << QString(n) << r << t;
    };
    row("Panel2", {8, 4, 513, 9});
    row("Label7", {8, 16, 0, 0}, "Спутник");
    row("ComboBox3", {8, 32, 233, 19});
    row("Label8", {8, 64, 0, 0}, "Транспондер выбранного спутника");
    row("ComboBox4", {8, 80, 233, 19});
    row("CheckBox1", {8, 112, 209, 17}, "Повышенная точность измерения");
    row("CheckBox2", {8, 136, 185, 17}, "Показывать только пойманные");
    row("CheckBox4", {8, 160, 233, 17}, "Построить графики качества сигналов");
    row("SpeedButton3", {8, 184, 241, 25}, "Сканирование всех транспондеров");
    row("Panel3", {8, 216, 241, 9});
    row("SpeedButton4", {8, 232, 129, 22}, "Слепой поиск");
    row("SpeedButton5", {136, 232, 113, 22}, "Поиск перебором");
    row("SpeedButton7", {8, 264, 129, 22}, "Подбор FEC DVB-S2");
    row("SpeedButton6", {136, 264, 113, 22}, "Лог сигнала");
    row("Panel1", {254, 8, 9, 281});
    row("Label3", {272, 24, 0, 0}, "Частота");
    row("Edit1", {400, 16, 121, 21}, "");
    row("Label4", {272, 48, 0, 0}, "Символьная скорость");
    row("Edit2", {400, 40, 121, 21}, "");
    row("Label5", {272, 72, 0, 0}, "Поляризация");
    row("ComboBox1", {400, 64, 121, 22});
    row("Label6", {272, 96, 0, 0}, "Diseq");
    row("ComboBox2", {400, 88, 121, 22});
    row("Label9", {272, 120, 0, 0}, "FEC");
    row("ComboBox6", {400, 112, 121, 19});
    row("Label1", {272, 144, 0, 0}, "Конвертор");
    row("ComboBox5", {400, 136, 121, 21});
    row("Label2", {272, 168, 0, 0}, "Частота");
    row("Edit3", {400, 160, 121, 21}, "");
    row("CheckBox3", {272, 192, 161, 17}, "Звуковое сопровождение");
    row("CheckBox5", {272, 216, 161, 17}, "Передавать в сеть");
    row("SpeedButton1", {272, 264, 129, 25}, "Залочить канал");
    row("SpeedButton2", {400, 264, 121, 25}, "Остановить");
}

void TestStartup::controlTable()
{
    QFETCH(QString, name);
    QFETCH(QRect, place);
    QFETCH(QString, text);
    ProgramFixture f;
    auto *w = Form1->findChild<QWidget *>(name);
    QVERIFY(w);
    QCOMPARE(w->pos(), place.topLeft());
    if (place.width() > 0)
        QCOMPARE(w->size(), place.size());
    if (auto *l = qobject_cast<QLabel *>(w))
        QCOMPARE(l->text(), text);
    if (auto *b = qobject_cast<QAbstractButton *>(w)) {
        QCOMPARE(b->text(), text);
        // A caption that does not fit its control would be cut.
        const int room =
            b->width() - (qobject_cast<QCheckBox *>(w) ? 20 : (b->icon().isNull() ? 6 : 26));
        QVERIFY2(b->fontMetrics().horizontalAdvance(text) <= room, qPrintable(name));
    }
    if (auto *e = qobject_cast<QLineEdit *>(w))
        QCOMPARE(e->text(), text);
    if (auto *b = qobject_cast<QPushButton *>(w))
        QCOMPARE(b->focusPolicy(), Qt::NoFocus);
}

void TestStartup::startState()
{
    ProgramFixture f;
    QCOMPARE(Form1->windowTitle(), QStringLiteral("Orvanta. Версия 2.01"));
    QCOMPARE(Form1->size(), QSize(529, 294));
    QCOMPARE(Form1->minimumSize(), Form1->maximumSize());
    QVERIFY(!(Form1->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(Form1->windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!Form1->ComboBox4->isEnabled());
    QVERIFY(!Form1->SpeedButton3->isEnabled());
    QVERIFY(!Form1->CheckBox1->isEnabled());
    QVERIFY(!Form1->SpeedButton5->isEnabled());
    QVERIFY(Form1->SpeedButton1->isEnabled());
    QVERIFY(Form1->Label2->isHidden());
    QVERIFY(Form1->Edit3->isHidden());
    QCOMPARE(Form1->ComboBox1->currentText(), QStringLiteral("Вертикальная"));
    QCOMPARE(Form1->ComboBox2->currentText(), QStringLiteral("Нет"));
    QCOMPARE(Form1->ComboBox5->currentText(), QStringLiteral("Линейный"));
    QCOMPARE(Form1->ComboBox6->count(), 19);
    QCOMPARE(Form1->ComboBox6->currentText(), QStringLiteral("DVB-S 3/4"));
    QCOMPARE(Form1->ComboBox6->itemText(0), QStringLiteral("DVB-S 1/2 "));
    QCOMPARE(Form1->ComboBox6->itemText(18), QStringLiteral("DVB-S2 8PSK 9/10"));
    QCOMPARE(Form1->LMDHiTimer1->interval(), 800);
    QCOMPARE(Form1->LMDHiTimer2->interval(), 10000);
    QVERIFY(!Form1->LMDHiTimer1->isActive() && !Form1->LMDHiTimer2->isActive());
    for (auto *c :
         {Form1->CheckBox1, Form1->CheckBox2, Form1->CheckBox3, Form1->CheckBox4, Form1->CheckBox5})
        QVERIFY(!c->isChecked());
    // Focus order from Edit1 through the fields; buttons are skipped.
    QWidget *expected[] = {Form1->Edit1,     Form1->Edit2,     Form1->ComboBox1, Form1->ComboBox2,
                           Form1->ComboBox3, Form1->ComboBox4, Form1->CheckBox1, Form1->CheckBox2,
                           Form1->CheckBox3, Form1->ComboBox5, Form1->Edit3,     Form1->CheckBox4,
                           Form1->ComboBox6, Form1->CheckBox5};
    auto nextFocusable = [](QWidget *w) {
        do
            w = w->nextInFocusChain();
        while (!(w->focusPolicy() & Qt::TabFocus));
        return w;
    };
    for (size_t i = 0; i + 1 < std::size(expected); ++i)
        QCOMPARE(nextFocusable(expected[i]), expected[i + 1]);
}

void TestStartup::choosingSatellite()
{
    FixtureOptions o;
    o.lists["a.ini"] = list("Alpha", "1=10719,V,27500\r\n0=x\r\n");
    o.lists["b.ini"] = "[DVB]\r\n1=12000,V,27500\r\n";
    ProgramFixture f(o);
    const int nameless = SatelliteFiles.indexOf("b.ini");
    const int named = 1 - nameless;
    // The nameless satellite lists its lines but enables nothing.
    Form1->ComboBox3->setCurrentIndex(nameless);
    Form1->ComboBox3Change();
    QCOMPARE(Form1->ComboBox4->count(), 1);
    QVERIFY(!Form1->ComboBox4->isEnabled() && !Form1->SpeedButton3->isEnabled() &&
            !Form1->CheckBox1->isEnabled());
    Form1->ComboBox3->setCurrentIndex(named);
    Form1->ComboBox3Change();
    QCOMPARE(Form1->ComboBox4->count(), 1);
    QCOMPARE(Form1->ComboBox4->itemText(0), QStringLiteral("10719,V,27500"));
    QCOMPARE(Form1->ComboBox4->currentIndex(), -1);
    QVERIFY(Form1->ComboBox4->isEnabled() && Form1->SpeedButton3->isEnabled() &&
            Form1->CheckBox1->isEnabled());
    // Choosing the nameless one again disables nothing.
    Form1->ComboBox3->setCurrentIndex(nameless);
    Form1->ComboBox3Change();
    QVERIFY(Form1->ComboBox4->isEnabled());
}

void TestStartup::removedFileKeepsList()
{
    FixtureOptions o;
    o.lists["a.ini"] = list("Alpha", "1=10719,V,27500\r\n");
    ProgramFixture f(o);
    Form1->ComboBox3->setCurrentIndex(0);
    Form1->ComboBox3Change();
    QFile::remove(f.path("Transponders/a.ini"));
    // Through the real connection, so the error reaches the error box.
    emit Form1->ComboBox3->activated(0);
    QCOMPARE(f.dialogs.errors, QStringList{"No such file or directory"});
    QCOMPARE(Form1->ComboBox4->count(), 1);
}

void TestStartup::choosingTransponder_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("edit1");
    QTest::addColumn<QString>("edit2");
    QTest::addColumn<int>("polarization"); // start: 0 (Вертикальная)
    QTest::addColumn<int>("lnb");          // start: 0 (Линейный)
    QTest::addColumn<int>("fec");          // start: 5, to see "unchanged"
    QTest::newRow("DVB-S 3/4") << "11766,H,27500,34,DVB-S"
                               << "11766"
                               << "27500" << 1 << 0 << 2;
    QTest::newRow("S2 circular") << "12149,L,27500,23,S2"
                                 << "12149"
                                 << "27500" << 1 << 1 << 14;
    QTest::newRow("no system") << "10719,V,27500,34"
                               << "10719"
                               << "27500" << 0 << 0 << 5;
    QTest::newRow("DVB-S 9/10") << "11000,V,30000,91,DVB-S"
                                << "11000"
                                << "30000" << 0 << 0 << 12;
    QTest::newRow("S2 7/8 unchanged") << "11000,V,30000,78,S2"
                                      << "11000"
                                      << "30000" << 0 << 0 << 5;
    QTest::newRow("unknown FEC DVB-S") << "11000,V,30000,67,DVB-S"
                                       << "11000"
                                       << "30000" << 0 << 0 << 2;
    // Without a FEC field nothing stays chosen: the code sent is 0.
    QTest::newRow("small letter") << "10719,h,27500"
                                  << "10719"
                                  << "27500" << 0 << 0 << -1;
    QTest::newRow("comment") << "10719,R,27500;abc"
                             << "10719"
                             << "27500" << 0 << 1 << -1;
    QTest::newRow("empty FEC, as tables write AUTO") << "10719,V,27500,,DVB-S"
                                                     << "10719"
                                                     << "27500" << 0 << 0 << -1;
    QTest::newRow("comment after system") << "10719,V,27500,34,DVB-S;abc"
                                          << "10719"
                                          << "27500" << 0 << 0 << 2;
    QTest::newRow("S2 8PSK comment") << "10714,H,22000,23,S2;8PSK"
                                     << "10714"
                                     << "22000" << 1 << 0 << 14;
    QTest::newRow("S2 QPSK comment") << "11303,H,30000,23,S2;QPSK"
                                     << "11303"
                                     << "30000" << 1 << 0 << 7;
    QTest::newRow("comment straight after FEC") << "12224,R,21500,23;8PSK"
                                                << "12224"
                                                << "21500" << 0 << 1 << 5;
    QTest::newRow("no comma") << "abc"
                              << ""
                              << "c" << 0 << 0 << -1;
    QTest::newRow("two letters") << "11766,HH,27500"
                                 << "11766"
                                 << "" << 0 << 0 << 5;
}

void TestStartup::choosingTransponder()
{
    QFETCH(QString, line);
    ProgramFixture f;
    Form1->ComboBox6->setCurrentIndex(5);
    Form1->Edit1->setText("old");
    Form1->ComboBox4->addItem(line);
    Form1->ComboBox4->setCurrentIndex(0);
    Form1->ComboBox4Change();
    QTEST(Form1->Edit1->text(), "edit1");
    QTEST(Form1->Edit2->text(), "edit2");
    QTEST(Form1->ComboBox1->currentIndex(), "polarization");
    QTEST(Form1->ComboBox5->currentIndex(), "lnb");
    QTEST(Form1->ComboBox6->currentIndex(), "fec");
    // Program-made choices leave the converter field's visibility alone.
    QVERIFY(Form1->Edit3->isHidden());
}

void TestStartup::closeStopsAndReleases()
{
    ProgramFixture f;
    Form1->LMDHiTimer1->start();
    Form1->LMDHiTimer2->start();
    Form1->SpeedButton1->setEnabled(false);
    Form1->SpeedButton3->setEnabled(false);
    f.sim.clearJournal();
    Form1->close();
    QVERIFY(!Form1->LMDHiTimer1->isActive() && !Form1->LMDHiTimer2->isActive());
    QVERIFY(Form1->SpeedButton1->isEnabled() && Form1->SpeedButton3->isEnabled());
    QCOMPARE(f.sim.journal(), QStringList{"ReleaseDevCtl"});
    QVERIFY(f.dialogs.messages.isEmpty());
}

void TestStartup::windowsCentredAndPictured()
{
    ProgramFixture f;
    const QList<QWidget *> windows = {Form1,       Form2.get(), Form3.get(),
                                      Form4.get(), Form5.get(), Form7.get()};
    for (QWidget *w : windows) {
        w->show();
        // Centred, but never past the screen's edges (the charts window is
        // larger than a small screen).
        const QRect area = w->screen()->availableGeometry();
        QRect centred = w->frameGeometry();
        centred.moveCenter(area.center());
        const QPoint expected = platform::placeInside(centred, area);
        const QPoint at = w->frameGeometry().topLeft();
        QVERIFY2((at - expected).manhattanLength() <= 2, qPrintable(w->objectName()));
        // A second show keeps a place the user gave it.
        w->hide();
        w->move(w->pos() + QPoint(10, 10));
        const QPoint moved = w->pos();
        w->show();
        QCOMPARE(w->pos(), moved);
        w->hide();
    }
    // Every button picture is read from the resources (a missing or unreadable
    // one would leave its button without a picture).
    const QHash<QString, int> pictured = {{"Form1", 4}, {"Form2", 3}, {"Form4", 1}};
    for (QWidget *w : windows) {
        int n = 0;
        for (auto *b : w->findChildren<QAbstractButton *>()) {
            if (b->icon().isNull())
                continue;
            ++n;
            QCOMPARE(b->icon().availableSizes(), QList<QSize>{QSize(16, 16)});
        }
        QCOMPARE(n, pictured.value(w->objectName()));
    }
    QCOMPARE(Form1->windowIcon().availableSizes(), QList<QSize>{QSize(32, 32)});
}

// Only the main window is made at start-up; each other window the first time
// the program or the user needs it, with the same content as when all were
// made at once.
void TestStartup::windowsMadeAtFirstUse()
{
    {
        FixtureOptions o;
        o.createForms = false;
        ProgramFixture f(o);
        QVERIFY(Form5.get() == nullptr); // no program yet: no window either
    }
    ProgramFixture f;
    auto made = [] {
        QStringList names;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName().startsWith(QLatin1String("Form")))
                names << w->objectName();
        names.sort();
        return names;
    };
    QCOMPARE(made(), QStringList{"Form1"});
    QVERIFY(!Form7.created());

    Form1->Edit1->setText(QStringLiteral("11766"));
    Form1->Edit2->setText(QStringLiteral("27500"));
    QTest::mouseClick(Form1->SpeedButton6, Qt::LeftButton); // signal log
    QCOMPARE(made(), (QStringList{"Form1", "Form7"}));
    QVERIFY(Form7->isVisible());
    QCOMPARE(Form7->ListBox1->item(0)->text(), QStringLiteral("Частота 11766"));
    TForm7 *const log = Form7.created();
    QCOMPARE(Form7.get(), log); // made once
    QCOMPARE(Form2->windowTitle(), QStringLiteral("Сканирование транспондеров"));
    QCOMPARE(made(), (QStringList{"Form1", "Form2", "Form7"}));

    destroyForms();
    QCOMPARE(made(), QStringList{});
    QVERIFY(Form7.get() == nullptr);
    createForms(); // the fixture's end deletes these
    QCOMPARE(made(), QStringList{"Form1"});
}

// A receiver library that says what is wrong: the text shows in the message
// box once the main window is on screen, and not again while it stays.
void TestStartup::statusTextOnceWindowAppears()
{
    FixtureOptions o;
    o.libraryDir = testing_support::variantLibraryDir(QStringLiteral("with-StatusText"));
    ProgramFixture f(o);
    const QString text = QStringLiteral("Спутниковый приёмник не найден.");
    f.sim.setStatusText(text);
    receiver::Reading reading;
    receiver::QuerySignal(DeviceLibrary, reading);
    QCOMPARE(f.dialogs.messages, QStringList{}); // not before the window
    Form1->show();
    // With what to check and how to try the program without a receiver.
    const QString box = receiver::startupStatusMessage(text);
    QVERIFY(box.startsWith(text + QStringLiteral("\n\n")));
    for (const char *hint : {"кабель", "dvb", "группу video", "orvanta --demo"})
        QVERIFY2(box.contains(QString::fromUtf8(hint)), hint);
    QTRY_COMPARE(f.dialogs.messages, QStringList{box});
    receiver::QuerySignal(DeviceLibrary, reading);
    Form1->hide();
    Form1->show();
    QCoreApplication::processEvents();
    QCOMPARE(f.dialogs.messages, QStringList{box});
}

// Once the receiver was fine, a text appearing after a query is shown once
// per appearance.
void TestStartup::statusTextWhenReceiverDisappears()
{
    FixtureOptions o;
    o.libraryDir = testing_support::variantLibraryDir(QStringLiteral("with-StatusText"));
    ProgramFixture f(o);
    Form1->show();
    QTRY_VERIFY(f.sim.journal().contains(QStringLiteral("GetStatusText")));
    QCOMPARE(f.dialogs.messages, QStringList{});
    const QString unplugged = QStringLiteral("Приёмник отключён.");
    receiver::Reading reading;
    f.sim.setStatusText(unplugged);
    receiver::QuerySignal(DeviceLibrary, reading);
    QCOMPARE(f.dialogs.messages, QStringList{unplugged});
    receiver::QuerySignal(DeviceLibrary, reading);
    f.sim.setStatusText(QStringLiteral("Спутниковый приёмник не найден."));
    receiver::QuerySignal(DeviceLibrary, reading);
    QCOMPARE(f.dialogs.messages, QStringList{unplugged});
    // Back, and gone again.
    f.sim.setStatusText(QString());
    receiver::QuerySignal(DeviceLibrary, reading);
    f.sim.setStatusText(unplugged);
    receiver::QuerySignal(DeviceLibrary, reading);
    QCOMPARE(f.dialogs.messages, (QStringList{unplugged, unplugged}));
}

// The simulated receiver has no status text: nothing changes.
void TestStartup::noStatusTextNoMessage()
{
    ProgramFixture f;
    QVERIFY(!receiver::statusText(DeviceLibrary).has_value());
    Form1->show();
    QCoreApplication::processEvents();
    receiver::Reading reading;
    receiver::QuerySignal(DeviceLibrary, reading);
    QCOMPARE(f.dialogs.messages, QStringList{});
}

ORVANTA_TEST(TestStartup)
#include "test_startup.moc"
