#include "app/form1.h"

#include "app/globals.h"
#include "platform/dialogs.h"
#include "platform/wait.h"
#include "receiver/device.h"
#include "receiver/tuning.h"
#include "transponders/line.h"
#include "transponders/listfile.h"
#include "widgets/guard.h"
#include "widgets/soundclip.h"
#include "widgets/widgets.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QToolTip>

using namespace platform;

namespace {

// Path of list file n (from 0) under TransponderDir, in the file system's bytes.
QByteArray nativeListPath(int n)
{
    return QFile::encodeName(TransponderDir) + SatelliteFileBytes[n];
}

} // namespace

TForm1::TForm1(QWidget *parent) : QWidget(parent, platform::fixedWindowFlags())
{
    setObjectName(QStringLiteral("Form1"));
    platform::useWidgetDialogs();
    platform::centreOnFirstShow(this);
    setWindowTitle(QStringLiteral("Orvanta. Версия 2.01"));
    setWindowIcon(pngIcon(QStringLiteral(":/icons/orvanta.png")));
    useDialogFont(this);
    setFixedClientSize(this, 529, 294);
    createControls();

    LMDHiTimer1 = new QTimer(this);
    LMDHiTimer1->setObjectName(QStringLiteral("LMDHiTimer1"));
    LMDHiTimer1->setInterval(800);
    LMDHiTimer1->setTimerType(Qt::PreciseTimer);
    LMDHiTimer2 = new QTimer(this);
    LMDHiTimer2->setObjectName(QStringLiteral("LMDHiTimer2"));
    LMDHiTimer2->setInterval(10000);
    LMDHiTimer2->setTimerType(Qt::PreciseTimer);
    createMeterParts();
    createNetworkParts();
    connectHandlers();

    Form1 = this;
    guarded([this] { FormCreate(); });
}

TForm1::~TForm1()
{
    destroyNetworkParts();
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::createControls()
{
    Panel2 = makePanel(this, "Panel2", 8, 4, 513, 9);
    Label7 = makeLabel(this, "Label7", QStringLiteral("Спутник"), 8, 16);
    ComboBox3 = makeCombo(this, "ComboBox3", {}, 8, 32, 233, 19);
    Label8 = makeLabel(this, "Label8", QStringLiteral("Транспондер выбранного спутника"), 8, 64);
    ComboBox4 = makeCombo(this, "ComboBox4", {}, 8, 80, 233, 19);
    ComboBox4->setEnabled(false);
    CheckBox1 = makeCheck(this, "CheckBox1", QStringLiteral("Повышенная точность измерения"), 8,
                          112, 209, 17);
    CheckBox1->setEnabled(false);
    CheckBox2 = makeCheck(this, "CheckBox2", QStringLiteral("Показывать только пойманные"), 8, 136,
                          185, 17);
    CheckBox4 = makeCheck(this, "CheckBox4", QStringLiteral("Построить графики качества сигналов"),
                          8, 160, 233, 17);
    SpeedButton3 =
        makeButton(this, "SpeedButton3", QStringLiteral("Сканирование всех транспондеров"), 8, 184,
                   241, 25, QStringLiteral(":/icons/scan.png"));
    SpeedButton3->setEnabled(false);
    Panel3 = makePanel(this, "Panel3", 8, 216, 241, 9);
    SpeedButton4 = makeButton(this, "SpeedButton4", QStringLiteral("Слепой поиск"), 8, 232, 129, 22,
                              QStringLiteral(":/icons/blind.png"));
    SpeedButton5 =
        makeButton(this, "SpeedButton5", QStringLiteral("Поиск перебором"), 136, 232, 113, 22);
    SpeedButton5->setEnabled(false);
    SpeedButton7 =
        makeButton(this, "SpeedButton7", QStringLiteral("Подбор FEC DVB-S2"), 8, 264, 129, 22);
    SpeedButton6 =
        makeButton(this, "SpeedButton6", QStringLiteral("Лог сигнала"), 136, 264, 113, 22);
    Panel1 = makePanel(this, "Panel1", 254, 8, 9, 281);

    Label3 = makeLabel(this, "Label3", QStringLiteral("Частота"), 272, 24);
    Edit1 = makeEdit(this, "Edit1", QString(), 400, 16, 121);
    Label4 = makeLabel(this, "Label4", QStringLiteral("Символьная скорость"), 272, 48);
    Edit2 = makeEdit(this, "Edit2", QString(), 400, 40, 121);
    Label5 = makeLabel(this, "Label5", QStringLiteral("Поляризация"), 272, 72);
    ComboBox1 = makeCombo(this, "ComboBox1", receiver::kPolarizationTexts, 400, 64, 121, 22);
    Label6 = makeLabel(this, "Label6", QStringLiteral("Diseq"), 272, 96);
    ComboBox2 =
        makeCombo(this, "ComboBox2",
                  {QStringLiteral("Нет"), QStringLiteral("Port A"), QStringLiteral("Port B"),
                   QStringLiteral("Port C"), QStringLiteral("Port D")},
                  400, 88, 121, 22);
    Label9 = makeLabel(this, "Label9", QStringLiteral("FEC"), 272, 120);
    ComboBox6 = makeCombo(this, "ComboBox6", receiver::fecEntries(), 400, 112, 121, 19);
    ComboBox6->setCurrentIndex(receiver::kStartFecIndex);
    Label1 = makeLabel(this, "Label1", QStringLiteral("Конвертор"), 272, 144);
    ComboBox5 = makeCombo(this, "ComboBox5",
                          {receiver::kLnbLinear, receiver::kLnbCircular, receiver::kLnbOther}, 400,
                          136, 121, 21);
    Label2 = makeLabel(this, "Label2", QStringLiteral("Частота"), 272, 168);
    Label2->hide();
    Edit3 = makeEdit(this, "Edit3", QString(), 400, 160, 121);
    Edit3->hide();
    CheckBox3 =
        makeCheck(this, "CheckBox3", QStringLiteral("Звуковое сопровождение"), 272, 192, 161, 17);
    CheckBox5 =
        makeCheck(this, "CheckBox5", QStringLiteral("Передавать в сеть"), 272, 216, 161, 17);
    ToneCheckBox =
        makeCheck(this, "ToneCheckBox", QStringLiteral("Тон по качеству"), 272, 240, 161, 17);
    ToneCheckBox->setToolTip(QStringLiteral("Непрерывный тон: чем выше качество, тем выше звук; "
                                            "без захвата — тишина"));
    SpeedButton1 = makeButton(this, "SpeedButton1", QStringLiteral("Залочить канал"), 272, 264, 129,
                              25, QStringLiteral(":/icons/lock.png"));
    SpeedButton2 = makeButton(this, "SpeedButton2", QStringLiteral("Остановить"), 400, 264, 121, 25,
                              QStringLiteral(":/icons/stop.png"));

    // Keyboard focus order; the buttons take no focus.
    QWidget *order[] = {Edit1,     Edit2,     ComboBox1, ComboBox2, ComboBox3,
                        ComboBox4, CheckBox1, CheckBox2, CheckBox3, ComboBox5,
                        Edit3,     CheckBox4, ComboBox6, CheckBox5, ToneCheckBox};
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
    Edit1->setFocus();
}

void TForm1::connectHandlers()
{
    // Lists react to the user's choice only, never to a choice made by the program.
    connect(ComboBox3, &QComboBox::activated, this,
            [this] { guarded([this] { ComboBox3Change(); }); });
    connect(ComboBox4, &QComboBox::activated, this,
            [this] { guarded([this] { ComboBox4Change(); }); });
    // Sounds asked for on a machine without a sound output would stay silent
    // without a word: the box says why when it is ticked there.
    connect(CheckBox3, &QCheckBox::toggled, this, [this](bool on) {
        const bool silent = on && !monitor::SoundClip::outputAvailable();
        CheckBox3->setToolTip(silent ? kNoSoundOutputHint : QString());
        if (silent && CheckBox3->isVisible())
            QToolTip::showText(CheckBox3->mapToGlobal(QPoint(0, CheckBox3->height())),
                               kNoSoundOutputHint, CheckBox3);
    });
    connect(ComboBox5, &QComboBox::activated, this,
            [this] { guarded([this] { ComboBox5Change(); }); });
    auto button = [this](QPushButton *b, void (TForm1::*handler)()) {
        connectGuarded(b, this, handler);
    };
    button(SpeedButton1, &TForm1::SpeedButton1Click);
    button(SpeedButton2, &TForm1::SpeedButton2Click);
    button(SpeedButton3, &TForm1::SpeedButton3Click);
    button(SpeedButton4, &TForm1::SpeedButton4Click);
    button(SpeedButton6, &TForm1::SpeedButton6Click);
    button(SpeedButton7, &TForm1::SpeedButton7Click);
    connect(LMDHiTimer1, &QTimer::timeout, this,
            [this] { guardedTick([this] { LMDHiTimer1Timer(); }); });
    connect(LMDHiTimer2, &QTimer::timeout, this,
            [this] { guardedTick([this] { LMDHiTimer2Timer(); }); });
}

void TForm1::FormCreate()
{
    WorkDir = QDir::currentPath();
    TransponderDir = WorkDir + QStringLiteral("/Transponders/");

    // A list that cannot be read is named in one error box and left out; the
    // rest of start-up goes on, so one file the person may not even need does
    // not leave the program without its library and its choices.
    const transponders::SatelliteLists found = transponders::readSatelliteLists(TransponderDir);
    ComboBox3->clear();
    for (const transponders::SatelliteList &list : found.lists) {
        ++SatelliteFileCount;
        SatelliteFiles << list.file.shown;
        SatelliteFileBytes << list.file.native;
        ComboBox3->addItem(list.name);
    }
    ComboBox3->setCurrentIndex(-1);
    if (!found.unreadable.isEmpty()) {
        QStringList lines;
        for (const transponders::UnreadableList &bad : found.unreadable)
            lines << QStringLiteral("Не удаётся прочитать список \"%1\": %2. Файл пропущен.")
                         .arg(bad.file, bad.reason);
        platform::dialogs().showError(lines.join(QLatin1Char('\n')));
    }

    ComboBox5->setCurrentIndex(0);
    ComboBox2->setCurrentIndex(0);
    ComboBox1->setCurrentIndex(0);

    DeviceLibrary = loadLibrary(receiver::kLibraryFileName);
    if (!DeviceLibrary)
        return;
    receiver::InitDevCtl(DeviceLibrary);
}

void TForm1::FormClose()
{
    LMDHiTimer1->stop();
    LMDHiTimer2->stop();
    SpeedButton1->setEnabled(true);
    SpeedButton3->setEnabled(true);
    if (CheckBox5->isChecked())
        stopPageServer();
    receiver::ReleaseDevCtl(DeviceLibrary);
}

void TForm1::closeEvent(QCloseEvent *event)
{
    guarded([this] { FormClose(); });
    event->accept();
    // Closing the main window ends the program, whatever other window is shown
    // and even while a long activity runs: it stops at its next message point.
    platform::requestEnd();
    QCoreApplication::quit();
}

void TForm1::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_statusAnnounced)
        return;
    m_statusAnnounced = true;
    // What the receiver library says is wrong, in front of the main window
    // once it is on screen.
    QTimer::singleShot(0, this,
                       [] { guarded([] { receiver::announceStatusAtStart(DeviceLibrary); }); });
}

void TForm1::ComboBox3Change()
{
    WorkDir = QDir::currentPath();
    TransponderDir = WorkDir + QStringLiteral("/Transponders/");
    const int n = ComboBox3->currentIndex();
    if (n < 0 || n >= SatelliteFileBytes.size())
        return;
    // Read first: a file that cannot be read leaves the list as it was.
    const QStringList entries = transponders::readTransponderEntriesNative(nativeListPath(n));
    ComboBox4->clear();
    ComboBox4->addItems(entries);
    ComboBox4->setCurrentIndex(-1);
    if (!ComboBox3->currentText().isEmpty()) {
        ComboBox4->setEnabled(true);
        SpeedButton3->setEnabled(true);
        CheckBox1->setEnabled(true);
    }
}

void TForm1::ComboBox4Change()
{
    const transponders::LineFields line = transponders::fieldsForLine(ComboBox4->currentText());
    Edit1->setText(line.frequency);
    if (line.polarization) {
        ComboBox1->setCurrentIndex(line.polarization->polarizationIndex);
        ComboBox5->setCurrentIndex(line.polarization->lnbIndex);
    }
    // A line without FEC leaves nothing chosen: the receiver finds it (code 0).
    ComboBox6->setCurrentIndex(transponders::fecIndexAfterLine(line, ComboBox6->currentIndex()));
    Edit2->setText(line.symbolRate);
}

receiver::TuningFields TForm1::tuningFields() const
{
    receiver::TuningFields f;
    f.lnb = converter();
    f.diseqcPort = ComboBox2->currentIndex();
    f.fecCode = receiver::fecCodeForIndex(ComboBox6->currentIndex());
    return f;
}

receiver::Lnb TForm1::converter() const
{
    receiver::Lnb lnb;
    lnb.kind = receiver::lnbKindForIndex(ComboBox5->currentIndex());
    // The LOF field counts for the "other" converter only; its text is then
    // converted, as the tuning reaches the LOF.
    if (lnb.kind == receiver::LnbKind::Custom)
        lnb.customLofMHz = receiver::customLofFromText(Edit3->text());
    return lnb;
}
