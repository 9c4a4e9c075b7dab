#pragma once
// The main window: satellite and transponder choice, tuning fields and the
// buttons that start every activity.
//
// Where its members live (the rules they call are in receiver/, transponders/,
// monitor/ and scan/):
//   app/form1.cpp          controls, start-up and shut-down, satellite and
//                          transponder choice (FormCreate, FormClose,
//                          ComboBox3Change, ComboBox4Change), tuningFields
//   app/form1_lock.cpp     the lock: SpeedButton1Click, ComboBox5Change,
//                          beginTuningActivity, tuneFromFields,
//                          hasFrequencyAndSymbolRate
//   app/form1_meter.cpp    the live meter: LMDHiTimer1Timer, Stop (SpeedButton2Click)
//   app/form1_network.cpp  the network page: page server start/stop, writePage,
//                          publishLive
//   app/form1_log.cpp      the signal log: SpeedButton6Click, LMDHiTimer2Timer
//   app/form1_scan.cpp     the satellite scan: SpeedButton3Click and its steps
//   app/form1_fec.cpp      the DVB-S2 FEC search: SpeedButton7Click
//   app/form1_blind.cpp    opening the blind search window: SpeedButton4Click
#include "devices/include/orvanta_receiver_ext.h"
#include "monitor/live.h"
#include "platform/activity.h"

#include <QString>
#include <QWidget>
#include <optional>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

// The sound box's hint on a machine without a sound output.
inline const QString kNoSoundOutputHint =
    QStringLiteral("Звуки не будут слышны: нет устройства вывода звука.");

namespace monitor {
class SoundClip;
class TonePlayer;
class PageServer;
} // namespace monitor
namespace receiver {
struct Lnb;
struct TuningFields;
} // namespace receiver
namespace runners {
class MeterRunner;
struct MeterReading;
} // namespace runners

class TForm1 : public QWidget
{
    Q_OBJECT
public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    // Controls; each widget's object name is its member's name.
    QFrame *Panel1, *Panel2, *Panel3;
    QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7, *Label8, *Label9;
    QComboBox *ComboBox1, *ComboBox2, *ComboBox3, *ComboBox4, *ComboBox5, *ComboBox6;
    QCheckBox *CheckBox1, *CheckBox2, *CheckBox3, *CheckBox4, *CheckBox5;
    // Beside the alignment sounds: a tone whose pitch follows the quality.
    QCheckBox *ToneCheckBox;
    QLineEdit *Edit1, *Edit2, *Edit3;
    QPushButton *SpeedButton1, *SpeedButton2, *SpeedButton3, *SpeedButton4, *SpeedButton5,
        *SpeedButton6, *SpeedButton7;

    // Components without a place on screen.
    QTimer *LMDHiTimer1; // meter, 800 ms
    QTimer *LMDHiTimer2; // signal log, 10000 ms
    monitor::SoundClip *LMDWaveComp1 = nullptr;
    monitor::SoundClip *LMDWaveComp2 = nullptr;
    monitor::TonePlayer *TonePlayer1 = nullptr;
    monitor::PageServer *IdHTTPServer1 = nullptr;

    // Start-up and shut-down.
    void FormCreate();
    void FormClose();

    // Handlers, each run inside the error guard by its connection.
    void ComboBox3Change();
    void ComboBox4Change();
    void ComboBox5Change();
    void SpeedButton1Click(); // lock
    void SpeedButton2Click(); // stop
    void SpeedButton3Click(); // scan
    void SpeedButton4Click(); // blind search window
    void SpeedButton6Click(); // signal log
    void SpeedButton7Click(); // DVB-S2 FEC search
    void LMDHiTimer1Timer();
    void LMDHiTimer2Timer();

    // The tuning fields as the tuning sequence reads them (raises
    // ConvertError when a typed LOF is no number).
    receiver::TuningFields tuningFields() const;
    // The converter list and its LOF field.
    receiver::Lnb converter() const;
    // Both the frequency and the symbol rate hold text: a lock, a log start
    // or a FEC search does nothing otherwise.
    bool hasFrequencyAndSymbolRate() const;
    // What a lock, a log start and a FEC search do once their window is shown:
    // the meter started, lock and scan buttons off, the main window's tuning
    // read from the fields (raises ConvertError at the first one that is no
    // number).
    void beginTuningActivity();
    // The opening the lock and the log start share: their window shown, the
    // activity begun, the meter stopped, then the lock's page server (when
    // CheckBox5 is ticked) or the log start noted, and the tuning sequence on
    // the fields. Returns the end requests as they stood before the tuning,
    // for the caller's check of what ran at its message point.
    enum class TuningStart { Lock, Log };
    platform::EndRequests tuneFromFields(TuningStart start);

    // Network page hooks: start and stop of the page server (when CheckBox5 is
    // ticked at that moment) and the page rewrite of a meter tick.
    void startPageServer();
    void stopPageServer();
    void writePage(int quality, int level);
    // Hands the same reading, with the tuning it was read on, to the server
    // for the live page.
    void publishLive(runners::MeterRunner &meter, const runners::MeterReading &reading);
    void publishMeterStopped();

    // The chosen satellite's name and orbital position (from its list) as the
    // lock found them: the level window's and the live page's angles; and
    // the list's line when the fields still hold it.
    QString LockedSatellite;
    std::optional<int> LockedOrbitalPosition;
    monitor::LiveTransponder LockedTransponder;
    // The level window's status line: what is wrong with the receiver (the
    // library's text) or its figures, and under them where to point the dish.
    QString meterStatusText(const QString &trouble,
                            const std::optional<OrvantaSignalEx> &figures) const;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void createControls();
    void connectHandlers();
    void createMeterParts();   // sound clips
    void createNetworkParts(); // page server
    void destroyNetworkParts();

    // Steps of the scan (app/form1_scan.cpp).
    void prepareScanWindows(int lineCount);

    bool m_statusAnnounced = false;
};

// Creates the main window, whose start-up runs while it is created, and arms
// the six others to be made at their first use. destroyForms deletes every
// window made.
void createForms();
void destroyForms();
