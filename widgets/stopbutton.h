#pragma once
// Stop requests of the scan and the blind search: the window's stop button
// shows kStopRequested from the click until the loop sees it and the window
// puts its caption back.
#include <QString>

class QAbstractButton;

namespace scan {

// Caption of a stop button once a stop has been asked for.
inline const QString kStopRequested = QStringLiteral("ожидайте");
void askStop(QAbstractButton *stopButton);
bool stopAsked(const QAbstractButton *stopButton);

} // namespace scan
