#pragma once

#include <QString>

// Progress of a long wait on stdout. On a terminal one line is redrawn in place; into a pipe or a file
// a line is printed now and then, so a log is not flooded with redraws.
class ProgressBar {
public:
    ProgressBar(QString label, int total, bool terminal);

    void show(int done);
    // Ends the redrawn line.
    void finish();

    // The redrawn line: "Calibrating [#####---------------]  8/30".
    static QString barText(const QString& label, int done, int total);

private:
    QString m_label;
    int m_total = 0;
    bool m_terminal = false;
};
