#pragma once
// Reference counting and interface lookup for an object implementing one
// interface of this layer; the object deletes itself at count zero.

#include <atomic>
#include <cstdint>

#include "platform/OleTypes.h"

template <class Interface>
class OleObject : public Interface {
public:
    OleObject(const OleObject&) = delete;
    OleObject& operator=(const OleObject&) = delete;

    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (!IsEqualGUID(iid, IID_IUnknown) && !IsEqualGUID(iid, Interface::InterfaceId())) return E_NOINTERFACE;
        *object = static_cast<Interface*>(this);
        AddRef();
        return S_OK;
    }
    std::uint32_t AddRef() override { return ++count_; }
    std::uint32_t Release() override {
        const std::uint32_t remaining = --count_;
        if (remaining == 0) delete this;
        return remaining;
    }

protected:
    OleObject() = default;
    virtual ~OleObject() = default;

private:
    std::atomic<std::uint32_t> count_{1};
};
