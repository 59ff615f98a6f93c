#pragma once

#include <QString>
#include <functional>

class QWidget;

enum class FileChoice { OpenSettings, SaveSettings, SaveChartCsv, SaveChartPng, SaveReportPdf, OpenRecording };

// What a file dialog is asked for: the folder it starts in and, for a save, the name it proposes.
struct FileRequest {
    FileChoice choice = FileChoice::OpenSettings;
    QString folder;
    QString proposedName;
};

// Asks the operator for a file; an empty name means they cancelled.
using FileChooser = std::function<QString(QWidget* parent, const FileRequest& request)>;

// The extension a file saved for this choice ends in; none for a file that is opened.
QString savedExtension(FileChoice choice);

// The standard file dialog for each choice.
QString chooseFileInDialog(QWidget* parent, const FileRequest& request);

// A chosen file as the operator is told where it went: its whole path, in the system's separators.
QString shownPath(const QString& name);

// Asks through `chooser`, or the standard dialog when there is none. A name to save under gets the
// choice's extension when it was typed without it.
QString chooseFile(const FileChooser& chooser, QWidget* parent, const FileRequest& request);
