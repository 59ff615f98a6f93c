/*
 * Checks how COM ports are listed, ordered and opened, and which words a refusal ends up as, with
 * no hardware attached. Functions with Win32 signatures go into call tables handed to the tested
 * code; they take no context argument, so they read their answers from globals that a test fills
 * first. Further globals count open keys and handles, which shows whether what was opened was
 * closed again. Two tests ask the real system instead, for its port list and its error texts. The
 * refusal test runs a whole scan per driver answer and compares the outcome with both texts made
 * from it.
 */
#include <gtest/gtest.h>

#include "qt_printers.h"

#include <windows.h>

#include <QStringList>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "discovery.h"
#include "last_port.h"
#include "log_texts.h"
#include "port_attempt_text.h"
#include "port_candidates.h"
#include "refused_port_line.h"
#include "serial_comm_windows.h"
#include "serial_link.h"
#include "serial_port_windows.h"
#include "system_error.h"

// The Windows ports a scan tries and what the user is told of one the system would not open: the
// registry's list and the Win32 open calls played with what a PC and its drivers answer, which Wine
// cannot show (a Bluetooth port, a held port, a driver that fails the settings), and the real registry
// under Wine.
using namespace zorvik;

namespace {

// A PC's SERIALCOMM key, played by the three registry calls.
struct RegistryValue {
    std::wstring name;
    // Handed back as it stands, while the data is written as wide text whatever the type: the
    // REG_DWORD entry still delivers the characters of "COM9", so only the type tells the reader
    // to pass it over.
    DWORD type;
    std::wstring data;
};
std::vector<RegistryValue> g_registry;
bool g_keyListed = true;
// An arbitrary value that is only compared, never used as a real key: it must not reach the
// system's own registry calls.
const HKEY kPlayedKey = reinterpret_cast<HKEY>(0x5e41);
int g_keysOpen = 0;

LSTATUS WINAPI playedOpenKey(HKEY root, LPCWSTR path, DWORD, REGSAM, PHKEY key) {
    if (!g_keyListed || root != HKEY_LOCAL_MACHINE ||
        std::wstring(path) != L"HARDWARE\\DEVICEMAP\\SERIALCOMM") {
        return ERROR_FILE_NOT_FOUND;
    }
    *key = kPlayedKey;
    // Counted only on success, as a refused open gives the caller nothing to close.
    ++g_keysOpen;
    return ERROR_SUCCESS;
}

// Follows RegEnumValueW's contract on lengths: the name's is in characters, with room for the
// terminator on the way in and without it on the way out, while the data's is in bytes.
LSTATUS WINAPI playedEnumValue(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD, LPDWORD type,
                               LPBYTE data, LPDWORD dataBytes) {
    if (key != kPlayedKey) {
        return ERROR_INVALID_HANDLE;
    }
    if (index >= g_registry.size()) {
        return ERROR_NO_MORE_ITEMS;
    }
    const RegistryValue& value = g_registry[index];
    // The terminator counts as data: "COM4" is (4 + 1) * 2 = 10 bytes.
    const DWORD bytes = static_cast<DWORD>((value.data.size() + 1) * sizeof(wchar_t));
    // ">=" keeps a place for the name's terminator: a name of 8 characters needs a buffer of at
    // least 9. The check comes before any copy, so a buffer that is too small is left untouched.
    if (value.name.size() >= *nameLength || bytes > *dataBytes) {
        return ERROR_MORE_DATA;
    }
    value.name.copy(name, value.name.size());
    name[value.name.size()] = L'\0';
    *nameLength = static_cast<DWORD>(value.name.size());
    *type = value.type;
    std::memcpy(data, value.data.c_str(), bytes);
    *dataBytes = bytes;
    return ERROR_SUCCESS;
}

LSTATUS WINAPI playedCloseKey(HKEY key) {
    if (key == kPlayedKey) {
        --g_keysOpen;
    }
    return ERROR_SUCCESS;
}

RegistryCalls playedRegistry() {
    RegistryCalls calls;
    calls.openKey = playedOpenKey;
    calls.enumValue = playedEnumValue;
    calls.closeKey = playedCloseKey;
    return calls;
}

TEST(WindowsComPorts, AScanTriesTheRememberedPortFirstThenTheListedOnesByNumberBluetoothLast) {
    // The played registry is global and outlives a test, so both the flag and the values are set
    // before the first listing.
    g_keyListed = true;
    g_registry = {
        {L"\\Device\\BthModem0", REG_SZ, L"COM4"},
        {L"\\Device\\VCP0", REG_SZ, L"COM12"},
        {L"\\Device\\Serial0", REG_SZ, L"COM1"},
        {L"\\Device\\Odd0", REG_DWORD, L"COM9"},
        {L"\\Device\\" + std::wstring(400, L'x'), REG_SZ, L"COM8"},
    };
    const QList<ListedComPort> listed = listedComPorts(playedRegistry());
    // Five values go in and three come out, in the registry's order: the REG_DWORD is dropped for
    // its type, and the last for its name of 8 + 400 = 408 characters. Asserted, since the lines
    // below index into the list.
    ASSERT_EQ(listed.size(), 3) << "a value that is no string or too long for a device is passed over";
    EXPECT_EQ(listed[0].device, QStringLiteral("\\Device\\BthModem0"));
    EXPECT_EQ(listed[0].name, QStringLiteral("COM4"));
    EXPECT_EQ(g_keysOpen, 0);

    // The unit answered on its USB adapter the last time; the next scan tries that port first.
    rememberAnsweredPort(QStringLiteral("COM12"));
    // COM4 comes after COM1 despite the remembered COM12 being taken out of turn: its BthModem
    // device puts it behind the others, whatever its number.
    EXPECT_EQ(orderComPorts(listed, lastAnsweredPort()), (QStringList{"COM12", "COM1", "COM4"}));
    // Replaces the remembered port: COM12 falls back to its place by number, still ahead of the
    // Bluetooth COM4.
    rememberAnsweredPort(QStringLiteral("COM1"));
    EXPECT_EQ(orderComPorts(listed, lastAnsweredPort()), (QStringList{"COM1", "COM12", "COM4"}));

    g_keyListed = false;
    EXPECT_TRUE(listedComPorts(playedRegistry()).isEmpty()) << "a PC without serial ports has no key";
}

// Wine lists the COM ports it maps (its own /dev/ttyS* and those of its Ports key) there as
// \Device\SerialN. A port added to the real key is read back, and a Bluetooth one is tried last.
TEST(WindowsComPorts, TheRealListIsReadFromTheRegistry) {
    HKEY key = nullptr;
    // Opens the key if it is there and creates it otherwise. Write access is enough here, as the
    // listing opens the key for itself.
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, nullptr,
                                REG_OPTION_VOLATILE, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::wstring device = L"\\Device\\BthModem7";
    const std::wstring name = L"COM77";
    ASSERT_EQ(::RegSetValueExW(key, device.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                               static_cast<DWORD>((name.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);

    // Listed while the value exists; the value is then removed before the checks, so a failed one
    // does not leave COM77 behind.
    const QList<ListedComPort> listed = listedComPorts();
    ::RegDeleteValueW(key, device.c_str());
    ::RegCloseKey(key);

    QStringList seen;
    for (const ListedComPort& port : listed) {
        seen.append(port.device + QLatin1Char('=') + port.name);
    }
    EXPECT_TRUE(seen.contains(QStringLiteral("\\Device\\BthModem7=COM77"))) << seen.join(' ').toStdString();
    EXPECT_GE(listed.size(), 2) << "Wine lists its own ports too: " << seen.join(' ').toStdString();
    // The empty second argument stands for no remembered port, so nothing is moved to the front.
    EXPECT_EQ(orderComPorts(listed, {}).last(), QStringLiteral("COM77"));
    std::printf("SERIALCOMM: %s\n", seen.join(' ').toUtf8().constData());
}

// The texts are the system's own and differ between Windows and Wine ("A device attached to the system is
// not functioning" and "General failure" for ERROR_GEN_FAILURE): each known code has one, of its own.
TEST(WindowsSystemError, AWin32CodeIsTheSystemsTextWithoutItsLineBreakAndFullStop) {
    // Gathers the texts seen so far, so that two codes sharing one text are caught.
    QStringList texts;
    for (const DWORD code : {ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_GEN_FAILURE, ERROR_SEM_TIMEOUT,
                             ERROR_ALREADY_EXISTS}) {
        const QString text = systemErrorText(static_cast<int>(code));
        EXPECT_FALSE(text.isEmpty()) << code;
        EXPECT_FALSE(text.startsWith(QStringLiteral("Windows error"))) << code << ": " << text.toStdString();
        EXPECT_FALSE(text.endsWith(QLatin1Char('.')) || text.endsWith(QLatin1Char('\n')) ||
                     text.endsWith(QLatin1Char('\r')))
            << text.toStdString();
        EXPECT_FALSE(texts.contains(text)) << text.toStdString();
        texts.append(text);
    }
    std::printf("%s\n", texts.join(QStringLiteral("; ")).toUtf8().constData());
    // 0x2000FFFF is 536936447 in decimal. Bit 29 is set, which Windows reserves for codes defined
    // by applications, so the fallback with the number is expected.
    EXPECT_EQ(systemErrorText(0x2000FFFF), QStringLiteral("Windows error 536936447")) << "no text for it";
}

// What a COM port's open and set-up calls answer, played by the calls below.
struct DriverSays {
    // Success by default, so a case names just the one call that fails.
    DWORD createFileError = ERROR_SUCCESS;
    DWORD getCommStateError = ERROR_SUCCESS;
    DWORD setCommStateError = ERROR_SUCCESS;
};
DriverSays g_driverSays;
const HANDLE kPlayedPort = reinterpret_cast<HANDLE>(0x7c0);
std::wstring g_pathOpened;
int g_handlesOpen = 0;

// The answer of a played call: success, or failure with `error` as the call's reason.
BOOL played(DWORD error) {
    ::SetLastError(error);
    // The code is set on success too, so an error left by an earlier call cannot pass for this
    // one's.
    return error == ERROR_SUCCESS;
}

HANDLE WINAPI playedCreateFile(LPCWSTR path, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE) {
    // Noted before the answer, so the path can be checked for a refused open as well.
    g_pathOpened = path;
    if (!played(g_driverSays.createFileError)) {
        return INVALID_HANDLE_VALUE;
    }
    ++g_handlesOpen;
    return kPlayedPort;
}
BOOL WINAPI playedGetCommState(HANDLE, LPDCB) {
    return played(g_driverSays.getCommStateError);
}
BOOL WINAPI playedSetCommState(HANDLE, LPDCB) {
    return played(g_driverSays.setCommStateError);
}
// Serves for both reading and setting the timeouts, as the two calls have the same signature; the
// structure is left as the caller passed it.
BOOL WINAPI playedCommTimeouts(HANDLE, LPCOMMTIMEOUTS) {
    return played(ERROR_SUCCESS);
}
BOOL WINAPI playedClearCommError(HANDLE, LPDWORD, LPCOMSTAT) {
    return played(ERROR_SUCCESS);
}
BOOL WINAPI playedCloseHandle(HANDLE handle) {
    // Other handles do not count, so closing INVALID_HANDLE_VALUE cannot hide a port left open,
    // and closing the port twice would show as -1.
    if (handle == kPlayedPort) {
        --g_handlesOpen;
    }
    return TRUE;
}

CommCalls playedDriver() {
    CommCalls calls;
    calls.createFile = playedCreateFile;
    calls.getCommState = playedGetCommState;
    calls.setCommState = playedSetCommState;
    calls.getCommTimeouts = playedCommTimeouts;
    calls.setCommTimeouts = playedCommTimeouts;
    calls.clearCommError = playedClearCommError;
    calls.closeHandle = playedCloseHandle;
    return calls;
}

DriverSays refusedAtOpen(DWORD error) {
    DriverSays says;
    says.createFileError = error;
    return says;
}
// The open itself succeeds here, as in settingsRefused, so these cases also show whether the
// handle is closed after a later step fails.
DriverSays commStateRefused(DWORD error) {
    DriverSays says;
    says.getCommStateError = error;
    return says;
}
DriverSays settingsRefused(DWORD error) {
    DriverSays says;
    says.setCommStateError = error;
    return says;
}

// The Win32 reason Windows gives for `code`, as the user reads it after the port's name.
QString reason(DWORD code) {
    return systemErrorText(static_cast<int>(code));
}

TEST(WindowsPortRefusals, EachDriversAnswerIsAnOutcomeTheWindowAndTheToolSayInTheirWords) {
    struct Case {
        const char* name;
        DriverSays says;
        PortOutcome outcome;
        // Empty where the window is to show no line for the attempt, which is different from an
        // empty line.
        std::optional<QString> windowLine;
        QString toolText;
    };
    const QString port = QStringLiteral("COM7");
    // The outcome depends on the code as well as the call: setting the comm state gives
    // NotASerialPort for ERROR_INVALID_FUNCTION but OpenFailed for ERROR_GEN_FAILURE.
    const std::vector<Case> cases = {
        {"no such port", refusedAtOpen(ERROR_FILE_NOT_FOUND), PortOutcome::Missing, std::nullopt,
         "no such port"},
        {"held by another program", refusedAtOpen(ERROR_ACCESS_DENIED), PortOutcome::Busy,
         log_texts::kPortBusy.arg(port), "in use by another program; close it and try again"},
        {"a Bluetooth port whose partner is off", refusedAtOpen(ERROR_SEM_TIMEOUT), PortOutcome::OpenFailed,
         log_texts::kPortRefused.arg(port, reason(ERROR_SEM_TIMEOUT)),
         "the system would not open it: " + reason(ERROR_SEM_TIMEOUT)},
        {"a device that is not functioning", refusedAtOpen(ERROR_GEN_FAILURE), PortOutcome::OpenFailed,
         log_texts::kPortRefused.arg(port, reason(ERROR_GEN_FAILURE)),
         "the system would not open it: " + reason(ERROR_GEN_FAILURE)},
        {"no comm state: a file, NUL, a printer", commStateRefused(ERROR_INVALID_FUNCTION),
         PortOutcome::NotASerialPort, std::nullopt, "not a serial port"},
        {"comm settings unsupported", settingsRefused(ERROR_INVALID_FUNCTION), PortOutcome::NotASerialPort,
         std::nullopt, "not a serial port"},
        {"comm settings not supported", settingsRefused(ERROR_NOT_SUPPORTED), PortOutcome::NotASerialPort,
         std::nullopt, "not a serial port"},
        {"a CH340 or PL2303 driver failing the settings", settingsRefused(ERROR_GEN_FAILURE),
         PortOutcome::OpenFailed, log_texts::kPortRefused.arg(port, reason(ERROR_GEN_FAILURE)),
         "the system would not open it: " + reason(ERROR_GEN_FAILURE)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_driverSays = c.says;
        g_pathOpened.clear();
        // Each transport the link asks for gets a port built on the played calls, so no real COM7
        // is touched.
        SerialLink link([] {
            return std::make_unique<SerialPortTransport>(
                std::make_unique<SerialPortTransport::Port>(playedDriver()));
        });
        // The callback takes a duration and returns at once, so a pause asked of it costs the test
        // no time.
        const ScanResult scan = Discovery(link, [](std::chrono::milliseconds) {}).scan({port});

        ASSERT_EQ(scan.attempts.size(), 1u);
        const PortAttempt& attempt = scan.attempts.front();
        // The device form of the name, which Windows needs for COM10 and above and accepts for the
        // lower numbers too.
        EXPECT_EQ(g_pathOpened, L"\\\\.\\COM7");
        EXPECT_EQ(attempt.outcome, c.outcome);
        EXPECT_EQ(refusedPortLine(attempt), c.windowLine);
        EXPECT_EQ(portAttemptText(attempt), c.toolText);
        EXPECT_EQ(g_handlesOpen, 0) << "a port refused after it opened is closed again";
        EXPECT_FALSE(link.isOpen());
    }
}

}  // namespace
