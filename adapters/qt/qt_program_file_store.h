#pragma once

#include "program_file_store.h"

// Program files on disk: read whole with QFile, written through QSaveFile so the
// earlier file is replaced only once the new one is complete.
class QtProgramFileStore : public ProgramFileStore {
public:
    ReadResult readFile(const std::string& path) override;
    WriteError writeFile(const std::string& path, const std::string& bytes) override;
};
