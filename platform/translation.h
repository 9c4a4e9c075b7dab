#pragma once
// Qt's own Russian texts for its standard dialogs and buttons (file dialogs,
// "OK", "Cancel"), so that they read as the program's own texts do.
#include <QTranslator>
#include <memory>

namespace platform {

// Loads Qt's Russian translation from Qt's translation folder and installs it
// in the application. Nothing (and nothing installed) when it is not there:
// Qt then shows its English texts.
std::unique_ptr<QTranslator> installQtRussian();

} // namespace platform
