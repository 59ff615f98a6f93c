#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QDir>

#include "data_folders.h"

using namespace zorvik;

namespace {

// Linux keeps the recordings and the backups as the user's data, in one folder (the Windows build's
// folders are checked in tests/windows/windows_seams_test.cpp).
TEST(DataFolders, AreTheConfiguratorsFolderInXdgDataHome) {
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    ASSERT_FALSE(dataHome.isEmpty());
    const QString folder = QDir(dataHome).filePath(QStringLiteral("zorvik-configurator"));
    EXPECT_EQ(localDataFolder(), folder);
    EXPECT_EQ(roamingDataFolder(), folder);
    EXPECT_EQ(defaultRecordingsFolder(), folder + QStringLiteral("/recordings"));
    EXPECT_EQ(defaultBackupsFolder(), folder + QStringLiteral("/backups"));
    EXPECT_EQ(earlierRecordingsFolder(), QString()) << "recordings never were elsewhere";
}

}  // namespace
