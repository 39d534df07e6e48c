#include "qt_program_file_store.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>

namespace {

// Far above anything the program writes (six edits of at most 32767 characters),
// so that a large file chosen by mistake is refused instead of filling memory.
constexpr qint64 MAX_PROGRAM_FILE_SIZE = 1 << 20;

} // namespace

// A folder is refused by name: Qt opens one without an error on some systems
// and words the error its own way on others.
ProgramFileStore::ReadResult QtProgramFileStore::readFile(const std::string& path)
{
    const QString name = QString::fromStdString(path);
    if (QFileInfo(name).isDir())
        return {std::nullopt, "Is a directory"};
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return {std::nullopt, file.errorString().toStdString()};
    const QByteArray bytes = file.read(MAX_PROGRAM_FILE_SIZE + 1);
    if (file.error() != QFileDevice::NoError)
        return {std::nullopt, file.errorString().toStdString()};
    if (bytes.size() > MAX_PROGRAM_FILE_SIZE)
        return {std::nullopt, "The file is larger than 1 MiB, far larger than any program."};
    return {bytes.toStdString(), {}};
}

// Unbuffered, so that a short write (a full disk, a file size limit) shows in the
// count that write() returns: a buffered QSaveFile can lose that error in its
// final flush and commit a truncated file.
ProgramFileStore::WriteError QtProgramFileStore::writeFile(const std::string& path,
    const std::string& bytes)
{
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString().toStdString();
    const auto size = static_cast<qint64>(bytes.size());
    const qint64 written = file.write(bytes.data(), size);
    if (written != size) {
        if (file.error() != QFileDevice::NoError)
            return file.errorString().toStdString();
        return "Only " + std::to_string(written < 0 ? 0 : written) + " of "
            + std::to_string(size) + " bytes could be written";
    }
    if (!file.commit())
        return file.errorString().toStdString();
    return std::nullopt;
}
