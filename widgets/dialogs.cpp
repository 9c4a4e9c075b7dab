// The dialogs of the windows: Qt's message boxes and save dialogs.
#include "platform/dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QStandardPaths>

namespace platform {
namespace {

class QtDialogs : public Dialogs
{
public:
    void showMessage(const QString &text) override { createMessageBox(false, text)->exec(); }
    void showError(const QString &text) override { createMessageBox(true, text)->exec(); }

protected:
    std::optional<QString> askSaveFile(QWidget *parent, const SaveRequest &request) override
    {
        QFileDialog dialog(parent);
        dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // Saving replaces an existing file without a question.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
        if (!request.filter.isEmpty())
            dialog.setNameFilter(request.filter);
        dialog.setDirectory(saveStartFolder(
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), QDir::homePath()));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().constFirst();
    }
};

QtDialogs &qtDialogs()
{
    static QtDialogs d;
    return d;
}

} // namespace

std::unique_ptr<QMessageBox> createMessageBox(bool error, const QString &text)
{
    auto box = std::make_unique<QMessageBox>(error ? QMessageBox::Critical : QMessageBox::NoIcon,
                                             QApplication::applicationName(), text, QMessageBox::Ok,
                                             QApplication::activeWindow());
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    return box;
}

void useWidgetDialogs()
{
    setDefaultDialogs(&qtDialogs());
}

} // namespace platform
