#include <gtest/gtest.h>

#include "qt_printers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSerialPort>
#include <QTemporaryDir>

#include "bare_pty.h"
#include "form_fixture.h"
#include "log_texts.h"

namespace {

constexpr int kRunLimitMs = 20000;

// The window's log after its first scan of `ports`, as seen by the unprivileged user nobody.
class UnprivilegedFormLog {
public:
    UnprivilegedFormLog() {
        // The build folder may be closed to other users (a root home); nobody runs a copy.
        QFile::setPermissions(m_folder.path(),
                              QFile::permissions(m_folder.path()) | QFile::ExeOther | QFile::ReadOther);
        m_tool = m_folder.filePath(QStringLiteral("form_log"));
        // form_log is built beside the tests.
        const QString built = QCoreApplication::applicationDirPath() + QStringLiteral("/form_log");
        EXPECT_TRUE(QFile::copy(built, m_tool)) << "cannot copy " << built.toStdString();
        QFile::setPermissions(m_tool, QFile::permissions(m_tool) | QFile::ExeOther | QFile::ReadOther);
    }

    // A name for `port` that is this run's alone: the lock files Qt keeps in /var/lock are named after the
    // port, and one a killed process left for an earlier terminal of the same number is root's, which
    // nobody can neither take nor remove.
    QString ownName(const QString& port, const QString& name) {
        const QString link = m_folder.filePath(name);
        EXPECT_TRUE(QFile::link(port, link)) << link.toStdString();
        return link;
    }

    QStringList run(const QStringList& ports) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("HOME"), m_folder.path());
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        // The leak suppressions may lie where nobody cannot read them; the form's leaks are checked
        // in-process by the form tests.
        environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral("setpriv"),
                      QStringList{QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                                  QStringLiteral("--clear-groups"), QStringLiteral("--"), m_tool} +
                          ports);
        EXPECT_TRUE(process.waitForFinished(kRunLimitMs)) << "form_log did not end";
        const QString errors = QString::fromUtf8(process.readAllStandardError());
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << errors.toStdString();
        EXPECT_EQ(process.exitCode(), 0) << errors.toStdString();
        return QString::fromUtf8(process.readAllStandardOutput())
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    QTemporaryDir m_folder;
    QString m_tool;
};

class PortAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) {
            GTEST_SKIP() << "only root can make a port another user may not open and run the window as "
                            "that user";
        }
        ASSERT_EQ(::chmod(qPrintable(m_denied.portName()), 0600), 0);
        ASSERT_EQ(::chmod(qPrintable(m_held.portName()), 0666), 0);
        m_deniedPort = m_formLog.ownName(m_denied.portName(), QStringLiteral("denied"));
        m_heldPort = m_formLog.ownName(m_held.portName(), QStringLiteral("held"));
    }

    BarePty m_denied;
    BarePty m_held;
    UnprivilegedFormLog m_formLog;
    QString m_deniedPort;
    QString m_heldPort;
};

// A held port is no permission problem: each of the two is named with its own reason.
TEST_F(PortAccessTest, APortTheUserMayNotOpenAndOneHeldByAnotherProgramAreNamedEachWithItsReason) {
    QSerialPort holder(m_heldPort);
    ASSERT_TRUE(holder.open(QIODevice::ReadWrite)) << holder.errorString().toStdString();

    // The held port comes first, so the line for the other one shows that the scan went past it.
    const QStringList log = m_formLog.run({m_heldPort, m_deniedPort});

    EXPECT_EQ(log, (QStringList{memoAtStart(), log_texts::kPortBusy.arg(m_heldPort),
                                log_texts::kNoAccessToPort.arg(m_deniedPort)}));
    EXPECT_TRUE(m_held.takeWritten().isEmpty());
}

// Without the holder the same user opens that port: it was skipped for being held, not for its mode.
TEST_F(PortAccessTest, TheSamePortOpensWhenNoOtherProgramHoldsIt) {
    const QStringList log = m_formLog.run({m_heldPort});

    // Nothing answers on the bare terminal, so the greeting goes unanswered.
    EXPECT_EQ(log, (QStringList{memoAtStart(), log_texts::kUnknownDevice}));
}

}  // namespace
