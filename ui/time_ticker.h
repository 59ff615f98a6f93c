#pragma once

#include <qcustomplot.h>

// Clock time under a review chart. The labels' format follows the step between them, so that no two
// labels of a view read alike: milliseconds below a step of a second, the date under the time where the
// view spans more than one day. The step never goes below the millisecond the times are recorded in.
class TimeTicker : public QCPAxisTickerDateTime {
protected:
    double getTickStep(const QCPRange& range) override;
};
