#pragma once

#include <QString>
#include <functional>

class QWidget;

enum class FileChoice { OpenSettings, SaveSettings, SaveChartCsv, SaveChartPng, OpenRecording };
// Asks the operator for a file; an empty name means they cancelled.
using FileChooser = std::function<QString(QWidget* parent, FileChoice choice)>;

// The standard file dialog for each choice.
QString chooseFileInDialog(QWidget* parent, FileChoice choice);
