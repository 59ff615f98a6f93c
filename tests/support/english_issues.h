#pragma once

#include <QStringList>

#include "english_findings.h"
#include "recording_reader.h"

// Each issue of a read in zorvik-cli's words, in the order of the file: for failure messages, and to tell
// two reads apart.
inline QStringList issueTexts(const zorvik::RecordingSummary& summary) {
    QStringList texts;
    for (const zorvik::RecordingIssue& issue : summary.issues) {
        texts.append(englishText(issue));
    }
    return texts;
}
