#pragma once

#include <QString>

#include "recording_issue.h"
#include "settings_file_error.h"

// What the readers of settings files and recordings found, as the windows say it, in Russian. Field names
// of a settings file stay as the file spells them: they are its JSON keys.

// "\"lines[0].range\" = 4097, вне 0..4096".
QString settingsFileErrorText(const zorvik::SettingsFileError& error);
// "линия1 = 5000, вне 0..4095"; for the file as a whole, words that follow "Запись «…» не открыта:" (a
// path that is no file to read) or "Файл «…» не является записью теста:".
QString recordingIssueReason(const zorvik::RecordingIssue& issue);
// The reason after its line: "строка 4: линия1 = 5000, вне 0..4095".
QString recordingIssueText(const zorvik::RecordingIssue& issue);
