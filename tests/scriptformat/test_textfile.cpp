#include "scriptformat/textfile.h"
#include "tests/scriptformat/printers.h"
#include "tests/scriptformat/tempfolder.h"

#include <gtest/gtest.h>

#include <vector>

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace varnel::script;

namespace fs = std::filesystem;

// The bytes of a file and the lines a reader gives for it, past the end included.
struct ReadCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
};

class LineReaderTest : public testing::TestWithParam<ReadCase> {};

TEST_P(LineReaderTest, ReadsLines)
{
    const auto& c = GetParam();
    TextLineReader reader(c.bytes);
    for (const auto& expected : c.lines)
        EXPECT_EQ(reader.readLine(), expected);
    EXPECT_TRUE(reader.atEnd());
    EXPECT_EQ(reader.readLine(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, LineReaderTest,
    testing::Values(ReadCase{"CrLf", "tone\r\nend\r\n", {"tone", "end"}},
                    ReadCase{"Lf", "tone\nend\n", {"tone", "end"}},
                    ReadCase{"NoFinalLineEnd", "tone\r\nend", {"tone", "end"}},
                    ReadCase{"LoneCrDropped", "to\rne\r\r\nend\r", {"tone", "end"}},
                    ReadCase{"CtrlZEndsFile",
                             "tone\r\nen\x1a"
                             "d\r\nrepeat\r\n",
                             {"tone", "en"}},
                    ReadCase{"CtrlZAtLineStart", "tone\r\n\x1a\r\nend", {"tone"}},
                    ReadCase{"BlankLines", "\r\n\n\r\nend", {"", "", "", "end"}},
                    ReadCase{"Empty", "", {"", ""}},
                    ReadCase{"Windows1252", "tone \xe4\x80\r\n", {"tone \xc3\xa4\xe2\x82\xac"}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(LineReader, RewindStartsAgainAfterCtrlZ)
{
    TextLineReader reader("a\r\nb\x1a"
                          "c");
    EXPECT_EQ(reader.readLine(), "a");
    EXPECT_EQ(reader.readLine(), "b");
    EXPECT_TRUE(reader.atEnd());
    reader.rewind();
    EXPECT_EQ(reader.readLine(), "a");
}

// A word read after blanks and line ends, then the rest of its line and the next line.
struct WordCase {
    const char* name;
    std::string bytes;
    std::string word;
    std::string restOfLine;
    std::string nextLine;
};

class WordReaderTest : public testing::TestWithParam<WordCase> {};

TEST_P(WordReaderTest, ReadsWordThenRestOfLine)
{
    const auto& c = GetParam();
    TextLineReader reader(c.bytes);
    EXPECT_EQ(reader.readWord(6), c.word);
    EXPECT_EQ(reader.readLine(), c.restOfLine);
    EXPECT_EQ(reader.readLine(), c.nextLine);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WordReaderTest,
    testing::Values(WordCase{"WholeLine", "12\r\nTrue\r\n", "12", "", "True"},
                    WordCase{"BlankEndsWord", "2 and text\r\nTrue", "2", " and text", "True"},
                    WordCase{"SkipsBlankLines", "\r\n \t\n\x01\r\n-7\nx", "-7", "", "x"},
                    WordCase{"LoneCrEndsWord", "2\r3\r\nx", "2", "3", "x"},
                    WordCase{"AtMostMaxLength", "1234567890\r\nx", "123456", "7890", "x"},
                    WordCase{"EndOfData", " \r\n\t", "", "", ""},
                    WordCase{"CtrlZEndsData",
                             " \x1a"
                             "5\r\n",
                             "", "", ""},
                    WordCase{"Windows1252", "\xe4\x80 x\r\ny", "\xc3\xa4\xe2\x82\xac", " x", "y"}),
    [](const auto& test) { return std::string(test.param.name); });

class TextFileTest : public testing::Test {
protected:
    TempFolder m_folder;
};

// Long lines cross the reader's internal chunks; the CR of a CR LF is the last byte of
// the first 64 KiB and its LF the first of the next.
TEST_F(TextFileTest, ReadsLongLinesFromFile)
{
    const std::string first(65535, 'x');
    const std::string second(200000, 'y');
    const auto path = m_folder / "long.vns";
    writeBytes(path, first + "\r\n" + second +
                         "\r\n\x1a"
                         "after");

    auto reader = TextLineReader::openFile(path);
    EXPECT_EQ(reader.readLine(), first);
    EXPECT_EQ(reader.readLine(), second);
    EXPECT_TRUE(reader.atEnd());
    EXPECT_EQ(reader.readLine(), "");
    reader.rewind();
    EXPECT_EQ(reader.readLine(), first);
}

TEST_F(TextFileTest, WindowsRoundTrip)
{
    const auto path = m_folder / "text.vns";
    writeTextFile(path, {"\xc3\xa4", "\xce\xa9"}); // ä, and Ω which the code page lacks
    EXPECT_EQ(readBytes(path), "\xe4\r\n?\r\n");
    auto reader = TextLineReader::openFile(path);
    EXPECT_EQ(reader.readLine(), "\xc3\xa4");
    EXPECT_EQ(reader.readLine(), "?");
}

TEST_F(TextFileTest, OpenFailureCarriesSystemText)
{
    try {
        TextLineReader::openFile(m_folder / "missing.vns");
        FAIL() << "opened a missing file";
    } catch (const FileError& e) {
        EXPECT_STREQ(e.what(), std::generic_category().message(ENOENT).c_str());
        EXPECT_EQ(e.path(), m_folder / "missing.vns");
    }
    EXPECT_THROW(TextLineReader::openFile(m_folder.path()), FileError);
}

TEST_F(TextFileTest, ReplacesFileAndKeepsItsAccessRights)
{
    const auto path = m_folder / "script.vns";
    writeBytes(path, "an older and longer text\r\n");
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    writeFileReplacing(path, "new");
    EXPECT_EQ(readBytes(path), "new");
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(std::distance(fs::directory_iterator(m_folder.path()), fs::directory_iterator()), 1);
}

TEST_F(TextFileTest, ReplacesFileBehindSymbolicLink)
{
    const auto target = m_folder / "target.vns";
    const auto link = m_folder / "link.vns";
    writeBytes(target, "old");
    fs::create_symlink(target, link);
    writeFileReplacing(link, "new");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
    EXPECT_EQ(readBytes(target), "new");
}

TEST_F(TextFileTest, FailsInMissingFolder)
{
    try {
        writeFileReplacing(m_folder / "no" / "script.vns", "x");
        FAIL() << "wrote into a missing folder";
    } catch (const FileError& e) {
        EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory);
        EXPECT_STREQ(e.what(), std::generic_category().message(ENOENT).c_str());
    }
}

// A folder in the target's place cannot be replaced by a file; nothing is left behind.
TEST_F(TextFileTest, FailedSaveOverFolderLeavesItIntact)
{
    const auto target = m_folder / "script.vns";
    fs::create_directory(target);
    writeBytes(target / "inside", "kept");
    EXPECT_THROW(writeFileReplacing(target, "new"), FileError);
    EXPECT_TRUE(fs::is_directory(target));
    EXPECT_EQ(readBytes(target / "inside"), "kept");
    EXPECT_EQ(std::distance(fs::directory_iterator(m_folder.path()), fs::directory_iterator()), 1);
}

#ifndef _WIN32
// A file-size limit makes the write itself fail halfway, which even root cannot bypass:
// the old file must survive untouched and the partial new one must be gone.
TEST_F(TextFileTest, FailedWriteLeavesOldFileIntact)
{
    const auto path = m_folder / "script.vns";
    const std::string old = "tone 440 5 0 0 100 \r\nend\r\n";
    writeBytes(path, old);

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limited = saved;
    limited.rlim_cur = 1000;
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    std::error_code code;
    try {
        writeFileReplacing(path, std::string(100000, 'x'));
    } catch (const FileError& e) {
        code = e.code();
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(code, std::errc::file_too_large);
    EXPECT_EQ(readBytes(path), old);
    EXPECT_EQ(std::distance(fs::directory_iterator(m_folder.path()), fs::directory_iterator()), 1);
}

// A folder that refuses this user new files still lets them change a file of theirs:
// the file is written in place. A file that is not theirs to write fails as before.
// Root may write anywhere, so as root the save runs in a child that has become nobody.
TEST_F(TextFileTest, WritesInPlaceWhereNoNewFileMayBeMade)
{
    const fs::path folder = m_folder / "locked";
    fs::create_directory(folder);
    const fs::path own = folder / "own.vns";
    const fs::path other = folder / "other.vns";
    writeBytes(own, "old, longer than the new text\r\n");
    writeBytes(other, "kept");
    fs::permissions(m_folder.path(), fs::perms::others_exec, fs::perm_options::add);
    fs::permissions(other, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const bool root = ::geteuid() == 0;
    constexpr uid_t kNobody = 65534;
    if (root)
        ASSERT_EQ(::chown(own.c_str(), kNobody, kNobody), 0);
    else
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);

    const auto saveAsUser = [&](const fs::path& path) {
        const pid_t child = ::fork();
        if (child == 0) {
            if (root && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
                ::_exit(3);
            try {
                writeFileReplacing(path, "new");
                ::_exit(0);
            } catch (const FileError& error) {
                ::_exit(error.code() == std::errc::permission_denied &&
                                error.operation() == FileOperation::Write
                            ? 1
                            : 2);
            }
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(saveAsUser(own), 0);
    EXPECT_EQ(saveAsUser(other), 1);
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_EQ(readBytes(own), "new");
    EXPECT_EQ(readBytes(other), "kept");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
}
#endif

// Lines up to the limit read as they are; a longer one is an error naming its physical
// line, after no more than the limit has been taken in.
TEST(LineLimit, LongerLineIsAnError)
{
    const std::string full(kMaxLineBytes, 'x');
    TextLineReader fits("a\r\n" + full + "\r\n" + full + "\n");
    EXPECT_EQ(fits.readLine(), "a");
    EXPECT_EQ(fits.readLine(), full);
    EXPECT_EQ(fits.readLine(), full);
    EXPECT_TRUE(fits.atEnd());

    // The word reader crosses line ends too, and a rewind counts from 1 again.
    TextLineReader tooLong("a\r\n\n 7\r\n" + full + "y\r\nend\r\n");
    EXPECT_EQ(tooLong.readLine(), "a");
    EXPECT_EQ(tooLong.readWord(32), "7");
    EXPECT_EQ(tooLong.readLine(), "");
    for (int pass = 0; pass < 2; ++pass) {
        try {
            tooLong.readLine();
            ADD_FAILURE() << "read a line longer than the limit";
        } catch (const LineTooLongError& error) {
            EXPECT_EQ(error.lineNumber(), pass == 0 ? 4 : 1);
            EXPECT_STREQ(error.what(), pass == 0 ? "Line 4 is too long." : "Line 1 is too long.");
        }
        tooLong = TextLineReader(full + "z");
    }
}

// Every file error names its file and what was being done.
TEST(FileErrorMessage, NamesTheFileAndTheOperation)
{
    const std::error_code denied = std::make_error_code(std::errc::permission_denied);
    const std::string text = denied.message();
    EXPECT_EQ(fileErrorMessage(FileError("/a/b.vns", denied, FileOperation::Open)),
              "Cannot open file \"/a/b.vns\". " + text);
    EXPECT_EQ(fileErrorMessage(FileError("b.vnp", denied, FileOperation::Read)),
              "Cannot read file \"b.vnp\". " + text);
    EXPECT_EQ(fileErrorMessage(FileError("x y/\xc3\xa4.vns", denied, FileOperation::Write)),
              "Cannot write file \"x y/\xc3\xa4.vns\". " + text);
}
