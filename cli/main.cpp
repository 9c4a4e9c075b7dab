// orvanta-cli: the program's activities from a terminal, a service or a pipe.
#include "cli/commands.h"
#include "cli/options.h"
#include "cli/session.h"
#include "platform/errors.h"
#include "platform/wait.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <cstdio>

namespace {

int fail(int status, const QString &message)
{
    std::fprintf(stderr, "orvanta-cli: %s\n", message.toLocal8Bit().constData());
    return status;
}

int run(const cli::Options &o)
{
    switch (o.command) {
    case cli::Command::Help:
        std::fputs(cli::usageText().toLocal8Bit().constData(), stdout);
        return 0;
    case cli::Command::Version:
        std::printf("orvanta-cli %s\n", ORVANTA_VERSION);
        return 0;
    case cli::Command::Lists:
        return cli::runLists(o);
    case cli::Command::Meter:
        return cli::runMeter(o);
    case cli::Command::Scan:
        return cli::runScan(o);
    case cli::Command::Fec:
        return cli::runFec(o);
    case cli::Command::Blind:
        return cli::runBlind(o);
    }
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvanta-cli"));
    // The debug notes (a missing optional export) would only clutter a pipe.
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        QLoggingCategory::setFilterRules(QStringLiteral("orvanta.*.debug=false"));
    cli::installSignalHandlers();
    cli::installWaits();
    try {
        const cli::Options options = cli::parseOptions(app.arguments().mid(1));
        return run(options);
    } catch (const cli::UsageError &e) {
        return fail(2, e.message);
    } catch (const cli::Failure &e) {
        return fail(1, e.message);
    } catch (const platform::ConvertError &e) {
        return fail(2, e.message());
    } catch (const platform::EndRequested &) {
        return 128 + cli::pendingSignal();
    } catch (const platform::Error &e) {
        return fail(1, e.message());
    }
}
