#pragma once
// Text files as both programs read and write them: Windows-1252 bytes on disk, UTF-8
// strings in memory.
//
// Written: every line followed by CR LF. Read: a line ends at LF or at CR LF; a CR not
// followed by LF is dropped; a byte 0x1A (Ctrl-Z) ends the file; a line longer than
// kMaxLineBytes is an error (no text file of these programs comes near it, and a file
// such as /dev/zero must not fill the memory); reading past the end gives empty lines
// without error.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace varnel::script {

// The longest line the reader takes, in bytes without the line end.
inline constexpr std::size_t kMaxLineBytes = 1024 * 1024;

// What was being done to the file when it failed.
enum class FileOperation { Open, Read, Write };

// A failure of the file system. The message is the system's own text for the error
// (such as "No such file or directory"); the path, the error code and the operation
// come with it.
class FileError : public std::runtime_error {
public:
    FileError(const std::filesystem::path& path, std::error_code code,
              FileOperation operation = FileOperation::Open);

    const std::filesystem::path& path() const { return m_path; }
    std::error_code code() const { return m_code; }
    FileOperation operation() const { return m_operation; }

private:
    std::filesystem::path m_path;
    std::error_code m_code;
    FileOperation m_operation;
};

// The message that names the file, as the generator's script runner words it:
// "Cannot open file "<path>". <system text>" ("read" and "write" for the other
// operations).
std::string fileErrorMessage(const FileError& error);

// A line longer than kMaxLineBytes: "Line N is too long.", N counting the physical
// lines from 1 (the reader's own count, which starts again at a rewind).
class LineTooLongError : public std::runtime_error {
public:
    explicit LineTooLongError(int lineNumber);

    int lineNumber() const { return m_lineNumber; }

private:
    int m_lineNumber;
};

// Reads lines from a file or from a string in memory. The file is read on demand and
// stays open until the reader is destroyed.
class TextLineReader {
public:
    // Reads `bytes` as the contents of a file.
    explicit TextLineReader(std::string bytes);
    // Opens `path` for reading; throws FileError when it cannot be opened.
    static TextLineReader openFile(const std::filesystem::path& path);

    TextLineReader(TextLineReader&&) noexcept;
    TextLineReader& operator=(TextLineReader&&) noexcept;
    ~TextLineReader();

    // The next line without its line end, as UTF-8; an empty line once the end is
    // reached. Throws FileError when the file cannot be read, LineTooLongError when the
    // line is longer than kMaxLineBytes (having read no more than that of it).
    std::string readLine();
    // The next word as the platform's text files read a number: every byte of code 0x20
    // or below (blanks, control characters, line ends) is skipped, then the bytes up to
    // the next such byte are taken, at most `maxLength` of them, and returned as UTF-8.
    // The byte that ends the word stays unread, so a readLine() that follows reads the
    // rest of the word's line. Empty once the end is reached.
    std::string readWord(std::size_t maxLength);
    // True when nothing is left to read (the end of the data, or a Ctrl-Z).
    bool atEnd();
    // Starts again at the first byte.
    void rewind();

private:
    struct FileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };

    TextLineReader(std::unique_ptr<std::FILE, FileCloser> file, std::filesystem::path path);
    bool fill();
    int peekByte();
    void skipByte() { ++m_position; }

    std::unique_ptr<std::FILE, FileCloser> m_file;
    std::filesystem::path m_path;
    std::string m_buffer;
    std::size_t m_position = 0;
    int m_lineNumber = 1; // the physical line the next byte belongs to
    bool m_ended = false;
};

// The bytes of a text file holding `lines`: each line in Windows-1252 followed by CR LF.
std::string encodeTextLines(const std::vector<std::string>& lines);

// Replaces the file at `path` with `bytes`, safely: the bytes go to a new file in the same
// folder, which then takes the place of the old one with its access rights. When
// anything fails, the old file is left as it was, the new one is removed, and FileError
// is thrown. A path that is a symbolic link has the file it points to replaced.
//
// A folder where no new file may be created (no write access) still lets the user
// change a file of theirs in it: then an existing regular file is written over in
// place, which a failure part-way leaves partly written.
void writeFileReplacing(const std::filesystem::path& path, std::string_view bytes);

// The file a save to `path` replaces: the path itself, or where a symbolic link at it
// leads (through any chain of links).
std::filesystem::path saveTarget(const std::filesystem::path& path);

// writeFileReplacing with the bytes of encodeTextLines.
void writeTextFile(const std::filesystem::path& path, const std::vector<std::string>& lines);

} // namespace varnel::script
