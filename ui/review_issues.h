#pragma once

#include <QDialog>
#include <vector>

#include "recording_issue.h"

class QPlainTextEdit;

// Every issue of a recording the review window names only the first of, a line each in the order of the
// file: the row and why.
class ReviewIssues : public QDialog {
    Q_OBJECT
public:
    ReviewIssues(const QString& windowTitle, const std::vector<zorvik::RecordingIssue>& issues,
                 QWidget* parent = nullptr);

    QPlainTextEdit* list() const { return m_list; }

private:
    QPlainTextEdit* m_list = nullptr;
};
