#pragma once
// The store's document in the browser's local storage: the whole JSON text
// under one key, a corrupt one moved to key.corrupt (key.corrupt.1, ...), as
// the file store does with its file.
#include <string>

#include "engine/store.h"

namespace web {

constexpr const char* kStoreKey = "morlo.store";

class LocalStorageMedium : public eng::StoreMedium {
public:
    explicit LocalStorageMedium(std::string key = kStoreKey) : key_(std::move(key)) {}
    std::string describe() const override;
    Load load(std::string& text, std::string& why) override;
    bool exists() const override;
    bool setAside(std::string& movedTo, std::string& why) override;
    bool save(const std::string& text, std::string& why) override;

private:
    std::string key_;
};

}  // namespace web
