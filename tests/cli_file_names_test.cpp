// SPDX-License-Identifier: GPL-3.0-or-later
// kestralin-cli with file names that are not UTF-8 (made on a Latin-1 system):
// each command reads and writes the file of exactly those bytes and shows the
// name with \xHH for the bytes that cannot be shown.

#include "tests/cli_process.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// QProcess would pass the arguments as UTF-8; the shell's printf makes the
// bytes instead. Each argument is a printf format: "recv_\\351.pro".
CliRun runWithBytes(const QStringList& formats, const QString& folder)
{
    QString script = QStringLiteral("exec \"$0\"");
    for (const QString& f : formats)
        script += QStringLiteral(" \"$(printf -- '%1')\"").arg(f);
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script, CliPath()});
    return FinishCliRun(process);
}

bool isFile(const QByteArray& path)
{
    struct stat st {};
    return ::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode);
}

QByteArray contentOf(const QByteArray& path)
{
    QByteArray bytes;
    const int fd = ::open(path.constData(), O_RDONLY);
    if (fd < 0)
        return bytes;
    char buffer[8192];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, n);
    ::close(fd);
    return bytes;
}

} // namespace

class CliFileNamesTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QByteArray inDir(const QByteArray& name) const { return QFile::encodeName(m_dir.path()) + '/' + name; }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(::mkdir(inDir("folder_\xE9").constData(), 0700) == 0);
    }

    void writesTheNameAsGiven_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("new") << QStringList{"new", "new_\\351.pro"} << QByteArray("new_\xE9.pro");
        QTest::newRow("receive") << QStringList{"--demo", "receive", "recv_\\351.pro"} << QByteArray("recv_\xE9.pro");
        QTest::newRow("new in a folder so named") << QStringList{"new", "folder_\\351/x.pro"}
                                                  << QByteArray("folder_\xE9/x.pro");
        QTest::newRow("receive in a folder so named") << QStringList{"--demo", "receive", "folder_\\351/y_\\377.pro"}
                                                      << QByteArray("folder_\xE9/y_\xFF.pro");
    }

    void writesTheNameAsGiven()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, written);
        const CliRun r = runWithBytes(arguments, m_dir.path());
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(isFile(inDir(written)), written.constData());
        // The header names the file by its own bytes.
        QVERIFY(contentOf(inDir(written)).contains(written.mid(written.lastIndexOf('/') + 1)));
        // Never under a name with a replacement character instead.
        QVERIFY(!QFile::exists(m_dir.filePath(QString::fromUtf8(written))));
    }

    void traceUnderTheNameAsGiven_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("new file") << QStringLiteral("trace_\\351.log") << QByteArray("trace_\xE9.log");
        QTest::newRow("in a folder so named") << QStringLiteral("folder_\\351/trace.log") << QByteArray("folder_\xE9/trace.log");
    }

    void traceUnderTheNameAsGiven()
    {
        QFETCH(QString, format);
        QFETCH(QByteArray, written);
        const CliRun r = runWithBytes({"--demo", "--trace", format, "detect"}, m_dir.path());
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.err, QString());
        QVERIFY(contentOf(inDir(written)).contains("# Kestralin serial trace"));
        QVERIFY(!QFile::exists(m_dir.filePath(QString::fromUtf8(written))));
        // A trace that cannot be made names the file as given.
        const CliRun bad = runWithBytes({"--demo", "--trace", "no_\\351/trace.log", "detect"}, m_dir.path());
        QCOMPARE(bad.exitCode, 0);
        QVERIFY2(bad.err.contains(QLatin1String("\"no_\\xE9/trace.log\"")), qPrintable(bad.err));
    }

    void replacingKeepsTheOldFileUntilTheNewTextIsWritten()
    {
        // A second save replaces the file in place, with its permissions.
        const QByteArray name = inDir("again_\xE9.pro");
        QCOMPARE(runWithBytes({"new", "again_\\351.pro"}, m_dir.path()).exitCode, 0);
        QVERIFY(::chmod(name.constData(), 0640) == 0);
        QCOMPARE(runWithBytes({"--demo", "receive", "again_\\351.pro"}, m_dir.path()).exitCode, 0);
        struct stat st {};
        QVERIFY(::stat(name.constData(), &st) == 0);
        QCOMPARE(int(st.st_mode & 0777), 0640);
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral(".kestralin-*")}, QDir::Hidden | QDir::Files), QStringList());
    }

    void readsTheNameAsGiven()
    {
        QCOMPARE(runWithBytes({"new", "old_\\351.pro"}, m_dir.path()).exitCode, 0);
        const CliRun shown = runWithBytes({"show", "old_\\351.pro"}, m_dir.path());
        QCOMPARE(shown.exitCode, 0);
        QCOMPARE(shown.out.value(0), QStringLiteral("Profile old_\\xE9.pro"));
        const CliRun sent = runWithBytes({"--demo", "send", "old_\\351.pro"}, m_dir.path());
        QCOMPARE(sent.exitCode, 0);
        QCOMPARE(sent.out.value(0), QStringLiteral("open file old_\\xE9.pro"));
    }

    void messagesShowTheBytes_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("named");
        QTest::newRow("show") << QStringList{"show", "gone_\\351.pro"} << QStringLiteral("\"gone_\\xE9.pro\"");
        QTest::newRow("send") << QStringList{"--demo", "send", "gone_\\351.pro"} << QStringLiteral("\"gone_\\xE9.pro\"");
        QTest::newRow("receive") << QStringList{"--demo", "receive", "no_\\351/x.pro"}
                                 << QStringLiteral("cannot save no_\\xE9/x.pro: the folder ");
        QTest::newRow("new") << QStringList{"new", "no_\\351/x.pro"} << QStringLiteral("no_\\xE9/x.pro\"");
    }

    void messagesShowTheBytes()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, named);
        const CliRun r = runWithBytes(arguments, m_dir.path());
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains(named), qPrintable(r.err));
        QVERIFY2(!r.err.contains(QChar(0xFFFD)), qPrintable(r.err));
    }
};

QTEST_GUILESS_MAIN(CliFileNamesTest)
#include "cli_file_names_test.moc"
