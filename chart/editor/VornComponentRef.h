// A reference to a component that it does not own and that turns null when the component is
// freed (through its free notification), so whoever holds it never reaches a freed object.
#pragma once

#include <functional>
#include <memory>

#include "platform/core/Classes.h"

namespace vorn {

class TVornComponentWatch {
public:
    TVornComponentWatch();
    explicit TVornComponentWatch(TComponent* Value);
    ~TVornComponentWatch();
    TVornComponentWatch(const TVornComponentWatch&) = delete;
    TVornComponentWatch& operator=(const TVornComponentWatch&) = delete;

    TComponent* Get() const { return FValue; }
    void Set(TComponent* Value);

    // Runs when the watched component is about to be freed, after Get() has turned null.
    // It must not reach the component.
    std::function<void(TComponent* Freed)> OnFreed;

private:
    class TLink;
    friend class TLink;
    void Freed(TComponent* AComponent);

    TComponent* FValue = nullptr;
    std::unique_ptr<TLink> FLink;
};

// The typed form: TVornComponentRef<TClusteringTool> Tool; Tool = Created; if (Tool) ...
template <class T> class TVornComponentRef {
public:
    TVornComponentRef() = default;
    explicit TVornComponentRef(T* Value) { Set(Value); }

    // The typed pointer is kept beside the watch, so reading needs no complete type.
    T* Get() const { return FWatch.Get() ? FValue : nullptr; }
    void Set(T* Value)
    {
        FWatch.Set(Value);
        FValue = Value;
    }
    TVornComponentRef& operator=(T* Value)
    {
        Set(Value);
        return *this;
    }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }

    void SetOnFreed(std::function<void(TComponent*)> Handler)
    {
        FWatch.OnFreed = std::move(Handler);
    }

private:
    TVornComponentWatch FWatch;
    T* FValue = nullptr;
};

} // namespace vorn
