/*
 * Turns a recording's issues into text, one line per issue in the order given, and shows them in a
 * read-only text box filling the dialog. The texts are made during construction, so the issues
 * need not outlive it.
 */
#include "review_issues.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "finding_texts.h"
#include "review_texts.h"

using namespace zorvik;

namespace {

const QSize kSize(700, 400);

}  // namespace

ReviewIssues::ReviewIssues(const QString& windowTitle, const std::vector<RecordingIssue>& issues,
                           QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(review_texts::kIssuesTitle.arg(windowTitle));
    resize(kSize);
    QStringList lines;
    lines.reserve(static_cast<int>(issues.size()));
    for (const RecordingIssue& issue : issues) {
        lines.append(recordingIssueText(issue));
    }
    m_list = new QPlainTextEdit(this);
    m_list->setObjectName(QStringLiteral("issuesList"));
    m_list->setReadOnly(true);
    // An issue stays on one row however long its reason; the box scrolls sideways instead.
    m_list->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Filled once: a file may have a hundred thousand bad rows.
    m_list->setPlainText(lines.join(QLatin1Char('\n')));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
}
