/*
 * Reads and writes program file bytes through Qt. A read returns nothing when the file cannot be
 * opened or read completely. A write goes through QSaveFile, so the target is replaced only when
 * every byte was written and committed.
 */
#include "qt_program_file_store.h"

#include <QFile>
#include <QSaveFile>
#include <QString>

std::optional<std::string> QtProgramFileStore::readFile(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes.toStdString();
}

ProgramFileStore::WriteError QtProgramFileStore::writeFile(const std::string& path,
    const std::string& bytes)
{
    QSaveFile file(QString::fromStdString(path));
    // A short write counts as failure, and commit is skipped, which leaves the existing file in
    // place.
    const bool written = file.open(QIODevice::WriteOnly)
        && file.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size())
        && file.commit();
    if (written)
        return std::nullopt;
    // The returned error text is what the save error box shows after the path.
    return file.errorString().toStdString();
}
