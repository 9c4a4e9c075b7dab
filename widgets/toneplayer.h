#pragma once
// The program's alignment tone through Qt Multimedia's audio output: a
// continuous sine whose pitch follows each reading's quality, silent without
// a lock. Without an audio output it is silent, never an error or a delay.
#include "monitor/tone.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

class QAudioSink;

namespace monitor {

class TonePlayer : public QObject
{
    Q_OBJECT
public:
    explicit TonePlayer(QObject *parent, const char *name);
    ~TonePlayer() override;

    // The reading just taken: its quality, nothing without a lock. The sound
    // output opens at the first call.
    void set(std::optional<int> quality);
    // Fades out and closes the output.
    void stop();
    bool playing() const { return m_sink != nullptr; }

    // Sees every set() (tests observe the tone through it; the program
    // installs none). An empty function removes it.
    static void setObserver(std::function<void(std::optional<int> quality)> observer);

    static constexpr int kRate = 22050;

private:
    class Source;
    ToneSynth m_synth{kRate};
    Source *m_source = nullptr;
    QAudioSink *m_sink = nullptr;
};

} // namespace monitor
