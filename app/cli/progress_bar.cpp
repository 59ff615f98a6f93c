/*
 * Shows progress in one of two ways, fixed at construction: a line redrawn over itself, or
 * separate lines at intervals. After the last show(), finish() moves a terminal to a new line, so
 * that later output does not run on behind the bar.
 */
#include "progress_bar.h"

#include "console.h"

namespace {

constexpr int kBarWidth = 30;
// Off a terminal, a line every this many steps (and at the end).
constexpr int kLineEvery = 5;

}  // namespace

ProgressBar::ProgressBar(QString label, int total, bool terminal)
    : m_label(std::move(label)), m_total(total), m_terminal(terminal) {}

void ProgressBar::show(int done) {
    if (m_terminal) {
        // The carriage return erases nothing; the redraw covers the old text because its length
        // stays the same while `done` is within 0..total.
        printRaw(QLatin1Char('\r') + barText(m_label, done, m_total));
    } else if (done % kLineEvery == 0 || done == m_total) {
        printLine(QStringLiteral("%1: %2/%3").arg(m_label).arg(done).arg(m_total));
    }
}

void ProgressBar::finish() {
    if (m_terminal) {
        printRaw(QStringLiteral("\n"));
    }
}

QString ProgressBar::barText(const QString& label, int done, int total) {
    // Division rounds down: 7 of 45 fills 30 * 7 / 45 = 4 cells. A total of 0 gives a full bar
    // instead of a division by zero.
    const int filled = total > 0 ? kBarWidth * done / total : kBarWidth;
    // Padded to the widest counter: for a total of 30 that is 2 * 2 + 1 = 5 characters, so "8/30"
    // gets one space in front.
    const QString counter = QStringLiteral("%1/%2").arg(done).arg(total);
    return QStringLiteral("%1 [%2%3] %4")
        .arg(label, QString(filled, QLatin1Char('#')), QString(kBarWidth - filled, QLatin1Char('-')),
             counter.rightJustified(QString::number(total).size() * 2 + 1));
}
