#include "receiver/tuning.h"

#include "platform/convert.h"
#include "platform/wait.h"

namespace receiver {

LnbKind lnbKindForIndex(int index)
{
    switch (index) {
    case 1:
        return LnbKind::Circular;
    case 2:
        return LnbKind::Custom;
    default:
        return LnbKind::Universal;
    }
}

int lofFor(int frequencyMHz, const Lnb &lnb)
{
    const int ku = frequencyMHz > 11700 ? 10600 : 9750;
    switch (lnb.kind) {
    case LnbKind::Circular:
        return 10750;
    case LnbKind::UniversalKu:
        return ku;
    case LnbKind::Custom:
        if (lnb.customLofMHz)
            return *lnb.customLofMHz;
        [[fallthrough]];
    case LnbKind::Universal:
        break;
    }
    return frequencyMHz < 10000 ? 5150 : ku;
}

std::optional<int> customLofFromText(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    return platform::StrToInt(text);
}

void readTuningParameters(Tuning &tuning, const QString &frequencyText,
                          const QString &symbolRateText, int polarizationIndex)
{
    tuning.symbolRateKs = platform::StrToInt(symbolRateText);
    tuning.frequencyMHz = platform::StrToInt(frequencyText);
    tuning.polarization = polarizationIndex;
    tuning.lofMHz = 9750;
}

void tuneLofAndDiseqc(LibraryHandle library, const TuningFields &fields, Tuning &tuning)
{
    tuning.lofMHz = lofFor(tuning.frequencyMHz, fields.lnb);
    tuning.circular = fields.lnb.kind == LnbKind::Circular;
    if (fields.diseqcPort != 0)
        SetDiSEqCSwitchPortThrice(library, fields.diseqcPort);
}

void TuningSequence(LibraryHandle library, const TuningFields &fields, Tuning &tuning,
                    Reading &reading)
{
    tuneLofAndDiseqc(library, fields, tuning);
    tuning.fecCode = fields.fecCode;
    tuneAndRead(library, tuning, ReadPlan{}, reading);
}

QuerySignalFn tuneAndRead(LibraryHandle library, Tuning &tuning, const ReadPlan &plan,
                          Reading &reading)
{
    SetSatPatRate(library, tuning);
    TuneSatChannel(library, tuning);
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
