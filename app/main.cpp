#include "app/form1.h"
#include "app/globals.h"
#include "platform/dialogs.h"
#include "platform/translation.h"

#include <QApplication>
#include <QMessageBox>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvanta"));
    // No display name: Qt would append it to every window caption.
    const auto russian = platform::installQtRussian();
    // The launcher's way to say why it cannot start the program when nobody
    // reads its error output (a start from the desktop menu).
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 3 && args.at(1) == QLatin1String("--error-box")) {
        platform::createMessageBox(true, args.at(2))->exec();
        return 1;
    }
    createForms();
    Form1->show();
    const int rc = QApplication::exec();
    destroyForms();
    return rc;
}
