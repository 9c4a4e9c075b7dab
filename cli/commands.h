#pragma once
// The subcommands. Each returns the exit status, or raises Failure (1),
// UsageError (2) or platform::EndRequested (a signal came).
#include "cli/options.h"
#include "monitor/pointing.h"
#include "receiver/tuning.h"

#include <QString>
#include <QStringList>

namespace cli {

// One satellite list of the working folder.
struct Satellite
{
    QString name; // as the main window's satellite list shows it
    QString file;
    QByteArray nativePath;
};
QList<Satellite> satellites();
// By its name or its file name; raises UsageError naming --sat.
Satellite findSatellite(const QString &nameOrFile);

// The transponder as the main window's fields would hold it after choosing
// the same list line (or typing the same values).
struct ChosenTransponder
{
    // The frequency, symbol rate and polarization, the LOF at its start
    // value until the tuning sequence sets it.
    receiver::Tuning tuning;
    // The frequency and symbol rate as the window's fields would show them
    // (the FEC search's and the log's header lines quote them).
    QString frequencyText, symbolRateText;
    receiver::TuningFields fields;
    QString description; // satellite and line, or the line typed
    QString satellite;
    int lineNumber = 0; // from 1; 0 when not from a list
    QString lineText;
    std::optional<int> orbitalTenthsEast; // from the satellite's list
};
ChosenTransponder chooseTransponder(const Options &options);

// Where the dish is: --site, which is then kept, else the one kept before.
std::optional<monitor::Site> chosenSite(const Options &options);

int runLists(const Options &options);
int runMeter(const Options &options);
int runScan(const Options &options);
int runFec(const Options &options);
int runBlind(const Options &options);

} // namespace cli
