#include "tests/support/http.h"

#include <QTcpSocket>

namespace testing_support {

QByteArray exchange(quint16 port, const QByteArray &request, const QString &host)
{
    QTcpSocket s;
    s.connectToHost(host, port);
    if (!s.waitForConnected(3000))
        return "no connection";
    s.write(request);
    s.waitForBytesWritten(3000);
    QByteArray answer;
    while (s.state() == QAbstractSocket::ConnectedState && s.waitForReadyRead(3000))
        answer += s.readAll();
    answer += s.readAll();
    return answer;
}

QByteArray body(const QByteArray &answer)
{
    const qsizetype at = answer.indexOf("\r\n\r\n");
    return at < 0 ? QByteArray() : answer.mid(at + 4);
}

} // namespace testing_support
