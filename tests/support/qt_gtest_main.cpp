#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

// Every test binary runs headless with a real QApplication, also when started by hand or by ctest, and
// with a data folder of its own: what the program keeps there (backups, recordings) never lands in the
// home of whoever runs the tests. Programs the tests start inherit it.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    const QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", dataHome.path().toLocal8Bit());
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    const int failed = RUN_ALL_TESTS();
    // Tells ctest (SKIP_RETURN_CODE) that tests were skipped although nothing failed. Matching GoogleTest's
    // "[  SKIPPED ]" in the output instead would also mark a run with a failure as skipped.
    return failed == 0 && ::testing::UnitTest::GetInstance()->skipped_test_count() > 0 ? ZORVIK_TEST_SKIPPED
                                                                                       : failed;
}
