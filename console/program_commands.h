#pragma once

// LOAD, SAVE and SAVE AS, as the console's buttons reach them. The program file
// commands implement it; the console only routes the clicks.
class ProgramCommands {
public:
    virtual ~ProgramCommands() = default;
    virtual void load() = 0;
    virtual void save() = 0;
    virtual void saveAs() = 0;
};
