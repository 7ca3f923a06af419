/*
 * Each slot owns one counted reference, so an item appended twice is retained twice and needs two
 * removals.
 */
#pragma once
// An ordered list holding references to its items.
#include <algorithm>
#include <vector>

#include "engine/ref.h"

namespace eng {

template <class T>
class RefList {
public:
    void append(T* item) { items_.emplace_back(item); }
    // Removes the first occurrence.
    void remove(T* item) {
        auto it = std::find(items_.begin(), items_.end(), item);
        // Dropping the slot's reference deletes the item if no one else holds it, so `item` may
        // dangle afterwards; later items move down one index.
        if (it != items_.end()) items_.erase(it);
    }
    bool contains(const T* item) const { return std::find(items_.begin(), items_.end(), item) != items_.end(); }
    size_t count() const { return items_.size(); }
    // Null past the end, but also for a slot where null was appended.
    T* at(size_t i) const { return i < items_.size() ? items_[i].get() : nullptr; }
    void removeAll() { items_.clear(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<RefPtr<T>> items_;
};

}  // namespace eng
