#include "line_batch.h"

namespace {

// Fewer bytes than this are read on the thread that waits for them: a
// thread of their own would cost more to start than it saves.
constexpr std::size_t BYTES_FOR_A_THREAD = 64 * 1024;

} // namespace

void LineBatch::start(std::string& from)
{
    const std::size_t end = from.rfind('\n') + 1;
    // The whole lines change places with the batch's old bytes, whose
    // buffer then takes what comes next.
    bytes.swap(from);
    from.assign(bytes, end);
    bytes.resize(end);
    // simdjson reads a little past each line's end: the padding is there to read.
    bytes.append(simdjson::SIMDJSON_PADDING, '\0');
    done = std::async(end < BYTES_FOR_A_THREAD ? std::launch::deferred : std::launch::async, [this] { read(); });
}

void LineBatch::read()
{
    const std::size_t size = bytes.size() - simdjson::SIMDJSON_PADDING;
    lines = 0;
    for (std::size_t from = 0, end; from < size; from = end + 1, ++lines) {
        end = bytes.find('\n', from);
        if (lines == readings.size())
            readings.emplace_back();
        readLine(std::string_view(bytes).substr(from, end - from), parser, readings[lines]);
    }
}
