// Owns one reference to a host interface object and releases it when it goes
// out of scope, as a host does with every interface it queried.
#pragma once

#include <utility>

#include "VEKComponentModel.h"

namespace ebomkit {

template <class T>
class HostInterface {
 public:
  HostInterface() = default;
  explicit HostInterface(T* object) : object_(object) {}
  HostInterface(const HostInterface&) = delete;
  HostInterface& operator=(const HostInterface&) = delete;
  HostInterface(HostInterface&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  HostInterface& operator=(HostInterface&& other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~HostInterface() {
    if (object_) object_->Release();
  }

  // Asks source for the interface iid; empty when it is not offered.
  template <class S>
  static HostInterface Query(S* source, const VEKIID& iid) {
    void* out = nullptr;
    if (!source || FAILED(source->QueryInterface(iid, &out))) return HostInterface();
    return HostInterface(static_cast<T*>(static_cast<VEKBaseUnknown*>(out)));
  }

  T* operator->() const { return object_; }
  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
};

}  // namespace ebomkit
