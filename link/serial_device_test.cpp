// SPDX-License-Identifier: GPL-3.0-or-later
// The POSIX serial device on real pseudo-terminals: lock files other serial
// programs see, busy lines, the read-ahead and what "permission denied" says.

#include "link/port_table.h"
#include "link/serial_device.h"
#include "link/serial_lock_file.h"
#include "link/serial_port.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The master side of a pseudo-terminal; its slave is the device under test.
struct Pty {
    int master = -1;
    QString slave;
    Pty()
    {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0)
            slave = QString::fromLocal8Bit(::ptsname(master));
    }
    ~Pty()
    {
        if (master >= 0)
            ::close(master);
    }
    void Send(const QByteArray& bytes) const { QCOMPARE(::write(master, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size())); }
};

void MapCom1(const QString& device)
{
    PortTable::SetCurrent(*PortTable::Parse(QStringLiteral("COM1=") + device, nullptr));
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray HdbLock(qint64 pid)
{
    char text[32];
    std::snprintf(text, sizeof text, "%10lld\n", static_cast<long long>(pid));
    return QByteArray(text);
}

// A process number that is certainly not running: one that has just ended.
qint64 EndedPid()
{
    QProcess ended;
    ended.start(QStringLiteral("true"), {});
    ended.waitForFinished();
    return ended.processId() ? ended.processId() : 999999;
}

// Another process that opens the line with this program's own device and
// holds it until killed, like a second instance of the program.
pid_t HoldInOtherProcess(const QString& device)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        auto line = SerialDevice::CreatePlatform();
        const char ok = line->Open(device) ? '1' : '0';
        (void)!::write(ready[1], &ok, 1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char ok = 0;
    (void)!::read(ready[0], &ok, 1);
    ::close(ready[0]);
    if (ok != '1') {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return -1;
    }
    return pid;
}

} // namespace

class SerialDeviceTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_lockDir;

private slots:
    void init()
    {
        QVERIFY(m_lockDir.isValid());
        qputenv(SerialLockFile::FolderVariable, QFile::encodeName(m_lockDir.path()));
        for (const QString& name : QDir(m_lockDir.path()).entryList(QDir::Files))
            QFile::remove(m_lockDir.filePath(name));
    }

    // The name minicom and the lockdev convention use: the path below /dev.
    void lockFileNames_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("name");
        QTest::newRow("USB adapter") << "/dev/ttyUSB0" << "LCK..ttyUSB0";
        QTest::newRow("pseudo-terminal") << "/dev/pts/7" << "LCK..pts_7";
        QTest::newRow("outside /dev") << "/tmp/line" << "LCK..line";
    }
    void lockFileNames()
    {
        QFETCH(QString, device);
        QFETCH(QString, name);
        QCOMPARE(SerialLockFile::PathFor(device), m_lockDir.path() + QLatin1Char('/') + name);
    }

    void lockFileWhileOpen()
    {
        Pty pty;
        MapCom1(pty.slave);
        const QString lock = SerialLockFile::PathFor(pty.slave);
        {
            SerialPort port;
            port.SelectPort(0);
            QVERIFY2(port.OpenPort(), qPrintable(port.LastErrorText()));
            QCOMPARE(ReadFile(lock), HdbLock(::getpid()));
            QCOMPARE(QFileInfo(lock).permissions() & QFileDevice::ReadOther, QFileDevice::ReadOther);
            port.ClosePort();
            QVERIFY(!QFile::exists(lock));
            QVERIFY(port.OpenPort()); // and again after closing
            QVERIFY(QFile::exists(lock));
        }
        QVERIFY(!QFile::exists(lock)); // a port freed while open lets go too
    }

    // A lock file of a process that is still running keeps us out, in every
    // form serial programs write it; the file stays as it was.
    void liveLockRefused_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("HDB, ten digits") << QByteArray("hdb");
        QTest::newRow("minicom's, with name and user") << QByteArray("minicom");
        QTest::newRow("old binary") << QByteArray("binary");
    }
    void liveLockRefused()
    {
        QFETCH(QByteArray, format);
        QProcess holder;
        holder.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        QVERIFY(holder.waitForStarted());
        const qint64 pid = holder.processId();
        QByteArray content = HdbLock(pid);
        if (format == "minicom")
            content = content.trimmed().rightJustified(10) + " minicom root\n";
        else if (format == "binary") {
            const qint32 binary = qint32(pid);
            content = QByteArray(reinterpret_cast<const char*>(&binary), 4);
        }
        Pty pty;
        MapCom1(pty.slave);
        const QString lock = SerialLockFile::PathFor(pty.slave);
        WriteFile(lock, content);

        SerialPort port;
        port.SelectPort(0);
        QVERIFY(!port.OpenPort());
        QCOMPARE(port.LastError(), LinkError::Busy);
        QVERIFY2(port.LastErrorText().contains(QStringLiteral("busy")), qPrintable(port.LastErrorText()));
        QVERIFY2(port.LastErrorText().contains(QStringLiteral("process %1").arg(pid)), qPrintable(port.LastErrorText()));
        QCOMPARE(ReadFile(lock), content);
        holder.kill();
        holder.waitForFinished();
    }

    // What a lock file says of its holder, in each form serial programs write.
    void lockOwnerRead_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<qint64>("owner");
        QTest::newRow("HDB, ten digits") << QByteArray("      4711\n") << qint64(4711);
        QTest::newRow("minicom's") << QByteArray("      4711 minicom root\n") << qint64(4711);
        QTest::newRow("four digits as text") << QByteArray("4711") << qint64(4711);
        const auto binary = [](qint32 pid) { return QByteArray(reinterpret_cast<const char*>(&pid), 4); };
        QTest::newRow("binary") << binary(4711) << qint64(4711);
        // Binary bytes that read as digits first: process 14390 is "68\0\0"
        // on a little-endian machine, and must not be read as process 68.
        QTest::newRow("binary that starts with digits") << binary(0x3836) << qint64(0x3836);
    }
    void lockOwnerRead()
    {
        QFETCH(QByteArray, content);
        QFETCH(qint64, owner);
        QTemporaryDir dir;
        const QString lock = dir.filePath(QStringLiteral("LCK..ttyUSB0"));
        WriteFile(lock, content);
        QCOMPARE(SerialLockFile::OwnerOf(lock), owner);
    }

    // The lock of a process that has gone (it crashed) is taken over.
    void staleLockTakenOver_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("ended process") << HdbLock(EndedPid());
        QTest::newRow("no number") << QByteArray("garbage\n");
        QTest::newRow("empty") << QByteArray();
    }
    void staleLockTakenOver()
    {
        QFETCH(QByteArray, content);
        Pty pty;
        MapCom1(pty.slave);
        const QString lock = SerialLockFile::PathFor(pty.slave);
        WriteFile(lock, content);
        SerialPort port;
        port.SelectPort(0);
        QVERIFY2(port.OpenPort(), qPrintable(port.LastErrorText()));
        QCOMPARE(ReadFile(lock), HdbLock(::getpid()));
    }

    // A second program (another process on this program's own device) is
    // refused as busy; when it is killed, its lock is stale and taken over.
    void secondProgramRefusedUntilItDies()
    {
        Pty pty;
        MapCom1(pty.slave);
        const pid_t other = HoldInOtherProcess(pty.slave);
        QVERIFY(other > 0);
        const QString lock = SerialLockFile::PathFor(pty.slave);
        QCOMPARE(ReadFile(lock), HdbLock(other));

        SerialPort port;
        port.SelectPort(0);
        QVERIFY(!port.OpenPort());
        QCOMPARE(port.LastError(), LinkError::Busy);
        QVERIFY2(port.LastErrorText().startsWith(QStringLiteral("COM1 (%1): not available: the device is busy").arg(pty.slave)),
                 qPrintable(port.LastErrorText()));

        ::kill(other, SIGKILL); // no chance to remove its lock
        ::waitpid(other, nullptr, 0);
        QCOMPARE(ReadFile(lock), HdbLock(other));
        QVERIFY2(port.OpenPort(), qPrintable(port.LastErrorText()));
        QCOMPARE(ReadFile(lock), HdbLock(::getpid()));
    }

    // A lock folder that takes no file: the line opens unmarked, and is
    // still kept from a second opener by flock().
    void unwritableLockFolder_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing folder") << "missing";
        QTest::newRow("a file where the folder should be") << "file";
        QTest::newRow("read-only folder") << "readonly";
    }
    void unwritableLockFolder()
    {
        QFETCH(QString, kind);
        QString folder = m_lockDir.filePath(QStringLiteral("sub"));
        if (kind == "missing") {
            folder = m_lockDir.filePath(QStringLiteral("missing/deeper"));
        } else if (kind == "file") {
            WriteFile(folder, "x");
        } else {
            if (::geteuid() == 0)
                QSKIP("root writes into a read-only folder");
            QVERIFY(QDir().mkdir(folder));
            QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        }
        qputenv(SerialLockFile::FolderVariable, QFile::encodeName(folder));
        Pty pty;
        MapCom1(pty.slave);
        SerialPort port;
        port.SelectPort(0);
        QVERIFY2(port.OpenPort(), qPrintable(port.LastErrorText()));
        QVERIFY(!QFile::exists(SerialLockFile::PathFor(pty.slave)));
        SerialPort second;
        second.SelectPort(0);
        QVERIFY(!second.OpenPort());
        QCOMPARE(second.LastError(), LinkError::Busy);
        if (kind == "readonly")
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // What has been read ahead belongs to the line's input: a purge drops it.
    void purgeEmptiesReadAhead()
    {
        Pty pty;
        auto device = SerialDevice::CreatePlatform();
        QVERIFY(device->Open(pty.slave));
        LineSettings settings;
        QVERIFY(device->ReadLineSettings(&settings));
        settings.baudRate = LinkBaudRate;
        QVERIFY(device->WriteLineSettings(settings));
        QVERIFY(device->SetReadTimeouts(ReadTimeoutMultiplierMs, ReadTimeoutConstantMs));
        pty.Send("ABC");
        QTest::qWait(20);
        std::uint8_t byte = 0;
        bool got = false;
        QVERIFY(device->ReadByte(&byte, &got));
        QVERIFY(got);
        QCOMPARE(byte, std::uint8_t('A'));
        QVERIFY(device->PurgeReceive());
        QVERIFY(device->ReadByte(&byte, &got));
        QVERIFY(!got); // B and C went with the purge
        pty.Send("D");
        QVERIFY(device->ReadByte(&byte, &got));
        QVERIFY(got);
        QCOMPARE(byte, std::uint8_t('D'));
        // The terminal's read takes all that waits in one call.
        pty.Send("0123456789");
        QTest::qWait(20);
        char chunk[SerialDevice::StreamReadBytes];
        int n = 0;
        QVERIFY(device->Read(chunk, int(sizeof chunk), &n));
        QCOMPARE(QByteArray(chunk, n), QByteArray("0123456789"));
    }

    // The advice after "permission denied" follows the device's owner, group
    // and mode: the group is named only where joining it would help.
    void permissionAdvice_data()
    {
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("group");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("isOwner");
        QTest::addColumn<bool>("session");
        QTest::addColumn<bool>("account");
        QTest::addColumn<QString>("expected");
        QTest::newRow("root only") << "root" << "root" << 0600 << false << false << false
                                   << "the device belongs to root:root with mode 600, which only root may open; "
                                      "ask the administrator to give you access (for example with a udev rule)";
        QTest::newRow("dialout group, user not in it")
            << "root" << "dialout" << 0660 << false << false << false
            << "the device belongs to root:dialout with mode 660; add your user to the 'dialout' group "
               "(sudo usermod -aG dialout $USER) and log in again";
        QTest::newRow("uucp group on another system")
            << "root" << "uucp" << 0660 << false << false << false
            << "the device belongs to root:uucp with mode 660; add your user to the 'uucp' group "
               "(sudo usermod -aG uucp $USER) and log in again";
        QTest::newRow("added to the group, not logged in again")
            << "root" << "dialout" << 0660 << false << false << true
            << "the device belongs to root:dialout with mode 660; your user is in the 'dialout' group, but this "
               "session started before it was added: log out and in again";
        QTest::newRow("group without write") << "root" << "dialout" << 0640 << false << false << false
                                             << "the device belongs to root:dialout with mode 640, which only root "
                                                "may open; ask the administrator to give you access (for example "
                                                "with a udev rule)";
        QTest::newRow("own device without rights") << "ann" << "ann" << 0000 << true << true << true
                                                   << "the device belongs to ann:ann with mode 000; you own it: give "
                                                      "yourself read and write access (chmod u+rw)";
        QTest::newRow("bits allow it") << "root" << "dialout" << 0660 << false << true << true
                                       << "the device belongs to root:dialout with mode 660, which should allow "
                                          "you; a security policy of this system refuses it";
    }
    void permissionAdvice()
    {
        QFETCH(QString, owner);
        QFETCH(QString, group);
        QFETCH(int, mode);
        QFETCH(bool, isOwner);
        QFETCH(bool, session);
        QFETCH(bool, account);
        QFETCH(QString, expected);
        DeviceAccess access;
        access.owner = owner;
        access.group = group;
        access.mode = unsigned(mode);
        access.userIsOwner = isOwner;
        access.sessionInGroup = session;
        access.userInGroup = account;
        QCOMPARE(PermissionAdvice(access), expected);
    }

    // A real refusal: a device only root may open, tried by another user
    // (when the test runs as root) or a device of ours without rights.
    void permissionDeniedNamesOwnerAndMode()
    {
        Pty pty;
        const QByteArray slave = QFile::encodeName(pty.slave);
        MapCom1(pty.slave);
        int result[2];
        QVERIFY(::pipe(result) == 0);
        if (::geteuid() == 0) {
            QVERIFY(::chown(slave.constData(), 0, 0) == 0);
            QVERIFY(::chmod(slave.constData(), 0600) == 0);
        } else {
            QVERIFY(::chmod(slave.constData(), 0000) == 0);
        }
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(result[0]);
            if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
                ::_exit(2);
            SerialPort port;
            port.SelectPort(0);
            const QByteArray text = port.OpenPort() ? QByteArray("opened") : port.LastErrorText().toUtf8();
            (void)!::write(result[1], text.constData(), size_t(text.size()));
            ::_exit(0);
        }
        ::close(result[1]);
        QByteArray text;
        char buffer[512];
        for (ssize_t n; (n = ::read(result[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, n);
        ::close(result[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        QCOMPARE(WEXITSTATUS(status), 0);
        QVERIFY2(text.startsWith("COM1 (" + slave + "): permission denied: the device belongs to "), text);
        QVERIFY2(text.contains(::geteuid() == 0 ? "root:root with mode 600" : "with mode 000"), text);
        QVERIFY2(!text.contains("dialout"), text);
    }
};

QTEST_APPLESS_MAIN(SerialDeviceTest)
#include "serial_device_test.moc"
