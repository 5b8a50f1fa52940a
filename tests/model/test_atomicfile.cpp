// TAtomicFileWriter, WriteFileAtomically and CopyFileAtomically: complete
// files or the old file untouched, and exact permissions.
#include "model/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace orv;

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return f.readAll();
}

void Put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

int Mode(const QString& path)
{
    struct stat st{};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

QStringList Entries(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Makes every write that grows a file past `bytes` fail with EFBIG (as a
// full disk would), for the lifetime of the object.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &FOld);
        FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lim = FOld;
        lim.rlim_cur = bytes;
        Ok = ::setrlimit(RLIMIT_FSIZE, &lim) == 0;
    }
    ~TFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FOldHandler);
    }
    bool Ok = false;

private:
    rlimit FOld{};
    void (*FOldHandler)(int) = nullptr;
};

class AtomicFile : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Target = Dir.filePath("subs.srt");
    }
    QTemporaryDir Dir;
    QString Target;
};

} // namespace

TEST_F(AtomicFile, WritesANewFileAndReplacesAnOldOne)
{
    WriteFileAtomically(Target, "first");
    EXPECT_EQ(ReadAll(Target), "first");
    WriteFileAtomically(Target, "second, longer");
    EXPECT_EQ(ReadAll(Target), "second, longer");
    WriteFileAtomically(Target, "");
    EXPECT_EQ(ReadAll(Target), "");
    EXPECT_EQ(Entries(Dir.path()), QStringList{"subs.srt"}); // no temporary left behind
}

TEST_F(AtomicFile, WriterAndDeviceWritesCommitTogether)
{
    Put(Target, "old");
    {
        TAtomicFileWriter w(Target);
        w.Write("abc");
        ASSERT_EQ(w.Device().write("def"), 3);
        EXPECT_EQ(ReadAll(Target), "old"); // nothing visible before the commit
        w.Commit();
        w.Commit(); // a second commit changes nothing
    }
    EXPECT_EQ(ReadAll(Target), "abcdef");
}

TEST_F(AtomicFile, UncommittedWriterLeavesTheOldFileAndNoTemporary)
{
    Put(Target, "old");
    {
        TAtomicFileWriter w(Target);
        w.Write("half of the new");
    }
    EXPECT_EQ(ReadAll(Target), "old");
    EXPECT_EQ(Entries(Dir.path()), QStringList{"subs.srt"});
}

TEST_F(AtomicFile, PermissionsAreExactWhateverTheUmask)
{
    struct Row {
        int Permissions;
        mode_t Umask;
    };
    const Row rows[] = {{0600, 022}, {0644, 077}, {0640, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Permissions);
        const mode_t old = ::umask(row.Umask);
        QFile::remove(Target);
        WriteFileAtomically(Target, "x", row.Permissions);
        EXPECT_EQ(Mode(Target), row.Permissions);
        // Also over an existing file of another mode.
        ::chmod(QFile::encodeName(Target).constData(), 0666);
        WriteFileAtomically(Target, "y", row.Permissions);
        EXPECT_EQ(Mode(Target), row.Permissions);
        ::umask(old);
    }
}

TEST_F(AtomicFile, DefaultPermissionsKeepTheExistingMode)
{
    Put(Target, "old");
    ASSERT_EQ(::chmod(QFile::encodeName(Target).constData(), 0640), 0);
    WriteFileAtomically(Target, "new");
    EXPECT_EQ(Mode(Target), 0640);
}

TEST_F(AtomicFile, MissingFolderThrowsNamingTheFile)
{
    const QString path = Dir.filePath("no/such/folder/out.srt");
    try {
        WriteFileAtomically(path, "data");
        FAIL() << "no error";
    } catch (const TFileError& e) {
        EXPECT_TRUE(e.Message().contains(path)) << e.Message().toStdString();
    }
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(AtomicFile, TargetThatIsAFolderThrowsAndStays)
{
    ASSERT_TRUE(QDir(Dir.path()).mkdir("taken"));
    const QString path = Dir.filePath("taken");
    EXPECT_THROW(WriteFileAtomically(path, "data"), TFileError);
    EXPECT_TRUE(QFileInfo(path).isDir());
}

TEST_F(AtomicFile, FailedWriteThrowsAndLeavesTheOldFileUntouched)
{
    Put(Target, "old contents");
    const QByteArray big(256 * 1024, 'z');
    {
        TFileSizeLimit limit(4096);
        ASSERT_TRUE(limit.Ok);
        EXPECT_THROW(WriteFileAtomically(Target, big), TFileError);
        // Through the device: the error surfaces at the latest on Commit.
        EXPECT_THROW(
            {
                TAtomicFileWriter w(Target);
                for (int i = 0; i < 64; ++i)
                    w.Device().write(big.constData(), 4096);
                w.Commit();
            },
            TFileError);
    }
    EXPECT_EQ(ReadAll(Target), "old contents");
    EXPECT_EQ(Entries(Dir.path()), QStringList{"subs.srt"});
}

TEST_F(AtomicFile, CopyReplacesTheTargetOnlyWhenComplete)
{
    const QString source = Dir.filePath("source.bin");
    QByteArray data;
    for (int i = 0; i < 200000; ++i)
        data += char(i * 7);
    Put(source, data);
    Put(Target, "old");

    CopyFileAtomically(source, Target, 0600);
    EXPECT_EQ(ReadAll(Target), data);
    EXPECT_EQ(Mode(Target), 0600);

    CopyFileAtomically(Target, Target); // onto itself: unchanged
    EXPECT_EQ(ReadAll(Target), data);

    Put(Target, "old");
    try {
        CopyFileAtomically(Dir.filePath("missing.bin"), Target);
        FAIL() << "no error";
    } catch (const TFileError& e) {
        EXPECT_TRUE(e.Message().contains("missing.bin")) << e.Message().toStdString();
    }
    EXPECT_EQ(ReadAll(Target), "old");

    {
        TFileSizeLimit limit(4096);
        ASSERT_TRUE(limit.Ok);
        EXPECT_THROW(CopyFileAtomically(source, Target), TFileError);
    }
    EXPECT_EQ(ReadAll(Target), "old");
    EXPECT_EQ(Entries(Dir.path()), (QStringList{"source.bin", "subs.srt"}));
}
