#include "app/form3.h"

#include "platform/convert.h"
#include "platform/dialogs.h"
#include "platform/textfile.h"
#include "runners/blindrunner.h"
#include "scan/blindsearch.h"
#include "scan/progress.h"
#include "widgets/guard.h"
#include "widgets/stopbutton.h"
#include "widgets/widgets.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

using namespace platform;

namespace {
const QString kStopCaption = QStringLiteral("Остановить");
} // namespace

TForm3::TForm3(QWidget *parent) : QWidget(parent, platform::fixedWindowFlags())
{
    setObjectName(QStringLiteral("Form3"));
    platform::centreOnFirstShow(this);
    setWindowTitle(QStringLiteral("Слепой поиск (только для DVB-S QPSK)"));
    useDialogFont(this);
    setFixedClientSize(this, 515, 494);
    createControls();
    connectHandlers();
    m_sinceFlush.start();
}

void TForm3::createControls()
{
    const QStringList steps = scan::blindStepItems();
    for (const QString &step : steps)
        m_stepValues << StrToInt(step);

    Label1 = makeLabel(this, "Label1", QStringLiteral("Частоты"), 16, 14);
    Label4 = makeLabel(this, "Label4", QStringLiteral("от"), 70, 12);
    Edit1 = makeEdit(this, "Edit1", QStringLiteral("10800"), 88, 8, 57);
    Label5 = makeLabel(this, "Label5", QStringLiteral("до"), 150, 12);
    Edit2 = makeEdit(this, "Edit2", QStringLiteral("12700"), 168, 8, 57);
    Label6 = makeLabel(this, "Label6", QStringLiteral("шаг"), 232, 12);
    ComboBox1 = makeCombo(this, "ComboBox1", steps, 256, 8, 81, 21);
    ComboBox1->setCurrentIndex(0);
    Panel1 = makePanel(this, "Panel1", 16, 32, 481, 9);

    Label2 = makeLabel(this, "Label2", QStringLiteral("Символьная скорость"), 16, 48);
    RadioButton1 = makeRadio(this, "RadioButton1", QStringLiteral("Заданная"), 144, 51, 86);
    Edit5 = makeEdit(this, "Edit5", QString(), 232, 48, 201);
    RadioButton2 = makeRadio(this, "RadioButton2", QStringLiteral("Несколько"), 144, 76, 86);
    Edit6 = makeEdit(this, "Edit6",
                     QStringLiteral("3333,4444, 4800, 5600, 12000, 22000,27500,26500,29800,30000,"),
                     232, 72, 201);
    Edit6->setCursorPosition(0); // show the list from its start
    RadioButton3 = makeRadio(this, "RadioButton3", QStringLiteral("Предел"), 144, 100, 70);
    Label9 = makeLabel(this, "Label9", QStringLiteral("от"), 216, 100);
    Edit3 = makeEdit(this, "Edit3", QStringLiteral("1000"), 232, 96, 57);
    Label8 = makeLabel(this, "Label8", QStringLiteral("до"), 294, 100);
    Edit4 = makeEdit(this, "Edit4", QStringLiteral("45000"), 312, 96, 57);
    Label7 = makeLabel(this, "Label7", QStringLiteral("шаг"), 376, 100);
    ComboBox2 = makeCombo(this, "ComboBox2", steps, 400, 96, 81, 21);
    ComboBox2->setCurrentIndex(0);
    SymbolRateGroup = new QButtonGroup(this);
    SymbolRateGroup->setObjectName(QStringLiteral("SymbolRateGroup"));
    SymbolRateGroup->addButton(RadioButton1);
    SymbolRateGroup->addButton(RadioButton2);
    SymbolRateGroup->addButton(RadioButton3);
    RadioButton3->setChecked(true);
    Panel2 = makePanel(this, "Panel2", 16, 120, 481, 9);

    Label3 = makeLabel(this, "Label3", QStringLiteral("Поляризация"), 16, 136);
    LMDTextRadioButton1 =
        makeRadio(this, "LMDTextRadioButton1", QStringLiteral("Вертикальная"), 144, 136, 161);
    LMDTextRadioButton2 =
        makeRadio(this, "LMDTextRadioButton2", QStringLiteral("Горизонтальная"), 144, 160, 161);
    LMDTextRadioButton3 =
        makeRadio(this, "LMDTextRadioButton3", QStringLiteral("Обе поляризации"), 144, 184, 161);
    PolarizationGroup = new QButtonGroup(this);
    PolarizationGroup->setObjectName(QStringLiteral("PolarizationGroup"));
    PolarizationGroup->addButton(LMDTextRadioButton1);
    PolarizationGroup->addButton(LMDTextRadioButton2);
    PolarizationGroup->addButton(LMDTextRadioButton3);
    LMDTextRadioButton3->setChecked(true);

    Label10 = makeLabel(this, "Label10", QStringLiteral("Текущее значение"), 16, 208);
    // A dash until the first point: nothing has been measured yet.
    Label11 = makeLabel(this, "Label11", QStringLiteral("—"), 136, 208);
    // Wide enough for any point, so the label never has to be laid out again.
    Label11->resize(361, Label11->height());
    Panel3 = makePanel(this, "Panel3", 16, 224, 481, 9);
    Label12 = makeLabel(this, "Label12", QStringLiteral("Найденные транспондеры:"), 184, 240);
    Progress = makeLabel(this, "Progress", QString(), 330, 240);
    Progress->resize(167, Progress->height());
    Progress->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FoundValues =
        makeCheck(this, "FoundValues", QStringLiteral("Найденные значения"), 16, 466, 140, 17);
    FoundValues->setToolTip(
        QStringLiteral("Сохранить каждый найденный транспондер один раз, с частотой и "
                       "скоростью, которые сообщил приёмник"));
    ListBox1 = makeList(this, "ListBox1", 16, 256, 481, 201);

    SpeedButton2 = makeButton(this, "SpeedButton2", kStopCaption, 160, 464, 105, 22);
    SpeedButton3 = makeButton(this, "SpeedButton3", QStringLiteral("Сохранить"), 272, 464, 105, 22);
    SpeedButton3->setEnabled(false);
    SpeedButton1 =
        makeButton(this, "SpeedButton1", QStringLiteral("Начать поиск"), 384, 464, 113, 22);

    QWidget *order[] = {Edit1,
                        Edit2,
                        ComboBox1,
                        RadioButton1,
                        Edit5,
                        RadioButton2,
                        Edit6,
                        RadioButton3,
                        Edit3,
                        Edit4,
                        ComboBox2,
                        LMDTextRadioButton1,
                        LMDTextRadioButton2,
                        LMDTextRadioButton3,
                        ListBox1};
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
}

void TForm3::connectHandlers()
{
    connectGuarded(SpeedButton1, this, &TForm3::SpeedButton1Click);
    connectGuarded(SpeedButton2, this, &TForm3::SpeedButton2Click);
    connectGuarded(SpeedButton3, this, &TForm3::SpeedButton3Click);
}

void TForm3::SpeedButton2Click()
{
    scan::askStop(SpeedButton2);
}

bool TForm3::stopRequested() const
{
    return scan::stopAsked(SpeedButton2);
}

void TForm3::endSteps()
{
    SpeedButton3->setEnabled(true);
    SpeedButton2->setText(kStopCaption);
    SpeedButton1->setEnabled(true);
}

void TForm3::SpeedButton3Click()
{
    // A save during a search writes every line found so far.
    flushDisplay();
    const auto path = dialogs().saveFile(this, SaveRequest{});
    if (!path)
        return;
    // The file keeps the point lines unless the carriers' own values are asked for.
    QStringList lines = m_pointLines;
    if (FoundValues->isChecked() && !m_carriers.isEmpty()) {
        lines.clear();
        for (const scan::FoundCarrier &c : std::as_const(m_carriers))
            lines << scan::foundCarrierSavedLine(c);
    }
    writeLinesCp1251(*path, lines);
}

std::uint8_t TForm3::mainWindowFecCode() const
{
    return lastFecCode ? lastFecCode() : 0;
}

void TForm3::FormClose()
{
    if (showMainWindow)
        showMainWindow();
}

void TForm3::closeEvent(QCloseEvent *event)
{
    guarded([this] { FormClose(); });
    // Only hidden: fields, list and buttons stay for the next opening.
    event->accept();
}

void TForm3::flushDisplay()
{
    if (m_currentPending) {
        Label11->setText(scan::blindPointText(m_current));
        m_currentPending = false;
    }
    if (!m_carriers.isEmpty()) {
        m_pendingLines.clear(); // kept in m_pointLines for a save
        if (m_carriersChanged) {
            QStringList lines;
            for (const scan::FoundCarrier &c : std::as_const(m_carriers))
                lines << scan::foundCarrierLine(c);
            ListBox1->clear();
            ListBox1->addItems(lines);
            m_carriersChanged = false;
        }
    } else if (!m_pendingLines.isEmpty()) {
        ListBox1->addItems(m_pendingLines);
        m_pendingLines.clear();
    }
    if (m_search && m_search->started()) {
        m_pointsDone = m_search->pointsDone();
        m_pointsTotal = m_search->pointsTotal();
        m_elapsedMs = m_search->elapsedMs();
    }
    Progress->setText(m_pointsDone == 0 && m_pointsTotal == 0
                          ? QString()
                          : scan::blindProgressText(m_pointsDone, m_pointsTotal, m_elapsedMs));
    m_sinceFlush.restart();
}
