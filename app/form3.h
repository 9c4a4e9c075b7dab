#pragma once
// The blind search window: frequency range, symbol-rate mode and polarization
// choice, the points found and the buttons that start, stop and save.
#include "platform/library.h"
#include "receiver/tuningvalue.h"
#include "scan/foundcarriers.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QWidget>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
namespace runners {
class BlindRunner;
}

// Слепой поиск (только для DVB-S QPSK)
class TForm3 : public QWidget
{
    Q_OBJECT
public:
    explicit TForm3(QWidget *parent = nullptr);

    // Controls; each widget's object name is its member's name.
    QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7, *Label8, *Label9,
        *Label10, *Label11, *Label12;
    QLineEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5, *Edit6;
    QComboBox *ComboBox1, *ComboBox2;
    QFrame *Panel1, *Panel2, *Panel3;
    QRadioButton *RadioButton1, *RadioButton2, *RadioButton3;
    QRadioButton *LMDTextRadioButton1, *LMDTextRadioButton2, *LMDTextRadioButton3;
    QButtonGroup *SymbolRateGroup, *PolarizationGroup;
    QListWidget *ListBox1;
    QPushButton *SpeedButton1, *SpeedButton2, *SpeedButton3;
    // Points done of the search's total and the time left.
    QLabel *Progress;
    // Save the carriers where the receiver found them instead of every point.
    QCheckBox *FoundValues;

    // Handlers, each run inside the error guard by its connection.
    void SpeedButton1Click(); // the search
    void SpeedButton2Click(); // stop request
    void SpeedButton3Click(); // save the found lines
    void FormClose();

    // Puts the points measured so far on screen now; the search itself shows
    // them at most about 30 times a second.
    void flushDisplay();

    // Every found point's line in the list's own form, as a save without
    // "Найденные значения" writes them.
    const QStringList &pointLines() const { return m_pointLines; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void createControls();
    void connectHandlers();

    // The search's questions and what it tells, answered from the fields
    // (app/form3_search.cpp).
    class WindowSearch;
    bool stopRequested() const;
    int shownStep(const QComboBox *box) const;
    std::uint8_t mainWindowFecCode() const;

public:
    // Given by whoever made this window: the FEC code the main window sent
    // last (each point sends it), and the main window, which the close
    // shows again.
    std::function<std::uint8_t()> lastFecCode;
    std::function<void()> showMainWindow;

private:
    void endSteps();
    // The search running, for the progress line.
    const runners::BlindRunner *m_search = nullptr;

    // The receiver library as the search loads it at each start; apart from
    // the main window's DeviceLibrary although it names the same module.
    platform::LibraryHandle BlindSearchLibrary = nullptr;
    // The point shown last (pending until it is on screen) and the found lines
    // not yet in the list.
    receiver::Tuning m_current;
    bool m_currentPending = false;
    QStringList m_pendingLines;
    // Every found point's line, in the list's own form, whatever is shown.
    QStringList m_pointLines;
    // The carriers the receiver said it found (libraries that tell where);
    // while there are any the list shows them, one line each.
    QList<scan::FoundCarrier> m_carriers;
    bool m_carriersChanged = false;
    // The last search's figures, kept for the progress line once it ended.
    qint64 m_pointsDone = 0;
    qint64 m_pointsTotal = 0;
    qint64 m_elapsedMs = 0;
    QList<int> m_stepValues; // the numbers of the step lists' entries
    QElapsedTimer m_sinceFlush;
};
