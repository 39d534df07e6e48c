// A serial device that takes its time to open, as an adapter that sets itself
// up on open (a Bluetooth link, a hub waking up) does, for the benchmark:
// preloaded into the console (LD_PRELOAD), it holds each open of the path in
// PUMP_BENCH_SLOW_DEVICE for PUMP_BENCH_SLOW_OPEN_MS milliseconds, then opens it.
// The C library's checked calls define their own open64: they stay out.
#undef _FORTIFY_SOURCE
#include <dlfcn.h>
#include <fcntl.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>

extern "C" int open64(const char* path, int flags, ...)
{
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list arguments;
        va_start(arguments, flags);
        mode = va_arg(arguments, mode_t);
        va_end(arguments);
    }
    using Open = int (*)(const char*, int, ...);
    static const auto realOpen = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "open64"));
    const char* slow = std::getenv("PUMP_BENCH_SLOW_DEVICE");
    if (slow && std::strcmp(path, slow) == 0) {
        const long ms = std::atol(std::getenv("PUMP_BENCH_SLOW_OPEN_MS") ? std::getenv("PUMP_BENCH_SLOW_OPEN_MS") : "0");
        const timespec wait{ms / 1000, (ms % 1000) * 1'000'000};
        nanosleep(&wait, nullptr);
    }
    return realOpen(path, flags, mode);
}
