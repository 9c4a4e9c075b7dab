#include "platform/dialogs.h"

#include <QFileInfo>
#include <cstdio>

namespace platform {
namespace {

// Until the windows put theirs in place (useWidgetDialogs), and in the
// command without a display: messages on stderr, saves cancelled.
class TextDialogs : public Dialogs
{
public:
    void showMessage(const QString &text) override
    {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    }
    void showError(const QString &text) override { showMessage(text); }

protected:
    std::optional<QString> askSaveFile(QWidget *, const SaveRequest &) override
    {
        return std::nullopt;
    }
};

Dialogs *g_default = nullptr;
Dialogs *g_installed = nullptr;

} // namespace

QString saveStartFolder(const QString &documents, const QString &home)
{
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return home;
}

std::optional<QString> Dialogs::saveFile(QWidget *parent, const SaveRequest &request)
{
    auto chosen = askSaveFile(parent, request);
    if (chosen && !request.defaultSuffix.isEmpty())
        chosen = withDefaultSuffix(*chosen, request.defaultSuffix);
    return chosen;
}

Dialogs &dialogs()
{
    if (g_installed)
        return *g_installed;
    if (g_default)
        return *g_default;
    static TextDialogs text;
    return text;
}

void setDialogs(Dialogs *d)
{
    g_installed = d;
}

void setDefaultDialogs(Dialogs *d)
{
    g_default = d;
}

QString withDefaultSuffix(const QString &name, const QString &suffix)
{
    const QString fileName = QFileInfo(name).fileName();
    if (fileName.isEmpty() || fileName.contains(QLatin1Char('.')))
        return name;
    return name + QLatin1Char('.') + suffix;
}

RecordingDialogs::RecordingDialogs()
{
    setDialogs(this);
}

RecordingDialogs::~RecordingDialogs()
{
    if (&dialogs() == this)
        setDialogs(nullptr);
}

std::optional<QString> RecordingDialogs::askSaveFile(QWidget *, const SaveRequest &request)
{
    requests << request;
    if (answers.isEmpty())
        return std::nullopt;
    return answers.takeFirst();
}

} // namespace platform
