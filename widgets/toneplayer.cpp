#include "widgets/toneplayer.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <QTimer>

namespace monitor {
namespace {
std::function<void(std::optional<int>)> g_observer;
} // namespace

// The samples as the sink pulls them: as many as it asks for, always.
class TonePlayer::Source : public QIODevice
{
public:
    Source(ToneSynth &synth, QObject *parent) : QIODevice(parent), m_synth(synth)
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return 4096 + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const int frames = int(std::min<qint64>(maxSize / 2, 4096));
        m_synth.render(reinterpret_cast<std::int16_t *>(data), frames);
        return qint64(frames) * 2;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    ToneSynth &m_synth;
};

TonePlayer::TonePlayer(QObject *parent, const char *name) : QObject(parent)
{
    setObjectName(QLatin1String(name));
}

TonePlayer::~TonePlayer()
{
    if (m_sink)
        m_sink->stop();
}

void TonePlayer::set(std::optional<int> quality)
{
    if (g_observer)
        g_observer(quality);
    m_synth.setTarget(quality);
    if (m_sink)
        return;
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return;
    QAudioFormat format;
    format.setSampleRate(kRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format))
        return;
    m_sink = new QAudioSink(device, format, this);
    // Short enough that the pitch follows the reading at once.
    m_sink->setBufferSize(kRate * 2 / 10);
    m_source = new Source(m_synth, m_sink);
    m_sink->start(m_source);
}

void TonePlayer::stop()
{
    if (g_observer)
        g_observer(std::nullopt);
    m_synth.setTarget(std::nullopt);
    if (!m_sink)
        return;
    // Let the fade-out play before the output closes.
    QAudioSink *sink = m_sink;
    m_sink = nullptr;
    m_source = nullptr;
    QTimer::singleShot(150, sink, [sink] {
        sink->stop();
        sink->deleteLater();
    });
}

void TonePlayer::setObserver(std::function<void(std::optional<int>)> observer)
{
    g_observer = std::move(observer);
}

} // namespace monitor
