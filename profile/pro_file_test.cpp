// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and writing .pro files on disk: line ends, the zero byte, the size
// limit, errors that name the file and the reason, saves that never destroy
// the old file.

#include "profile/pro_file.h"
#include "profile/tprofile.h"

#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#ifndef _WIN32
#include <sys/resource.h>
#endif
#ifndef _WIN32
#include <sys/stat.h>
#endif
#ifndef _WIN32
#include <unistd.h>
#endif

Q_DECLARE_METATYPE(FileLines)

namespace {

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The reason the system itself gives for a failed open of path: on Windows
// its own message ("File not found."), which no errno names.
QString openReason(const QString& path, int error)
{
#ifdef _WIN32
    (void)error;
    QFile f(path);
    if (f.open(QIODevice::ReadOnly))
        return QString();
    return f.errorString();
#else
    (void)path;
    return systemReason(error);
#endif
}

// A path as the messages show it: with the platform's own separators.
QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

#ifndef _WIN32
// Limits the size of files this process may write, as a full disk would.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        m_ok = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    bool ok() const { return m_ok; }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
    bool m_ok = false;
};
#endif

} // namespace

class ProFileTest : public QObject {
    Q_OBJECT

private slots:
    void split_data();
    void split();
    void read_lineEnds_data();
    void read_lineEnds();
    void write_crlfAfterEveryLine();
    void write_thenReadProfile();
    void read_sizeLimit();
    void read_errorsNameThePathAndReason();
    void read_unreadableFile();
    void read_pipeDoesNotHang();
    void save_intoMissingFolderFails();
    void save_failureKeepsOldFile();
    void save_readOnlyFolderKeepsOldFile();
    void save_onlyIntoRegularFiles();
};

void ProFileTest::split_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<FileLines>("lines");
    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << FileLines{"a", "b"};
    QTest::newRow("LF") << QByteArray("a\nb\n") << FileLines{"a", "b"};
    QTest::newRow("CR") << QByteArray("a\rb\r") << FileLines{"a", "b"};
    QTest::newRow("mixed") << QByteArray("a\rb\nc\r\nd") << FileLines{"a", "b", "c", "d"};
    QTest::newRow("no end on last line") << QByteArray("a\r\nb") << FileLines{"a", "b"};
    QTest::newRow("empty lines") << QByteArray("a\n\nb\r\r\nc") << FileLines{"a", "", "b", "", "c"};
    QTest::newRow("LF CR is two ends") << QByteArray("a\n\rb") << FileLines{"a", "", "b"};
    QTest::newRow("empty file") << QByteArray() << FileLines{};
    QTest::newRow("one line end") << QByteArray("\r\n") << FileLines{""};
    QTest::newRow("zero byte ends the text") << QByteArray("ab\r\ncd\0ef\r\ngh", 13) << FileLines{"ab", "cd"};
    QTest::newRow("zero byte first") << QByteArray("\0send\r\n", 7) << FileLines{};
    QTest::newRow("bytes above 0x7F kept") << QByteArray("\xE9\xFF\r\n\x80") << FileLines{"\xE9\xFF", "\x80"};
}

void ProFileTest::split()
{
    QFETCH(QByteArray, bytes);
    QFETCH(FileLines, lines);
    QCOMPARE(SplitProText(bytes), lines);
}

void ProFileTest::read_lineEnds_data()
{
    QTest::addColumn<QByteArray>("lineEnd");
    QTest::newRow("CR LF") << QByteArray("\r\n");
    QTest::newRow("LF") << QByteArray("\n");
    QTest::newRow("CR") << QByteArray("\r");
}

void ProFileTest::read_lineEnds()
{
    QFETCH(QByteArray, lineEnd);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("ends.pro");
    QVERIFY(writeBytes(path, "# x" + lineEnd + "send *E2P0020414200" + lineEnd + QByteArray("\0junk\r\n", 7)));

    FileLines lines{"stale"};
    const ProFileResult r = ReadProFile(path, lines);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(lines, (FileLines{"# x", "send *E2P0020414200"}));
    TProfile p(&lines);
    QVERIFY(p.LoadFromList());
    QCOMPARE(p.GetMessageText(1), QByteArray("AB"));
}

void ProFileTest::write_crlfAfterEveryLine()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("out.pro");
    QVERIFY(WriteProFile(path, FileLines{"one", "", "\xE9three"}).ok);
    QCOMPARE(readBytes(path), QByteArray("one\r\n\r\n\xE9three\r\n"));
    QVERIFY(WriteProFile(path, FileLines{}).ok);
    QCOMPARE(readBytes(path), QByteArray());
}

void ProFileTest::write_thenReadProfile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("site.pro");
    FileLines lines;
    TProfile p(&lines);
    p.SetDefaults();
    p.SetPointName(5, "N\xC9W");
    p.WriteToList(lines, path);
    QVERIFY(WriteProFile(path, lines).ok);
    QCOMPARE(readBytes(path).count("\r\n"), 78);

    FileLines reread;
    QVERIFY(ReadProFile(path, reread).ok);
    QCOMPARE(reread, lines);
    TProfile q(&reread);
    QVERIFY(q.LoadFromList());
    QCOMPARE(q.GetPointName(5), QByteArray("N\xC9W     "));
}

void ProFileTest::read_sizeLimit()
{
    QTemporaryDir dir;
    const QString atLimit = dir.filePath("at-limit.pro");
    QByteArray bytes(MaxProFileSize, '#');
    bytes[1] = '\n';
    QVERIFY(writeBytes(atLimit, bytes));
    FileLines lines;
    QVERIFY(ReadProFile(atLimit, lines).ok);
    QCOMPARE(lines.size(), 2);

    const QString over = dir.filePath("over.pro");
    QVERIFY(writeBytes(over, bytes + "#"));
    lines = {"kept"};
    const ProFileResult r = ReadProFile(over, lines);
    QVERIFY(!r.ok);
    QVERIFY2(r.error.contains(shown(over)), qPrintable(r.error));
    QVERIFY2(r.error.contains("1 MiB"), qPrintable(r.error));
    QCOMPARE(lines, FileLines{"kept"});
}

void ProFileTest::read_errorsNameThePathAndReason()
{
    QTemporaryDir dir;
    FileLines lines{"kept"};

    const QString missing = dir.filePath("missing.pro");
    ProFileResult r = ReadProFile(missing, lines);
    QVERIFY(!r.ok);
    QCOMPARE(r.error, QStringLiteral("Unable to read \"%1\": %2").arg(shown(missing), openReason(missing, ENOENT)));

    r = ReadProFile(dir.path(), lines);
    QVERIFY(!r.ok);
    QVERIFY2(r.error.startsWith(QStringLiteral("Unable to read \"%1\": ").arg(shown(dir.path()))), qPrintable(r.error));
    QVERIFY2(r.error.contains("folder"), qPrintable(r.error));

#ifndef _WIN32 // a device as a file in a folder: POSIX only
    r = ReadProFile(QStringLiteral("/dev/zero"), lines);
    QVERIFY(!r.ok);
    QVERIFY2(r.error.contains("/dev/zero") && r.error.contains("not a regular file"), qPrintable(r.error));
#endif
    QCOMPARE(lines, FileLines{"kept"});
}

void ProFileTest::read_unreadableFile()
{
#ifdef _WIN32
    QSKIP("POSIX only: a file made unreadable by its mode bits (chmod); Windows keeps access in ACLs");
#else
    if (::geteuid() == 0)
        QSKIP("file permissions do not bind the superuser");
    QTemporaryDir dir;
    const QString path = dir.filePath("locked.pro");
    QVERIFY(writeBytes(path, "send\r\n"));
    QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
    FileLines lines;
    const ProFileResult r = ReadProFile(path, lines);
    QVERIFY(!r.ok);
    QCOMPARE(r.error, QStringLiteral("Unable to read \"%1\": %2").arg(path, systemReason(EACCES)));
#endif
}

void ProFileTest::read_pipeDoesNotHang()
{
#ifdef _WIN32
    QSKIP("POSIX only: Windows has no FIFOs (named pipes there are not files in a folder)");
#else
    QTemporaryDir dir;
    const QString path = dir.filePath("pipe.pro");
    QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    FileLines lines;
    const ProFileResult r = ReadProFile(path, lines); // no writer: opening would block
    QVERIFY(!r.ok);
    QVERIFY2(r.error.contains(path), qPrintable(r.error));
#endif
}

void ProFileTest::save_intoMissingFolderFails()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("no/such/folder/x.pro");
    const ProFileResult r = WriteProFile(path, FileLines{"a"});
    QVERIFY(!r.ok);
    QVERIFY2(r.error.startsWith(QStringLiteral("Unable to save \"%1\": ").arg(shown(path))), qPrintable(r.error));
    QVERIFY(!QFileInfo::exists(path));

    const ProFileResult onFolder = WriteProFile(dir.path(), FileLines{"a"});
    QVERIFY(!onFolder.ok);
    QVERIFY(QFileInfo(dir.path()).isDir());
}

void ProFileTest::save_failureKeepsOldFile()
{
#ifdef _WIN32
    QSKIP("POSIX only: a full disk is shown with a file size limit (setrlimit), which Windows lacks");
#else
    QTemporaryDir dir;
    const QString path = dir.filePath("old.pro");
    const QByteArray old("# the old profile\r\n");
    QVERIFY(writeBytes(path, old));

    FileLines lines;
    TProfile p(&lines);
    p.SetDefaults();
    p.WriteToList(lines, path);
    ProFileResult r;
    {
        // The new text is several KiB: the disk "fills up" half way.
        FileSizeLimit limit(1024);
        QVERIFY(limit.ok());
        r = WriteProFile(path, lines);
    }
    QVERIFY(!r.ok);
    QVERIFY2(r.error.startsWith(QStringLiteral("Unable to save \"%1\": ").arg(path)), qPrintable(r.error));
    QCOMPARE(readBytes(path), old);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"old.pro"});
#endif
}

void ProFileTest::save_readOnlyFolderKeepsOldFile()
{
#ifdef _WIN32
    QSKIP("POSIX only: a file made unreadable by its mode bits (chmod); Windows keeps access in ACLs");
#else
    if (::geteuid() == 0)
        QSKIP("folder permissions do not bind the superuser");
    QTemporaryDir dir;
    const QString folder = dir.filePath("ro");
    QVERIFY(QDir().mkdir(folder));
    const QString path = folder + "/old.pro";
    QVERIFY(writeBytes(path, "old\r\n"));
    QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const ProFileResult r = WriteProFile(path, FileLines{"new"});
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY(!r.ok);
    QVERIFY2(r.error.contains(path), qPrintable(r.error));
    QCOMPARE(readBytes(path), QByteArray("old\r\n"));
#endif
}

void ProFileTest::save_onlyIntoRegularFiles()
{
#ifdef _WIN32
    QSKIP("POSIX only: Windows has no FIFOs (named pipes there are not files in a folder)");
#else
    QTemporaryDir dir;
    // A pipe (as a device such as /dev/null) is refused and stays what it is.
    const QString pipe = dir.filePath("pipe.pro");
    QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
    const ProFileResult onPipe = WriteProFile(pipe, FileLines{"new"});
    QVERIFY(!onPipe.ok);
    QCOMPARE(onPipe.error, QStringLiteral("Unable to save \"%1\": it is not a regular file").arg(pipe));
    struct stat st {};
    QVERIFY(::lstat(QFile::encodeName(pipe).constData(), &st) == 0);
    QVERIFY(S_ISFIFO(st.st_mode));

    // A link to a profile file is written through; the link stays a link.
    const QString target = dir.filePath("target.pro");
    const QString link = dir.filePath("link.pro");
    QVERIFY(writeBytes(target, "old\r\n"));
    QVERIFY(QFile::link(target, link));
    QVERIFY(WriteProFile(link, FileLines{"new"}).ok);
    QCOMPARE(readBytes(target), QByteArray("new\r\n"));
    QVERIFY(QFileInfo(link).isSymLink());

    // A link that leads nowhere (to itself, or round in a loop) is refused and
    // stays the link it was.
    const QString self = dir.filePath("self.pro");
    QVERIFY(QFile::link(self, self));
    const QString first = dir.filePath("first.pro");
    const QString second = dir.filePath("second.pro");
    QVERIFY(QFile::link(second, first) && QFile::link(first, second));
    for (const QString& loop : {self, first}) {
        const ProFileResult onLoop = WriteProFile(loop, FileLines{"new"});
        QVERIFY(!onLoop.ok);
        QCOMPARE(onLoop.error, QStringLiteral("Unable to save \"%1\": %2").arg(loop, LinkLoopReason()));
        QVERIFY(QFileInfo(loop).isSymLink());
    }
    QCOMPARE(QFileInfo(self).symLinkTarget(), self);
    QCOMPARE(QFileInfo(first).symLinkTarget(), second);
#endif
}

QTEST_APPLESS_MAIN(ProFileTest)
#include "pro_file_test.moc"
