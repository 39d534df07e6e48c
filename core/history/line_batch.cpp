#include "line_batch.h"

std::size_t LineBatch::take(std::string& from)
{
    const std::size_t end = from.rfind('\n') + 1;
    // The whole lines change places with the batch's old bytes, whose
    // buffer then takes what comes next.
    bytes.swap(from);
    from.assign(bytes, end);
    bytes.resize(end);
    // simdjson reads a little past each line's end: the padding is there to read.
    bytes.append(simdjson::SIMDJSON_PADDING, '\0');
    return end;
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
