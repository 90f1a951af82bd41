// SPDX-License-Identifier: MIT

// Handles: small 16-bit numbers that stand for the layer's objects, as on the
// original platform, so that the program can pack them into message words.
#pragma once

#include <cstdint>
#include <map>

namespace win16 {

template <typename T> class HandleTable {
public:
    // first: the lowest handle this table gives out (some handle kinds keep
    // the small numbers for error codes).
    explicit HandleTable(uint16_t first = 1)
        : first_(first)
        , next_(first)
    {
    }

    // A new handle for value, or 0 when all 16-bit numbers are taken.
    uint16_t Add(T value)
    {
        for (uint32_t tries = 0; tries < 0x10000u; ++tries) {
            uint16_t h = next_;
            next_ = (next_ >= 0xFFF0 || next_ < first_) ? first_ : (uint16_t)(next_ + 1);
            if (h >= first_ && items_.find(h) == items_.end()) {
                items_.emplace(h, std::move(value));
                return h;
            }
        }
        return 0;
    }

    T* Find(uint16_t h)
    {
        auto it = items_.find(h);
        return it == items_.end() ? nullptr : &it->second;
    }

    void Remove(uint16_t h) { items_.erase(h); }
    std::map<uint16_t, T>& Items() { return items_; }

private:
    uint16_t first_;
    uint16_t next_;
    std::map<uint16_t, T> items_;
};

}  // namespace win16
