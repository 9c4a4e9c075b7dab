// The alignment tone: its pitch rule, the samples it makes (silent without a
// lock, gliding without clicks to the pitch of the reading), and the main
// window's meter feeding it.
#include "app/form1.h"
#include "app/globals.h"
#include "monitor/tone.h"
#include "tests/support/fixture.h"
#include "tests/support/testmain.h"
#include "widgets/toneplayer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <numbers>
#include <vector>

using testing_support::FixtureOptions;
using testing_support::ProgramFixture;

namespace {

constexpr int kRate = 22050;

std::vector<std::int16_t> render(monitor::ToneSynth &synth, int frames)
{
    std::vector<std::int16_t> out(static_cast<size_t>(frames));
    synth.render(out.data(), frames);
    return out;
}

// The pitch of a stretch of samples from its upward zero crossings.
double pitchOf(const std::vector<std::int16_t> &s)
{
    int first = -1, last = -1, crossings = 0;
    for (size_t i = 1; i < s.size(); ++i) {
        if (s[i - 1] < 0 && s[i] >= 0) {
            if (first < 0)
                first = int(i);
            last = int(i);
            ++crossings;
        }
    }
    return crossings < 2 ? 0 : (crossings - 1) * double(kRate) / (last - first);
}

// The largest step from one sample to the next, against what a sine of that
// pitch and loudness may take: a click is a step far above it.
int largestStep(const std::vector<std::int16_t> &s)
{
    int step = 0;
    for (size_t i = 1; i < s.size(); ++i)
        step = std::max(step, std::abs(int(s[i]) - int(s[i - 1])));
    return step;
}

int peak(const std::vector<std::int16_t> &s)
{
    int p = 0;
    for (std::int16_t v : s)
        p = std::max(p, std::abs(int(v)));
    return p;
}

const QByteArray kSky = "[SATTYPE]\r\n1=0130\r\n2=Test Sky\r\n\r\n[DVB]\r\n"
                        "1=11600,H,27500,34,DVB-S\r\n";

} // namespace

class TestTone : public QObject
{
    Q_OBJECT
private slots:
    void pitch_data();
    void pitch();
    void samples_data();
    void samples();
    void meterFeedsTone();
};

void TestTone::pitch_data()
{
    QTest::addColumn<int>("quality");
    QTest::addColumn<double>("hertz");
    QTest::newRow("nothing") << 0 << 220.0;
    QTest::newRow("an octave up at 25") << 25 << 440.0;
    QTest::newRow("two at 50") << 50 << 880.0;
    QTest::newRow("top") << 100 << 3520.0;
    QTest::newRow("above the top") << 150 << 3520.0;
    QTest::newRow("below zero") << -5 << 220.0;
}

void TestTone::pitch()
{
    QFETCH(int, quality);
    QFETCH(double, hertz);
    QVERIFY(std::abs(monitor::toneFrequencyHz(quality) - hertz) < 1e-9);
}

void TestTone::samples_data()
{
    QTest::addColumn<int>("from"); // the quality before; -1: no lock
    QTest::addColumn<int>("to");   // the quality after; -1: no lock
    QTest::newRow("lock found") << -1 << 40;
    QTest::newRow("better") << 30 << 60;
    QTest::newRow("worse") << 70 << 20;
    QTest::newRow("lock lost") << 45 << -1;
}

void TestTone::samples()
{
    QFETCH(int, from);
    QFETCH(int, to);
    const auto target = [](int q) { return q < 0 ? std::nullopt : std::optional<int>(q); };
    monitor::ToneSynth synth(kRate);
    synth.setTarget(target(from));
    std::vector<std::int16_t> before = render(synth, kRate / 2);
    const std::vector<std::int16_t> settled(before.end() - kRate / 4, before.end());
    if (from < 0) {
        QCOMPARE(peak(settled), 0);
    } else {
        QVERIFY(std::abs(pitchOf(settled) / monitor::toneFrequencyHz(from) - 1) < 0.01);
        QVERIFY(peak(settled) > 32767 * monitor::ToneSynth::kLoudness * 0.95);
    }

    // The next reading: the wave goes on from where it was, the pitch and the
    // loudness glide.
    synth.setTarget(target(to));
    const std::vector<std::int16_t> change = render(synth, kRate / 2);
    std::vector<std::int16_t> across(settled.end() - 64, settled.end());
    across.insert(across.end(), change.begin(), change.end());
    const double fastest = std::max(monitor::toneFrequencyHz(std::max(from, 0)),
                                    monitor::toneFrequencyHz(std::max(to, 0)));
    const double sineStep =
        32767 * monitor::ToneSynth::kLoudness * 2 * std::numbers::pi * fastest / kRate;
    QVERIFY2(largestStep(across) <= sineStep * 1.05 + 2,
             qPrintable(QStringLiteral("%1 > %2").arg(largestStep(across)).arg(sineStep)));
    const std::vector<std::int16_t> after(change.end() - kRate / 4, change.end());
    if (to < 0) {
        QVERIFY2(peak(after) <= 1, qPrintable(QString::number(peak(after))));
    } else {
        QVERIFY2(std::abs(pitchOf(after) / monitor::toneFrequencyHz(to) - 1) < 0.01,
                 qPrintable(QString::number(pitchOf(after))));
        // Not a jump: 5 ms after the reading the pitch is still on its way.
        if (from >= 0) {
            const std::vector<std::int16_t> early(change.begin(), change.begin() + kRate / 40);
            const double p = pitchOf(early);
            QVERIFY2(std::abs(p - monitor::toneFrequencyHz(to)) >
                         std::abs(monitor::toneFrequencyHz(to) - monitor::toneFrequencyHz(from)) *
                             0.3,
                     qPrintable(QString::number(p)));
        }
    }
}

// Ticked, every meter reading sets the tone: its quality with a lock, nothing
// without; unticked, Stop or the window's close end it.
void TestTone::meterFeedsTone()
{
    FixtureOptions options;
    options.lists.insert(QStringLiteral("Sky.ini"), kSky);
    ProgramFixture f(options);
    QList<std::optional<int>> seen;
    monitor::TonePlayer::setObserver([&](std::optional<int> q) { seen << q; });
    const auto unobserve = qScopeGuard([] { monitor::TonePlayer::setObserver({}); });
    QVERIFY(!Form1->ToneCheckBox->isChecked()); // off by default

    Form1->Edit1->setText(QStringLiteral("11600"));
    Form1->Edit2->setText(QStringLiteral("27500"));
    Form1->ComboBox1->setCurrentIndex(1);
    Form1->SpeedButton1->click();
    Form1->LMDHiTimer1->stop();
    f.sim.pushReading(45, 67);
    Form1->LMDHiTimer1Timer();
    QVERIFY(seen.isEmpty());

    Form1->ToneCheckBox->setChecked(true);
    f.sim.pushReading(52, 67);
    Form1->LMDHiTimer1Timer();
    f.sim.pushReading(38, 60);
    Form1->LMDHiTimer1Timer();
    QCOMPARE(seen, (QList<std::optional<int>>{52, 38}));
    Form1->SpeedButton2->click();
    QCOMPARE(seen.last(), std::nullopt);

    // Nothing there: no lock, silence.
    seen.clear();
    Form1->Edit1->setText(QStringLiteral("11766"));
    Form1->ComboBox1->setCurrentIndex(0);
    Form1->SpeedButton1->click();
    Form1->LMDHiTimer1->stop();
    Form1->LMDHiTimer1Timer();
    QCOMPARE(seen, (QList<std::optional<int>>{std::nullopt}));
    Form1->ToneCheckBox->setChecked(false);
    Form1->LMDHiTimer1Timer();
    QCOMPARE(seen.size(), 2); // the untick's stop, then nothing more
    Form1->SpeedButton2->click();
}

ORVANTA_TEST(TestTone)
#include "test_tone.moc"
