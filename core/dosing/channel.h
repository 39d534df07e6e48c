#pragma once

#include <cstddef>

// The pump's two channels. Everything that exists once per channel is kept in a
// two-element array indexed by channelIndex.
enum class Channel { A, B };

constexpr std::size_t channelIndex(Channel channel)
{
    return channel == Channel::A ? 0 : 1;
}

constexpr Channel otherChannel(Channel channel)
{
    return channel == Channel::A ? Channel::B : Channel::A;
}
