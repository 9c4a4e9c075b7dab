#pragma once
// One wave clip embedded in the program, played asynchronously. Starting a
// clip stops the one still playing. Without an audio output nothing is played
// and nothing is reported: silence, never an error or a delay.
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

class QSoundEffect;

namespace monitor {

class SoundClip : public QObject
{
    Q_OBJECT
public:
    SoundClip(QObject *parent, const char *name, const QUrl &source);
    ~SoundClip() override;

    void play();
    void stop();

    // Called with the clip's name at every start, whether or not a device
    // makes it audible (tests observe the sounds through it; the program
    // installs none, so nothing is kept). An empty function removes it.
    static void setStartObserver(std::function<void(const QString &clipName)> observer);

    // Whether the system has a sound output at all; without one every clip
    // plays in silence.
    static bool outputAvailable();

private:
    QUrl m_source;
    QSoundEffect *m_effect = nullptr; // made at the first play with a device
};

} // namespace monitor
