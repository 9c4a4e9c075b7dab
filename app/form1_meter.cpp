// The live meter: its tick and the main window's Stop.
#include "app/form1.h"
#include "app/form5.h"
#include "app/globals.h"
#include "monitor/live.h"
#include "monitor/meterrules.h"
#include "monitor/pointing.h"
#include "platform/activity.h"
#include "platform/wait.h"
#include "receiver/device.h"
#include "runners/meterrunner.h"
#include "widgets/graphiclabel.h"
#include "widgets/soundclip.h"
#include "widgets/toneplayer.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTimer>

void TForm1::createMeterParts()
{
    LMDWaveComp1 = new monitor::SoundClip(this, "LMDWaveComp1",
                                          QUrl(QStringLiteral("qrc:/sounds/quality_fair.wav")));
    LMDWaveComp2 = new monitor::SoundClip(this, "LMDWaveComp2",
                                          QUrl(QStringLiteral("qrc:/sounds/quality_good.wav")));
    TonePlayer1 = new monitor::TonePlayer(this, "TonePlayer1");
    // Unticked, the tone ends at once, not at the next reading.
    connect(ToneCheckBox, &QCheckBox::toggled, this, [this](bool on) {
        if (!on)
            TonePlayer1->stop();
    });
}

void TForm1::LMDHiTimer1Timer()
{
    LMDHiTimer1->stop();
    runners::MeterRunner meter(DeviceLibrary);
    const std::optional<runners::MeterReading> reading = meter.tick();
    if (!reading)
        return;
    const int q = reading->quality;
    const int l = reading->level;

    // What the library says is wrong (no receiver, no permission) comes
    // first: without a receiver the supply voltage and the LOF mean nothing,
    // and its 0 0 is no reading at all, so the numbers show the dash of a
    // window that has not read yet rather than a dish that sees nothing.
    if (!reading->trouble.isEmpty()) {
        Form5->showNoFigures();
    } else {
        const auto qcolor = [](monitor::Colour c) { return QColor(c.r, c.g, c.b); };
        Form5->LMDGraphicLabel1->setColor(qcolor(monitor::levelColour(l)));
        Form5->LMDGraphicLabel2->setColor(qcolor(monitor::qualityColour(q)));
        Form5->LMDGraphicLabel1->move(monitor::levelLeft(l), Form5->LMDGraphicLabel1->y());
        Form5->LMDGraphicLabel2->move(monitor::qualityLeft(q), Form5->LMDGraphicLabel2->y());
        Form5->LMDGraphicLabel2->setText(QString::number(q));
        Form5->LMDGraphicLabel1->setText(QString::number(l));
    }
    Form5->setStatusLine(meterStatusText(reading->trouble, reading->figures));

    if (!meter.afterShown()) // repaint
        return;

    if (CheckBox5->isChecked()) {
        writePage(q, l);
        publishLive(meter, *reading);
    }
    if (CheckBox3->isChecked()) {
        const monitor::ClipChoice clips = monitor::clipsFor(q);
        if (clips.fair)
            LMDWaveComp1->play();
        if (clips.good)
            LMDWaveComp2->play();
    }

    if (ToneCheckBox->isChecked())
        TonePlayer1->set(reading->locked ? std::optional<int>(q) : std::nullopt);

    LMDHiTimer1->start();
    if (MeterState == MeterPhase::LevelWindowClosed) {
        LMDHiTimer1->stop();
        TonePlayer1->stop();
        publishMeterStopped();
        SpeedButton1->setEnabled(true);
        SpeedButton3->setEnabled(true);
        Form5->hide();
    }
}

QString TForm1::meterStatusText(const QString &trouble,
                                const std::optional<OrvantaSignalEx> &figures) const
{
    QString text = !trouble.isEmpty()
                       ? trouble
                       : (figures ? monitor::statusLineText(*figures, TunePolarization, TuneLof,
                                                            monitor::kWindowLockWords)
                                  : QString());
    const std::optional<monitor::Site> site = monitor::savedSite();
    if (site && LockedOrbitalPosition) {
        if (!text.isEmpty())
            text += QLatin1Char('\n');
        text += monitor::pointingText(*site, *LockedOrbitalPosition);
    }
    return text;
}

void TForm1::SpeedButton2Click()
{
    LMDHiTimer1->stop();
    LMDHiTimer2->stop();
    platform::noteStop();
    // A server left running (the box unticked before Stop) must not go on
    // telling a phone that the old reading is live.
    publishMeterStopped();
    TonePlayer1->stop();
    SpeedButton1->setEnabled(true);
    SpeedButton3->setEnabled(true);
    if (CheckBox5->isChecked())
        stopPageServer();
    Form5->hide();
}
