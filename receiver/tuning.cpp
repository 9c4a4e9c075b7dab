#include "receiver/tuning.h"

#include "app/globals.h"
#include "platform/convert.h"
#include "platform/wait.h"

namespace receiver {

int lofFor(int frequencyMHz, const QString &lnbTypeText, const QString &customLofText)
{
    int lof = frequencyMHz > 11700 ? 10600 : 9750;
    if (frequencyMHz < 10000)
        lof = 5150;
    if (lnbTypeText == kLnbCircular)
        lof = 10750;
    if (lnbTypeText == kLnbOther && !customLofText.isEmpty())
        lof = platform::StrToInt(customLofText);
    return lof;
}

int blindSearchLof(int frequencyMHz)
{
    return frequencyMHz > 11700 ? 10600 : 9750;
}

void readTuningParameters(const QString &frequencyText, const QString &symbolRateText,
                          int polarizationIndex)
{
    TuneSymbolRate = platform::StrToInt(symbolRateText);
    TuneFrequency = platform::StrToInt(frequencyText);
    TunePolarization = polarizationIndex;
    TuneLof = 9750;
}

void tuneLofAndDiseqc(LibraryHandle library, const TuningFields &fields)
{
    TuneLof = lofFor(TuneFrequency, fields.lnbType, fields.customLof);
    if (fields.diseqcPort != 0)
        SetDiSEqCSwitchPortThrice(library, fields.diseqcPort);
}

void TuningSequence(LibraryHandle library, const TuningFields &fields, Reading &reading)
{
    tuneLofAndDiseqc(library, fields);
    TuneFecCode = 0;
    TuneFecCode = fecCodeForIndex(fields.fecIndex);
    tuneAndRead(library, TuneFecCode, TuneSymbolRate, &TuneFrequency, TunePolarization, TuneLof,
                ReadPlan{}, reading);
}

QuerySignalFn tuneAndRead(LibraryHandle library, std::uint8_t fecCode, int symbolRateKs,
                          int *frequencyMHz, int polarization, int lofMHz, const ReadPlan &plan,
                          Reading &reading)
{
    SetSatPatRate(library, fecCode);
    TuneSatChannel(library, symbolRateKs, frequencyMHz, polarization, lofMHz);
    if (plan.throttledMessages)
        platform::processMessagesThrottled();
    else
        platform::processMessages();
    QuerySignalFn query = nullptr;
    if (plan.lookUpQueryBeforeWait)
        query = resolveQuerySignal(library);
    if (plan.settleMs > 0)
        platform::waitMs(plan.settleMs);
    if (!plan.lookUpQueryBeforeWait)
        query = resolveQuerySignal(library);
    QuerySignalWith(query, reading);
    return query;
}

} // namespace receiver
