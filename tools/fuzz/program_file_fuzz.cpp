// Any bytes as a program file: reading never fails but by its verdict, and a
// program it reads is written back and read again as the same program.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "program_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ProgramFileRead read = readProgramFile(std::string_view(reinterpret_cast<const char*>(data), size));
    if (read.program.has_value() == !read.fault.empty())
        std::abort();  // a program and a fault, or neither
    if (read.program) {
        const ProgramFileRead again = readProgramFile(writeProgramFile(*read.program));
        if (again.program != read.program)
            std::abort();
    }
    return 0;
}
