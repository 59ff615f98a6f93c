#pragma once

#include <QString>

#include "recording_issue.h"
#include "settings_file_error.h"

// What the readers of settings files and recordings found, in zorvik-cli's words. Scripts parse them:
// they stay word for word.

// "\"lines[0].range\" is 4097, outside 0..4096".
QString englishText(const zorvik::SettingsFileError& error);
// "line2 is 5000, outside 0..4095".
QString englishReason(const zorvik::RecordingIssue& issue);
// The reason after its line: "line 7: line2 is 5000, outside 0..4095".
QString englishText(const zorvik::RecordingIssue& issue);
