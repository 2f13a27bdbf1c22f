#pragma once
// The LZW string table: (prefix code, pixel) -> code, as a hashed index over a
// pool of nodes addressed by code.

#include <array>
#include <cstdint>

namespace gif {

/// Working table of the LZW encoder. The index slot of a string comes from a
/// running hash of the string's pixels (startHash for its first pixel,
/// nextHash for each further one, firstSlot to place it), probed upward with
/// wrap-around. Which slot a string lands in decides only the speed, never
/// the codes. The hash is one multiply per pixel and does not depend on what
/// the lookups find, so the processor can run ahead along the pixels; a
/// modulo by 17777 in that chain costs half the encoder's speed.
class TCodeDictionary {
public:
    static constexpr int kSlots = 17777;
    static constexpr int kNodes = 4096;
    static constexpr std::uint16_t kEmpty = 0xFFFF;

    struct Node {
        std::uint16_t prefix;
        std::uint16_t code;
        std::uint8_t pixel;
    };

    /// Running hash of a one-pixel string.
    static std::uint32_t startHash(std::uint32_t pixel) noexcept { return (pixel + 1) * kMix; }
    /// Running hash after appending pixel.
    static std::uint32_t nextHash(std::uint32_t hash, std::uint32_t pixel) noexcept
    {
        return (hash ^ pixel) * kMix;
    }
    /// The first slot to probe for a string of that hash, below kSlots.
    static std::uint32_t firstSlot(std::uint32_t hash) noexcept
    {
        // hash / 2^32 scaled to the slots: one multiply instead of a division.
        const std::uint64_t scaled = std::uint64_t{hash} * kSlots;
        return static_cast<std::uint32_t>(scaled >> 32);
    }

    /// Sets every slot empty (the pool needs no clearing: a node is only
    /// reached through a slot).
    void clear() noexcept { index_.fill(kEmpty); }

    /// The slot holding (prefix, pixel), or the empty slot where it belongs,
    /// searching from slot start (below kSlots).
    std::uint32_t probe(std::uint32_t start, std::uint32_t prefix, std::uint32_t pixel) const noexcept
    {
        for (std::uint32_t slot = start;;) {
            const std::uint16_t code = index_[slot];
            if (code == kEmpty)
                return slot;
            const Node& node = pool_[code];
            if (node.prefix == prefix && node.pixel == pixel)
                return slot;
            slot = slot + 1 == kSlots ? 0 : slot + 1;
        }
    }

    /// The code in a slot from probe, or kEmpty.
    std::uint16_t codeAt(std::uint32_t slot) const noexcept { return index_[slot]; }

    /// Enters (prefix, pixel) -> code at an empty slot found by probe.
    void insert(std::uint32_t slot, std::uint32_t prefix, std::uint32_t pixel, std::uint32_t code) noexcept
    {
        pool_[code] = Node{static_cast<std::uint16_t>(prefix), static_cast<std::uint16_t>(code),
            static_cast<std::uint8_t>(pixel)};
        index_[slot] = static_cast<std::uint16_t>(code);
    }

private:
    static constexpr std::uint32_t kMix
        = 0x9E3779B1u; // 2^32 / golden ratio, odd: spreads and never loses bits

    std::array<std::uint16_t, kSlots> index_;
    std::array<Node, kNodes> pool_;
};

} // namespace gif
