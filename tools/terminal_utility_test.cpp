// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/terminal_utility.h"

#include "link/port_table.h"
#include "link/serial_lock_file.h"
#include "link/serial_port.h"
#include "base/program_info.h"
#include "tools/pty_peer.h"

#include <QSettings>

#include "base/settings.h"

#include <memory>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr auto WaitLimit = 10s;

#ifdef Q_OS_WIN
// The far end of the line is the loopback line's; it reports as a COM port
// does: a vanished device is ERROR_DEVICE_NOT_CONNECTED, a port that another
// port holds ERROR_ACCESS_DENIED. Windows opens a COM port for one program
// only: there are no lock files.
constexpr int HungUpCode = 1167;
constexpr int HeldCode = 5;
const char* const HeldReason = "the line is open in another port";
constexpr bool LockFiles = false;
#else
// A pseudo-terminal whose master has closed reads EIO; a device whose lock
// file another process holds is EBUSY.
constexpr int HungUpCode = 5;
constexpr int HeldCode = 16;
const char* const HeldReason = "in use by another program";
constexpr bool LockFiles = true;
#endif

bool WaitUntil(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + WaitLimit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

QByteArray Trimmed(QByteArray row)
{
    while (row.endsWith(' '))
        row.chop(1);
    return row;
}

std::unique_ptr<QSettings> Store()
{
    return Settings::Open();
}

void StoreSettings(const QVariantMap& values)
{
    const std::unique_ptr<QSettings> store = Settings::Open();
    QSettings& settings = *store;
    settings.beginGroup(QLatin1String(TerminalUtility::SettingsGroup));
    for (auto it = values.begin(); it != values.end(); ++it)
        settings.setValue(it.key(), it.value());
    settings.endGroup();
    settings.sync();
}

QVariantMap StoredSettings()
{
    const std::unique_ptr<QSettings> store = Settings::Open();
    QSettings& settings = *store;
    settings.beginGroup(QLatin1String(TerminalUtility::SettingsGroup));
    QVariantMap values;
    for (const QString& key : settings.childKeys())
        values.insert(key, settings.value(key).toString());
    return values;
}

// Attribute strings: one hex digit per cell, for the low nibble of 0x0_ values
// and "F" style upper digit where the background is set ("3F" pairs are not needed).
QByteArray AttributeDigits(const QByteArray& attributes)
{
    QByteArray digits;
    for (const char a : attributes)
        digits.append("0123456789ABCDEF"[quint8(a) & 0x0F]);
    return digits;
}

bool MapPorts(const QString& spec)
{
    QString error;
    const std::optional<PortTable> table = PortTable::Parse(spec, &error);
    if (!table) {
        qWarning("port table %s: %s", qPrintable(spec), qPrintable(error));
        return false;
    }
    PortTable::SetCurrent(*table);
    return true;
}

// One run of the terminal on its own thread, as the main window runs it.
class TerminalRun {
public:
    explicit TerminalRun(int height = ConsoleDefaultHeight, TerminalHost host = {})
        : m_console(ConsoleDefaultWidth, height)
    {
        host.log = [this](const QString& line) {
            std::lock_guard lock(m_mutex);
            m_log.append(line);
        };
        host.showStop = [this](const QString& text, const QString& caption) {
            std::lock_guard lock(m_mutex);
            m_messages.append(caption + QStringLiteral(": ") + text);
        };
        m_terminal = std::make_unique<TerminalUtility>(host, m_console);
    }
    ~TerminalRun()
    {
        if (m_thread.joinable()) {
            m_console.RequestClose();
            m_thread.join();
        }
    }

    TerminalUtility& Terminal() { return *m_terminal; }
    Console& Screen() { return m_console; }

    void Start()
    {
        m_thread = std::thread([this] {
            m_terminal->Run();
            m_finished = true;
        });
    }
    // The usual set-up: the peer's line as COM1, the run started and its
    // loop on that line.
    bool StartOn(const PtyPeer& peer)
    {
        if (!peer.IsValid() || !MapPorts(QStringLiteral("COM1=") + peer.SlavePath()))
            return false;
        Start();
        return WaitForLoop(peer);
    }
    bool Finish()
    {
        if (!WaitUntil([this] { return m_finished.load(); }))
            return false;
        m_thread.join();
        m_terminal->SaveSettings(); // what the launcher does after the run
        return true;
    }
    bool Finished() const { return m_finished; }

    void Key(char character, bool alt = false)
    {
        m_console.PushInput(ConsoleInputEvent::KeyPress(quint8(character), alt));
    }
    // Once the terminal holds the line, keys are no longer flushed; Alt+H
    // twice then shows the loop runs on the configured port.
    bool WaitForLoop(const PtyPeer& peer)
    {
        if (!WaitUntil([&] { return peer.SlaveOpen(); }))
            return false;
        const ConsoleHandle main = m_console.MainScreenBuffer();
        Key('h', true);
        if (!WaitUntil([&] { return m_console.ActiveScreenBuffer() != main; }))
            return false;
        Key('H', true);
        return WaitUntil([&] { return m_console.ActiveScreenBuffer() == main; });
    }
    QByteArray Row(int y) const { return m_console.Snapshot(m_console.MainScreenBuffer()).RowText(y); }
    QByteArray Attributes(int y) const
    {
        return m_console.Snapshot(m_console.MainScreenBuffer()).RowAttributes(y);
    }
    bool WaitForRow(int y, const QByteArray& text)
    {
        return WaitUntil([&] { return Trimmed(Row(y)) == text; });
    }
    bool WaitForText(int y, int x, const QByteArray& text)
    {
        return WaitUntil([&] { return Row(y).mid(x, text.size()) == text; });
    }
    QStringList Log() const
    {
        std::lock_guard lock(m_mutex);
        return m_log;
    }
    QStringList Messages() const
    {
        std::lock_guard lock(m_mutex);
        return m_messages;
    }

private:
    Console m_console;
    std::unique_ptr<TerminalUtility> m_terminal;
    std::thread m_thread;
    std::atomic<bool> m_finished{false};
    mutable std::mutex m_mutex;
    QStringList m_log;
    QStringList m_messages;
};

} // namespace

class TerminalUtilityTest : public QObject {
    Q_OBJECT

private slots:
    void init();

    void headerWithoutSettingsOrEquipment_data();
    void headerWithoutSettingsOrEquipment();
    void absentPortEndsRunWithoutSaving();
    void receivedBytes_data();
    void receivedBytes();
    void localEchoAndEnter();
    void scrollingKeepsHeader_data();
    void scrollingKeepsHeader();
    void lastColumnNeverWritten();
    void switchToAbsentPort();
    void switchToOtherPort();
    void altQEndsCleanlyAndSaves_data();
    void altQEndsCleanlyAndSaves();
    void idleTimeEndsRun();
    void closingConsoleEndsRun();
    void peerHangupEndsRun();
    void helpScreen();
    void missingSwitchValue();
    void portNameChoice_data();
    void portNameChoice();
    void unwritableSettings();
    void sharesTheLinksSerialDevice();
};

void TerminalUtilityTest::init()
{
    const std::unique_ptr<QSettings> store = Store();
    QSettings& settings = *store;
    settings.remove(QStringLiteral("Tervix"));
    settings.sync();
    QVERIFY(MapPorts(QString()));
}

void TerminalUtilityTest::headerWithoutSettingsOrEquipment_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("attribute");

    // The notice ends at a word before the version.
    QByteArray notice = ' ' + QByteArray(ProgramNotice) + ' ';
    if (notice.size() > 66 - 28) {
        notice = notice.left(66 - 28);
        notice = notice.left(notice.lastIndexOf(' ') + 1);
    }
    QTest::newRow("title") << 0 << 0 << QByteArray("Kestralin:") << 0x1F;
    QTest::newRow("title label") << 0 << 10 << QByteArray(" Terminal utility ") << 0x0A;
    QTest::newRow("notice") << 0 << 28 << notice << 0x02;
    QTest::newRow("version at the end") << 0 << 66 << QByteArray("[v4.00 - b000]") << 0x1F;
    QTest::newRow("top left") << 1 << 0 << QByteArray("\xC9") + QByteArray(34, '\xCD') + '[' << 0x0F;
    QTest::newRow("status caption") << 1 << 36 << QByteArray(" status ") << 0x3F;
    QTest::newRow("top right") << 1 << 44 << ']' + QByteArray(34, '\xCD') + '\xBB' << 0x0F;
    QTest::newRow("frame left") << 2 << 0 << QByteArray("\xBA") << 0x0F;
    QTest::newRow("port name") << 2 << 1 << QByteArray(" COM1: ") << 0x0A;
    QTest::newRow("line settings") << 2 << 8 << QByteArray("115200 - 8 bits - no parity - 1 stop bit ") << 0x02;
    QTest::newRow("exit label") << 2 << 49 << QByteArray("  Exit: ") << 0x0A;
    QTest::newRow("exit key") << 2 << 57 << QByteArray("Alt+Q") << 0x02;
    QTest::newRow("help label") << 2 << 62 << QByteArray("  Help: ") << 0x0A;
    QTest::newRow("help key") << 2 << 70 << QByteArray("Alt+H") << 0x02;
    QTest::newRow("port line rest") << 2 << 75 << QByteArray("    ") << 0x0A;
    QTest::newRow("frame right") << 2 << 79 << QByteArray("\xBA") << 0x0F;
    QTest::newRow("CR label") << 3 << 1 << QByteArray(" CR=") << 0x0A;
    QTest::newRow("CR value") << 3 << 5 << QByteArray("CR  ") << 0x02;
    QTest::newRow("echo label") << 3 << 12 << QByteArray("Echo=") << 0x0A;
    QTest::newRow("echo value") << 3 << 17 << QByteArray("None  ") << 0x02;
    QTest::newRow("mode label") << 3 << 24 << QByteArray("Mode=") << 0x0A;
    QTest::newRow("mode value") << 3 << 29 << QByteArray("Text  ") << 0x02;
    QTest::newRow("XON/XOFF label") << 3 << 35 << QByteArray(" XON/XOFF ") << 0x0A;
    QTest::newRow("XON/XOFF value") << 3 << 45 << QByteArray("hidden  ") << 0x02;
    QTest::newRow("status line rest") << 3 << 53 << QByteArray(26, ' ') << 0x0A;
    QTest::newRow("inner row") << 4 << 1 << QByteArray(78, ' ') << 0x0A;
    QTest::newRow("bottom left") << 5 << 0 << QByteArray("\xC8") + QByteArray(33, '\xCD') + '[' << 0x0F;
    QTest::newRow("terminal caption") << 5 << 35 << QByteArray(" terminal ") << 0x3F;
    QTest::newRow("bottom right") << 5 << 45 << ']' + QByteArray(33, '\xCD') + '\xBC' << 0x0F;
    QTest::newRow("terminal area top") << 6 << 0 << QByteArray(80, ' ') << 0x03;
    QTest::newRow("terminal area bottom") << 24 << 0 << QByteArray(80, ' ') << 0x03;
}

void TerminalUtilityTest::headerWithoutSettingsOrEquipment()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QByteArray, text);
    QFETCH(int, attribute);

    TerminalRun run;
    run.Terminal().Run(); // COM1 is absent: the run ends at the port
    QCOMPARE(run.Row(row).mid(column, text.size()), text);
    QCOMPARE(run.Attributes(row).mid(column, text.size()), QByteArray(text.size(), char(attribute)));
    QVERIFY(!run.Screen().IsAllocated());
}

void TerminalUtilityTest::absentPortEndsRunWithoutSaving()
{
    TerminalRun run;
    run.Terminal().Run();
    run.Terminal().SaveSettings();
    QVERIFY(run.Log().contains(QStringLiteral("[COM1] In CreateFile -> Error number: 2")));
    QVERIFY(run.Terminal().ErrorFlag());
    QVERIFY(StoredSettings().isEmpty());
    QVERIFY(run.Messages().isEmpty());
}

void TerminalUtilityTest::receivedBytes_data()
{
    QTest::addColumn<bool>("hexKey");
    QTest::addColumn<bool>("crlf");
    QTest::addColumn<bool>("xonKey");  // Alt+F: XON/XOFF shown in text mode
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<QByteArray>>("rows");       // rows 6.., trailing blanks cut
    QTest::addColumn<QList<QByteArray>>("attributes"); // low digit of each shown cell

    using L = QList<QByteArray>;
    QTest::newRow("hex STX A CR") << true << false << false << QByteArray("\x02\x41\x0D")
                                  << L{"(STX)02.A41.", "0D.", ""} << L{"33333333B333", "333", ""};
    QTest::newRow("hex STX A CR with CR+LF") << true << true << false << QByteArray("\x02\x41\x0D")
                                             << L{"(STX)02.A41.", "", "0D."} << L{"33333333B333", "", "333"};
    QTest::newRow("hex FF") << true << false << false << QByteArray("\xFF") << L{"\xFF" "FF.", ""} << L{"B333", ""};
    QTest::newRow("hex 80") << true << false << false << QByteArray("\x80") << L{"\x80" "80.", ""} << L{"B333", ""};
    QTest::newRow("hex NUL and XOFF") << true << false << false << QByteArray("\x00\x13", 2) << L{"(NUL)00.(XOFF)13.", ""}
                                      << L{"33333333333333333", ""};
    QTest::newRow("hex line feed") << true << false << false << QByteArray("\x0A") << L{"", "0A.", ""} << L{"", "333", ""};
    QTest::newRow("text CR LF") << false << false << false << QByteArray("AB\r\nC") << L{"AB", "C", ""} << L{"33", "3", ""};
    QTest::newRow("text CR alone") << false << false << false << QByteArray("AB\rC") << L{"CB", ""} << L{"33", ""};
    // The equipment's idle XONs (and XOFFs) do not bury its replies in text
    // mode unless asked for; hex mode shows every byte.
    QTest::newRow("text hides XON and XOFF") << false << false << false << QByteArray("\x11" "A\x11" "B\x13")
                                             << L{"AB", ""} << L{"33", ""};
    QTest::newRow("text with XON/XOFF shown") << false << false << true << QByteArray("\x11" "A\x13")
                                              << L{"\x11" "A\x13", ""} << L{"333", ""};
    QTest::newRow("hex shows XON") << true << false << false << QByteArray("\x11")
                                   << L{"(XON)11.", ""} << L{"33333333", ""};
    QTest::newRow("text CR with CR+LF") << false << true << false << QByteArray("AB\rC") << L{"AB", "C", ""}
                                        << L{"33", "3", ""};
    // Bytes the console acts on, amid runs of text.
    QTest::newRow("text tab and backspace") << false << false << false << QByteArray("A\tB\bCD") << L{"A       CD", ""}
                                            << L{"3333333333", ""};
    QTest::newRow("text tab into the last column") << false << false << false << QByteArray(78, 'x') + "\ty"
                                                   << L{QByteArray(78, 'x'), "y", ""}
                                                   << L{QByteArray(78, '3'), "3", ""};
}

void TerminalUtilityTest::receivedBytes()
{
    QFETCH(bool, hexKey);
    QFETCH(bool, crlf);
    QFETCH(bool, xonKey);
    QFETCH(QByteArray, bytes);
    QFETCH(QList<QByteArray>, rows);
    QFETCH(QList<QByteArray>, attributes);

    PtyPeer peer;
    if (crlf)
        StoreSettings({{"ComPort", "COM1"}, {"bLocal", 0}, {"bCRLF", 1}, {"bHex", 0}});

    TerminalRun run;
    QVERIFY(run.StartOn(peer));
    if (hexKey) {
        run.Key('x', true);
        QVERIFY(run.WaitForText(3, 29, "Hex  "));
    }
    if (xonKey) {
        run.Key('f', true);
        QVERIFY(run.WaitForText(3, 45, "shown  "));
    }
    peer.Send(bytes);
    const int last = int(rows.size()) - 1;
    // The last expected row that holds something shows when all bytes are in.
    int probe = last;
    while (probe > 0 && rows[probe].isEmpty())
        --probe;
    QVERIFY(run.WaitForRow(6 + probe, rows[probe]));
    run.Key('Q', true);
    QVERIFY(run.Finish());

    for (int i = 0; i <= last; ++i) {
        QCOMPARE(Trimmed(run.Row(6 + i)), rows[i]);
        QCOMPARE(AttributeDigits(run.Attributes(6 + i).left(rows[i].size())), attributes[i]);
    }
    QVERIFY2(run.Log().isEmpty(), qPrintable(run.Log().join('\n')));
}

void TerminalUtilityTest::localEchoAndEnter()
{
    PtyPeer peer;
    TerminalRun run;
    QVERIFY(run.StartOn(peer));
    run.Key('l', true);
    QVERIFY(run.WaitForText(3, 2, "CR=CR     Echo=Local  Mode=Text  "));
    run.Key('a');
    run.Key('b');
    run.Key('\r');
    run.Key('z');
    // Enter goes out as CR alone: the next byte on the line is the z.
    QCOMPARE(peer.Receive(4), QByteArray("ab\rz"));
    QVERIFY(run.WaitForRow(6, "zb"));
    QCOMPARE(run.Attributes(6).left(2), QByteArray("\x07\x07"));
    run.Key('q', true);
    QVERIFY(run.Finish());
    QCOMPARE(Trimmed(run.Row(7)), QByteArray());
}

void TerminalUtilityTest::scrollingKeepsHeader_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("lines");
    QTest::newRow("small screen, many lines") << 10 << 12;
    QTest::newRow("usual screen, one scroll") << 25 << 19;
    QTest::newRow("usual screen, no scroll") << 25 << 10;
}

void TerminalUtilityTest::scrollingKeepsHeader()
{
    QFETCH(int, height);
    QFETCH(int, lines);

    PtyPeer peer;
    TerminalRun run(height);
    QVERIFY(run.StartOn(peer));
    QList<QByteArray> header;
    for (int y = 0; y < TerminalUtility::HeaderRows; ++y)
        header.append(run.Row(y) + run.Attributes(y));

    QByteArray data;
    for (int i = 0; i < lines; ++i)
        data += "line " + QByteArray::number(i) + '\n';
    data += "end";
    peer.Send(data);
    const int areaRows = height - TerminalUtility::HeaderRows;
    const int endRow = std::min(TerminalUtility::HeaderRows + lines, height - 1);
    QVERIFY(run.WaitForRow(endRow, "end"));
    run.Key('Q', true);
    QVERIFY(run.Finish());

    for (int y = 0; y < TerminalUtility::HeaderRows; ++y)
        QCOMPARE(run.Row(y) + run.Attributes(y), header[y]);
    // Rows above "end" hold the latest lines, oldest first.
    const int shown = std::min(lines, areaRows - 1);
    for (int k = 1; k <= shown; ++k)
        QCOMPARE(Trimmed(run.Row(endRow - k)), "line " + QByteArray::number(lines - k));
    QCOMPARE(run.Attributes(height - 1), QByteArray(80, '\x03'));
}

void TerminalUtilityTest::lastColumnNeverWritten()
{
    PtyPeer peer;
    TerminalRun run;
    QVERIFY(run.StartOn(peer));
    peer.Send(QByteArray(79, 'x') + "y" + QByteArray(79, 'z') + "w");
    QVERIFY(run.WaitForRow(8, "zw"));
    run.Key('Q', true);
    QVERIFY(run.Finish());
    QCOMPARE(run.Row(6), QByteArray(79, 'x') + ' ');
    QCOMPARE(run.Row(7), 'y' + QByteArray(78, 'z') + ' ');
    QCOMPARE(Trimmed(run.Row(8)), "zw");
}

void TerminalUtilityTest::switchToAbsentPort()
{
    PtyPeer peer;
    TerminalRun run;
    QVERIFY(run.StartOn(peer));
    run.Key('3', true);
    QVERIFY(run.Finish());
    QCOMPARE(run.Row(2).mid(2, 6), QByteArray("COM3: "));
    QVERIFY2(run.Log().contains(QStringLiteral("[COM3] In CreateFile -> Error number: 2")),
             qPrintable(run.Log().join('\n')));
    QVERIFY(StoredSettings().isEmpty());
}

void TerminalUtilityTest::switchToOtherPort()
{
    PtyPeer first;
    PtyPeer second;
    QVERIFY(first.IsValid() && second.IsValid());
    QVERIFY(MapPorts(QStringLiteral("COM1=%1,COM2=%2").arg(first.SlavePath(), second.SlavePath())));
    TerminalRun run;
    run.Start();
    QVERIFY(run.WaitForLoop(first));
    run.Key('x', true); // switches survive a port change
    run.Key('2', true);
    QVERIFY(run.WaitForRow(2, "\xBA COM2: 115200 - 8 bits - no parity - 1 stop bit   Exit: Alt+Q  Help: Alt+H    \xBA"));
    QVERIFY(run.WaitForLoop(second));
    second.Send("A");
    QVERIFY(run.WaitForRow(6, "A41."));
    run.Key('1', false); // typed on the new port
    QCOMPARE(second.Receive(1), QByteArray("1"));
    run.Key('Q', true);
    QVERIFY(run.Finish());
    QVERIFY(run.Log().isEmpty());
    const QVariantMap stored = StoredSettings();
    QCOMPARE(stored.value("ComPort").toString(), QStringLiteral("COM2"));
    QCOMPARE(stored.value("bHex").toString(), QStringLiteral("1"));
}

void TerminalUtilityTest::altQEndsCleanlyAndSaves_data()
{
    QTest::addColumn<char>("key");
    QTest::newRow("Alt+Q") << 'Q';
    QTest::newRow("Alt+q") << 'q';
}

void TerminalUtilityTest::altQEndsCleanlyAndSaves()
{
    QFETCH(char, key);
    PtyPeer peer;
    TerminalRun run;
    QVERIFY(run.StartOn(peer));
    run.Key('L', true);
    run.Key('c', true);
    run.Key(key, true);
    QVERIFY(run.Finish());
    QVERIFY2(run.Log().isEmpty(), qPrintable(run.Log().join('\n')));
    QVERIFY(!run.Terminal().ErrorFlag());
    const QVariantMap stored = StoredSettings();
    QCOMPARE(stored.value("ComPort").toString(), QStringLiteral("COM1"));
    QCOMPARE(stored.value("bLocal").toString(), QStringLiteral("1"));
    QCOMPARE(stored.value("bCRLF").toString(), QStringLiteral("1"));
    QCOMPARE(stored.value("bHex").toString(), QStringLiteral("0"));
    QCOMPARE(stored.value("bXonXoff").toString(), QStringLiteral("0"));

    // The next run starts where this one ended.
    TerminalRun next;
    next.Terminal().LoadSettings();
    QVERIFY(next.Terminal().LocalEcho());
    QVERIFY(next.Terminal().CrToCrLf());
    QVERIFY(!next.Terminal().HexMode());
    QVERIFY(next.Messages().isEmpty());
}

void TerminalUtilityTest::idleTimeEndsRun()
{
    PtyPeer peer;
    QVERIFY(peer.IsValid());
    QVERIFY(MapPorts(QStringLiteral("COM1=") + peer.SlavePath()));
    TerminalRun run;
    QCOMPARE(TerminalUtility::IdleTimeoutMs, 1'000'000);
    run.Terminal().SetIdleTimeout(50);
    run.Start();
    QVERIFY(run.Finish());
    QVERIFY(run.Log().isEmpty());
    QCOMPARE(StoredSettings().value("ComPort").toString(), QStringLiteral("COM1"));
}

void TerminalUtilityTest::closingConsoleEndsRun()
{
    PtyPeer peer;
    TerminalRun run;
    QVERIFY(run.StartOn(peer));
    run.Screen().RequestClose();
    QVERIFY(run.Finish());
    QVERIFY(run.Log().isEmpty());
    QVERIFY(!run.Screen().IsAllocated());
}

void TerminalUtilityTest::peerHangupEndsRun()
{
    PtyPeer peer;
    TerminalRun run;
    QVERIFY(run.StartOn(peer));
    peer.Hangup();
    QVERIFY(run.Finish());
    QCOMPARE(run.Log().size(), 2);
    QCOMPARE(run.Log()[0], QStringLiteral("In ProcessIO -> Error number: %1").arg(HungUpCode));
    // The second line names the port, its device and the reason.
    QVERIFY2(run.Log()[1].startsWith(QStringLiteral("Tools: terminal port COM1 (") + peer.SlavePath() + QStringLiteral("): "))
                 && run.Log()[1].size() > 40,
             qPrintable(run.Log()[1]));
    QCOMPARE(Trimmed(run.Row(6)), QByteArray()); // nothing shown for the failed read
    QVERIFY(StoredSettings().isEmpty());
}

void TerminalUtilityTest::helpScreen()
{
    PtyPeer peer;
    TerminalRun run;
    QVERIFY(run.StartOn(peer));
    run.Key('H', true);
    QVERIFY(WaitUntil([&] { return run.Screen().ActiveScreenBuffer() != run.Screen().MainScreenBuffer(); }));
    peer.Send("seen later");
    QVERIFY(run.WaitForRow(6, "seen later"));
    const ConsoleScreenBuffer help = run.Screen().ActiveSnapshot();
    run.Key('h', true);
    QVERIFY(WaitUntil([&] { return run.Screen().ActiveScreenBuffer() == run.Screen().MainScreenBuffer(); }));
    run.Key('Q', true);
    QVERIFY(run.Finish());

    QCOMPARE(help.RowText(0).left(10), QByteArray("Kestralin:"));
    QCOMPARE(help.RowText(2).mid(2, 6), QByteArray("COM1: "));
    QCOMPARE(help.RowText(3).mid(2, 3), QByteArray("CR="));
    QCOMPARE(help.RowText(5).mid(34, 12), QByteArray("[   HELP   ]"));
    QCOMPARE(help.RowAttributes(5).mid(35, 10), QByteArray(10, '\x3F'));
    QCOMPARE(help.RowAttributes(4).mid(1, 78), QByteArray(78, '\x0F')); // no label colour on the help frame
    QCOMPARE(Trimmed(help.RowText(6)),
             QByteArray(" Press the following key combinations to access each function:"));
    QCOMPARE(help.RowAttributes(6).at(1), '\x0A');
    QCOMPARE(Trimmed(help.RowText(8)), QByteArray("     Alt+1: use COM1 serial port"));
    QCOMPARE(help.RowAttributes(8).mid(1, 10), QByteArray(10, '\x0F'));
    QCOMPARE(help.RowAttributes(8).mid(11, 21), QByteArray(21, '\x07'));
    QCOMPARE(Trimmed(help.RowText(15)),
             QByteArray("     Alt+F: show or hide the XON/XOFF bytes of the equipment in text mode"));
    QCOMPARE(Trimmed(help.RowText(17)), QByteArray("     Alt+H: show this help screen"));
}

void TerminalUtilityTest::missingSwitchValue()
{
    StoreSettings({{"ComPort", "COM2"}, {"bLocal", 1}, {"bCRLF", 1}});
    TerminalRun run;
    run.Terminal().Run();
    QCOMPARE(run.Messages(), QStringList{QStringLiteral("Tools Terminal: Unable to read data from the Registry")});
    QCOMPARE(run.Terminal().PortName(), QStringLiteral("COM1"));
    QCOMPARE(run.Row(3).mid(2, 33), QByteArray("CR=CR+LF  Echo=Local  Mode=Text  "));
    QCOMPARE(run.Row(2).mid(2, 6), QByteArray("COM1: "));
}

void TerminalUtilityTest::portNameChoice_data()
{
    QTest::addColumn<bool>("detected");
    QTest::addColumn<QString>("detectedName");
    QTest::addColumn<QVariant>("stored"); // invalid: no settings at all
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("logPart"); // empty: nothing logged

    QTest::newRow("nothing stored") << false << QString() << QVariant() << "COM1" << QString();
    QTest::newRow("stored name") << false << QString() << QVariant("COM4") << "COM4" << QString();
    QTest::newRow("stored above COM9") << false << QString() << QVariant("com12") << "COM12" << QString();
    QTest::newRow("stored empty") << false << QString() << QVariant("") << "COM1" << QString();
    QTest::newRow("stored device path") << false << QString() << QVariant("/dev/ttyS0") << "COM1"
                                        << "\"/dev/ttyS0\" in the settings is not a port from COM1 to COM16";
    QTest::newRow("stored COM17") << false << QString() << QVariant("COM17") << "COM1" << "\"COM17\"";
    QTest::newRow("stored too long") << false << QString() << QVariant("COM1xxxxxxxxxxxxxxxx") << "COM1"
                                     << "longer than 15 characters";
    QTest::newRow("detected wins") << true << "COM3" << QVariant("COM2") << "COM3" << QString();
    QTest::newRow("detected, nothing stored") << true << "COM16" << QVariant() << "COM16" << QString();
}

void TerminalUtilityTest::portNameChoice()
{
    QFETCH(bool, detected);
    QFETCH(QString, detectedName);
    QFETCH(QVariant, stored);
    QFETCH(QString, port);
    QFETCH(QString, logPart);

    if (stored.isValid())
        StoreSettings({{"ComPort", stored}, {"bLocal", 0}, {"bCRLF", 0}, {"bHex", 1}});
    TerminalHost host;
    host.detected = detected;
    host.detectedPortName = detectedName;
    TerminalRun run(ConsoleDefaultHeight, host);
    run.Terminal().LoadSettings();
    QCOMPARE(run.Terminal().PortName(), port);
    QCOMPARE(run.Terminal().HexMode(), stored.isValid());
    if (logPart.isEmpty())
        QVERIFY(run.Log().isEmpty());
    else
        QVERIFY2(run.Log().size() == 1 && run.Log().first().contains(logPart), qPrintable(run.Log().join('\n')));
}

void TerminalUtilityTest::unwritableSettings()
{
    // A folder where the settings file belongs: nothing can be stored.
    const QString file = Store()->fileName();
    QFile::remove(file);
    QVERIFY(QDir().mkpath(file));
    TerminalRun run;
    run.Terminal().SaveSettings();
    QDir().rmdir(file);
    QCOMPARE(run.Messages(), QStringList{QStringLiteral("Tools Terminal: Unable to save data to the Registry")});
}

// The terminal and the equipment link run on one serial device: the terminal
// holds the same lock file, and each keeps the other off a line it holds,
// with the link's reason in words.
void TerminalUtilityTest::sharesTheLinksSerialDevice()
{
    QTemporaryDir locks;
    const QByteArray folder = qgetenv(SerialLockFile::FolderVariable);
    qputenv(SerialLockFile::FolderVariable, QFile::encodeName(locks.path()));
    PtyPeer peer;
    const QString lock = SerialLockFile::PathFor(peer.SlavePath());
    {
        TerminalRun run;
        QVERIFY(run.StartOn(peer));
        if (LockFiles) {
            QFile file(lock);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll().trimmed().toLongLong(), qint64(QCoreApplication::applicationPid()));
        } else {
            QCOMPARE(lock, QString());
        }
        SerialPort link;
        link.SelectPort(0);
        QVERIFY(!link.OpenPort());
        QCOMPARE(link.LastError(), LinkError::Busy);
        run.Key('q', true);
        QVERIFY(run.Finish());
        if (LockFiles)
            QVERIFY(!QFile::exists(lock));
    }
    SerialPort link;
    link.SelectPort(0);
    QVERIFY(link.OpenPort());
    TerminalRun run;
    run.Start();
    QVERIFY(run.Finish());
    QCOMPARE(run.Log(), QStringList({QStringLiteral("[COM1] In CreateFile -> Error number: %1").arg(HeldCode),
                                     QStringLiteral("Tools: terminal port COM1 (%1): not available: the device is "
                                                    "busy (%2)")
                                         .arg(peer.SlavePath(), QLatin1String(HeldReason))}));
    qputenv(SerialLockFile::FolderVariable, folder);
}

QTEST_APPLESS_MAIN(TerminalUtilityTest)
#include "terminal_utility_test.moc"
