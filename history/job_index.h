#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

// Where each job is in a reader's list, by its id. The ids themselves stay in
// the list: idOf(index) gives them back. Open addressing over one array of
// small slots, so finding a new job's place touches one cache line and
// allocates nothing; a map of nodes took several cache misses and a node for
// each of a long history's jobs.
class JobIndex {
public:
    // Room for this many more jobs without growing.
    template <typename IdOf>
    void reserve(std::size_t jobs, const IdOf& idOf)
    {
        if ((size_ + jobs) * 2 > slots_.size())
            rehash(std::bit_ceil((size_ + jobs) * 2), idOf);
    }

    template <typename IdOf>
    std::optional<std::size_t> find(std::string_view id, const IdOf& idOf) const
    {
        if (slots_.empty())
            return std::nullopt;
        const Slot& slot = slots_[slotFor(id, hashOf(id), idOf)];
        return slot.index == EMPTY ? std::nullopt : std::optional<std::size_t>(slot.index);
    }

    // The job with this id, or else newIndex, which it then takes; and
    // whether it was added. A new job's id must be at newIndex before the
    // next call.
    template <typename IdOf>
    std::pair<std::size_t, bool> findOrAdd(std::string_view id, std::size_t newIndex, const IdOf& idOf)
    {
        reserve(1, idOf);
        const std::size_t hash = hashOf(id);
        Slot& slot = slots_[slotFor(id, hash, idOf)];
        if (slot.index != EMPTY)
            return {slot.index, false};
        slot = Slot{tagOf(hash), std::uint32_t(newIndex)};
        ++size_;
        return {newIndex, true};
    }

private:
    static constexpr std::uint32_t EMPTY = 0xffffffff;

    // The hash's high half tells most ids apart before their text is looked
    // at; its low bits give the slot.
    struct Slot {
        std::uint32_t tag = 0;
        std::uint32_t index = EMPTY;
    };

    static std::size_t hashOf(std::string_view id) { return std::hash<std::string_view>{}(id); }
    static std::uint32_t tagOf(std::size_t hash) { return std::uint32_t(std::uint64_t(hash) >> 32); }
    std::size_t mask() const { return slots_.size() - 1; }

    // The slot that holds the id, or else the empty one where it would go.
    template <typename IdOf>
    std::size_t slotFor(std::string_view id, std::size_t hash, const IdOf& idOf) const
    {
        std::size_t at = hash & mask();
        while (slots_[at].index != EMPTY && !(slots_[at].tag == tagOf(hash) && idOf(slots_[at].index) == id))
            at = (at + 1) & mask();
        return at;
    }

    template <typename IdOf>
    void rehash(std::size_t slotCount, const IdOf& idOf)
    {
        std::vector<Slot> old(slotCount, Slot{});
        old.swap(slots_);
        for (const Slot& slot : old) {
            if (slot.index == EMPTY)
                continue;
            const std::size_t hash = hashOf(idOf(slot.index));
            std::size_t at = hash & mask();
            while (slots_[at].index != EMPTY)
                at = (at + 1) & mask();
            slots_[at] = slot;
        }
    }

    std::vector<Slot> slots_;  // a power of two of them, at most half taken
    std::size_t size_ = 0;
};
