#include "widgets/stopbutton.h"

#include <QAbstractButton>

namespace scan {

void askStop(QAbstractButton *stopButton)
{
    stopButton->setText(kStopRequested);
}

bool stopAsked(const QAbstractButton *stopButton)
{
    return stopButton->text() == kStopRequested;
}

} // namespace scan
