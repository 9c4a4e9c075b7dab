#pragma once
// Plain HTTP exchanges with the page server, as a client on the network makes
// them: blocking, from any thread, without an event loop.
#include <QByteArray>
#include <QString>

namespace testing_support {

// Connects, sends `request` and reads until the server closes; "no connection"
// when nobody listens.
QByteArray exchange(quint16 port, const QByteArray &request,
                    const QString &host = QStringLiteral("127.0.0.1"));
// What follows the header block of an answer.
QByteArray body(const QByteArray &answer);

} // namespace testing_support
