#pragma once
// Shared application state, registered once per type and looked up by type.
#include <any>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <utility>

namespace tavlin::shell {

class StateRegistry {
 public:
  // Registers a value of type T built from the arguments; false (and nothing
  // changes) when a T is already registered.
  template <class T, class... Args>
  bool manage(Args&&... args) {
    auto [it, fresh] = values_.try_emplace(std::type_index(typeid(T)));
    if (fresh) it->second = std::make_shared<T>(std::forward<Args>(args)...);
    return fresh;
  }
  // The registered T, or null.
  template <class T>
  T* try_get() const {
    auto it = values_.find(std::type_index(typeid(T)));
    return it == values_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

 private:
  std::unordered_map<std::type_index, std::shared_ptr<void>> values_;
};

}  // namespace tavlin::shell
