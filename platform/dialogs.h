#pragma once
// Message boxes and save dialogs behind one interface, so that tests can
// record messages and answer dialogs without a user.
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QMessageBox;
class QWidget;

namespace platform {

struct SaveRequest
{
    QString defaultSuffix; // added to a name chosen without an extension, e.g. "txt"
    QString filter;        // file-type entries, e.g. "*.bmp"; empty for none
};

class Dialogs
{
public:
    virtual ~Dialogs() = default;
    // A modal message box with the application's title (ShowMessage).
    virtual void showMessage(const QString &text) = 0;
    // The application's standard error box for an exception from a handler.
    virtual void showError(const QString &text) = 0;
    // A save dialog; the chosen path, or nothing when cancelled. The default
    // suffix is applied here, for real and recorded dialogs alike.
    std::optional<QString> saveFile(QWidget *parent, const SaveRequest &request);

protected:
    virtual std::optional<QString> askSaveFile(QWidget *parent, const SaveRequest &request) = 0;
};

// The dialogs in use: those a test installed, else the default ones (Qt's
// own once the windows called useWidgetDialogs(), plain text on stderr
// before that and in the command without a display).
Dialogs &dialogs();
// Installs `d` (not owned); nullptr restores the default.
void setDialogs(Dialogs *d);
// The default behind dialogs() (not owned); nullptr: text on stderr.
void setDefaultDialogs(Dialogs *d);
// Makes Qt's message boxes and save dialogs the default (the windows do).
void useWidgetDialogs();

// The message box the real dialogs show: the application's title, the active
// window as parent, and above every window of the program (the level window
// stays on top of the others and would hide a box under it).
std::unique_ptr<QMessageBox> createMessageBox(bool error, const QString &text);

// Where a save dialog opens: the user's documents folder (XDG's, as Qt finds
// it) when it exists, else the home folder; never the program's working
// folder, which is hidden when the program was started from the menu.
QString saveStartFolder(const QString &documents, const QString &home);

// `name` with ".suffix" appended when its file name has no extension.
QString withDefaultSuffix(const QString &name, const QString &suffix);

// A recording stand-in for tests: keeps every message and error, answers save
// dialogs from a queue (an empty queue cancels).
class RecordingDialogs : public Dialogs
{
public:
    RecordingDialogs();
    ~RecordingDialogs() override;

    void showMessage(const QString &text) override { messages << text; }
    void showError(const QString &text) override { errors << text; }

    QStringList messages;
    QStringList errors;
    QList<std::optional<QString>> answers;
    QList<SaveRequest> requests;

protected:
    std::optional<QString> askSaveFile(QWidget *parent, const SaveRequest &request) override;
};

} // namespace platform
